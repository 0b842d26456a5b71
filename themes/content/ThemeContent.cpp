/*
 * Decides what a break window shows for its theme and runs the web view that shows it. Loading has
 * two steps: plan() checks the theme's package and settles on a generated page, a remote address,
 * a local document or an error, and show() later creates the view and carries that out. The
 * resulting load_ also governs everything afterwards: which pages get replies, who may store a
 * position and who hears of the control panel. Delayed work and callbacks hold a weak reference to
 * alive_ and test it before touching the controller. After tearDown() nothing is loaded again.
 */
#include "themes/content/ThemeContent.h"
#include "themes/content/ThemePictures.h"

#include "core/GroupContainer.h"
#include "core/Interval.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Changes.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/RandomSource.h"
#include "platform/UserDefaults.h"
#include "themes/content/BuiltInThemeGenerator.h"
#include "themes/content/ThemePaths.h"
#include "themes/content/WebViewModule.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivex {
namespace themecontent {

std::optional<QUrl> usableAddress(const QJsonValue& url) {
    if (!url.isString()) return std::nullopt;
    const QUrl address(url.toString(), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.isRelative() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return address;
}

// Finds the theme's folder in the library, or nothing. The name is checked as a single path
// component both alone and with its suffix, so it cannot lead into another folder.
std::optional<QString> packageFolder(const QString& libraryFolder, const QString& themeName) {
    const QString packageName = themeName + QStringLiteral(".lvtheme");
    if (!ThemePaths::isValidPathComponent(themeName) || !ThemePaths::isValidPathComponent(packageName))
        return std::nullopt;
    // Canonical paths have their links resolved, so a package that is a link is judged by where it
    // leads, not by where it lies. The path is empty when the folder does not exist, hence the
    // test on the library. The caller gets the resolved path and builds its other paths on it.
    const QString library = QFileInfo(libraryFolder).canonicalFilePath();
    const QString package = QFileInfo(libraryFolder + QLatin1Char('/') + packageName).canonicalFilePath();
    if (library.isEmpty() || !ThemePaths::isInside(package, library)) return std::nullopt;
    return package;
}

QJsonObject infoReply(const Break& breakItem, const BundleInfo& bundle) {
    return QJsonObject{
        {QStringLiteral("format"), 1},
        {QStringLiteral("level"), QStringLiteral("summary")},
        {QStringLiteral("appVersion"), bundle.shortVersionString()},
        {QStringLiteral("appRelease"), bundle.bundleVersion()},
        {QStringLiteral("breakIdentifier"), breakItem.info()->identifier()},
        {QStringLiteral("breakName"), breakItem.info()->name()},
    };
}

// The times are rounded down to whole seconds, so a duration of 90.7 is sent as 90; the matching
// strings come from the schedule's intervals and not from these numbers.
QJsonObject configReply(const Break& breakItem) {
    const auto& schedule = *breakItem.schedule();
    return QJsonObject{
        {QStringLiteral("format"), 1},
        {QStringLiteral("identifier"), breakItem.info()->identifier()},
        {QStringLiteral("name"), breakItem.info()->name()},
        {QStringLiteral("beginningSeconds"), breakItem.controls()->beginningSeconds()},
        {QStringLiteral("endingSeconds"), breakItem.controls()->endingSeconds()},
        {QStringLiteral("durationSeconds"), std::floor(breakItem.durationTimeInterval())},
        {QStringLiteral("durationString"), schedule.durationInterval()->amountWithFullUnitsName()},
        {QStringLiteral("frequencySeconds"), std::floor(breakItem.frequencyTimeInterval())},
        {QStringLiteral("frequencyString"), schedule.frequencyInterval()->amountWithFullUnitsName()},
    };
}

// A date in the distant past goes out as an empty string, so a page need not recognise a special
// date. The key itself is still there, whatever the date.
QJsonObject stateReply(const Break& breakItem) {
    const auto& state = *breakItem.state();
    const auto& dates = *state.dates();
    const auto text = [](Date date) { return date.isDistantPast() ? QString() : date.toISOString(); };
    return QJsonObject{
        {QStringLiteral("format"), 2},
        {QStringLiteral("currentPhase"), Break::State::rawValue(state.currentPhase())},
        {QStringLiteral("lastPhase"), Break::State::rawValue(state.lastPhase())},
        {QStringLiteral("nextDue"), text(dates.nextDue)},
        {QStringLiteral("lastStarted"), text(dates.lastStarted)},
        {QStringLiteral("lastDeferred"), text(dates.lastDeferred)},
        {QStringLiteral("lastDone"), text(dates.lastDone)},
    };
}

// The page's function receives the reply as one string holding JSON, not as an object, so the page
// has to parse it. With function "lumivexInfo" and a reply of only "format" 1, the script is
// lumivexInfo("{\"format\":1}"); and the inner quotes are escaped by the second pass through JSON.
std::optional<QString> replyScript(const QString& function, const QJsonObject& reply) {
    const QString json = QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    // A one-element array gives the text as a JSON string; the brackets go.
    const QByteArray array = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    if (array.size() < 2) return std::nullopt;
    return function + QLatin1Char('(') + QString::fromUtf8(array.mid(1, array.size() - 2)) + QStringLiteral(");");
}

QString errorPage(const QString& message, bool onLightTint) {
    // The ampersand has to go first. Replaced last, it would also hit the ones that the other two
    // replacements bring in, and "a<b" would show as "a&lt;b" on the page.
    QString escaped = message;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    const QString colour = onLightTint ? QStringLiteral("rgba(0, 0, 0, 0.78)") : QStringLiteral("rgba(255, 255, 255, 0.86)");
    // The pieces are joined with + and not filled in through arg(), so a message that happens to
    // contain "%1" is shown as written.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><style>"
                          "html, body { margin: 0; height: 100%; background: transparent; }"
                          "body { display: flex; align-items: center; justify-content: center; box-sizing: border-box;"
                          " padding: 0 48px; color: ") +
           colour +
           QStringLiteral("; font: 19px system-ui, sans-serif; text-align: center; overflow-wrap: anywhere; }"
                          "</style></head><body><p>") +
           escaped + QStringLiteral("</p></body></html>");
}

namespace {

// A JSON number that stands for a 64-bit integer (its fraction dropped), else none.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    // The range is tested before the cast because converting a double that does not fit is
    // undefined in C++. The lower limit itself is allowed, since -2^63 is a valid 64-bit value.
    // The cast drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
    if (!std::isfinite(number) || number >= limit || number < -limit) return std::nullopt;
    return static_cast<qint64>(number);
}

}  // namespace

// Turns the page's report of the item it shows into the position to store, which is the item after
// it. Index 0 of 3 gives 1, and index 2 of 3 wraps round to 0. The next page built for the theme
// thus starts one further on.
std::optional<std::pair<QString, qint64>> sequencePosition(const QJsonValue& body) {
    if (!body.isObject()) return std::nullopt;
    const QJsonObject report = body.toObject();
    const QJsonValue key = report.value(QStringLiteral("key"));
    if (!key.isString() || key.toString().isEmpty()) return std::nullopt;
    const auto index = wholeNumber(report.value(QStringLiteral("index")));
    const auto count = wholeNumber(report.value(QStringLiteral("count")));
    // A count of 0 would divide by zero below, and the largest 64-bit index would overflow when 1
    // is added.
    if (!index || !count || *count <= 0 || *index == std::numeric_limits<qint64>::max()) return std::nullopt;
    return std::make_pair(key.toString(), (*index + 1) % *count);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) { return url.scheme().toLower() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && !a.host().isEmpty() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

}  // namespace themecontent

using namespace themecontent;

WebThemeContentController::WebThemeContentController(ThemeContentEnvironment environment,
                                                     std::shared_ptr<Break> breakItem,
                                                     std::shared_ptr<Settings> settings,
                                                     std::shared_ptr<Break::Display> display,
                                                     bool storesThemeSequence)
    : environment_(std::move(environment)),
      breakItem_(std::move(breakItem)),
      settings_(std::move(settings)),
      display_(std::move(display)),
      storesThemeSequence_(storesThemeSequence) {
    // The page's place in the window: transparent, so the window's tint shows until a page paints.
    container_ = new QWidget;
    auto* layout = new QVBoxLayout(container_);
    // Without this the layout would keep its style's default margins, and the page would not reach
    // the edges of the container.
    layout->setContentsMargins(0, 0, 0, 0);
}

// The flag is cleared first, so that a callback arriving while the members go away finds it false
// and stops. The container is deleted here only when it has no parent, because a parent widget
// deletes its children itself and the container would otherwise be deleted twice.
WebThemeContentController::~WebThemeContentController() {
    *alive_ = false;
    view_.reset();
    if (container_ && !container_->parent()) delete container_.data();
}

// Hands out the container and not the view's own widget, so the window can place it before the web
// view exists; show() puts the view's widget inside it later.
QWidget* WebThemeContentController::webView() { return container_; }

void WebThemeContentController::log(const QString& text) const {
    // The break helper's own prefix already starts with the palm.
    const QString palm = QStringLiteral("🌴 ");
    log::line(log::prefix().startsWith(palm.trimmed()) ? text : palm + text);
}

// Shows nothing by itself, despite its name: it records and logs the message and returns a load
// that stands for it. The page appears once show() or remoteTimedOut() passes the message to
// errorPage().
ThemeLoad WebThemeContentController::showLoadingError(const QString& message) {
    loadingError_ = message;
    // What the break window says is in the log too.
    log(message);
    ThemeLoad load;
    load.kind = ThemeLoad::Kind::errorPage;
    load.errorMessage = message;
    return load;
}

namespace {

// Why a picture of the theme cannot be shown, if it cannot: the one check the theme editor makes too.
std::optional<QString> pictureProblem(const QString& file) { return ThemePictures::problem(file); }

// Why an image or text theme has nothing to show, if it has not: its list is missing, of the wrong
// type or empty, or none of its pictures is in its Documents folder and can be shown. Pictures
// that cannot be shown beside ones that can are logged, and the others shown.
std::optional<QString> generatedThemeProblem(const QJsonObject& info, const QString& kind, const QString& documents,
                                             const std::function<void(const QString&)>& note) {
    const bool image = kind == QLatin1String("image");
    const QString key = image ? QStringLiteral("imageNames") : QStringLiteral("texts");
    const QJsonValue value = info.value(key);
    bool typed = value.isArray();
    if (typed)
        for (const QJsonValue& entry : value.toArray()) typed = typed && entry.isString();
    // The generator would quietly read such a list as empty. Testing it here first gives the log
    // the real reason.
    if (!typed) return QStringLiteral("its \u201C%1\u201D is not a list of texts").arg(key);
    const QJsonArray entries = value.toArray();
    if (entries.isEmpty()) return image ? QStringLiteral("it has no pictures") : QStringLiteral("it has no text");
    if (!image) return std::nullopt;
    QStringList missing;
    QStringList unshowable;
    for (const QJsonValue& entry : entries) {
        const QString file = documents + QLatin1Char('/') + entry.toString();
        // An empty name has to be caught by itself, since the path would then be the Documents
        // folder. The picture check runs only for a file that is there and inside the folder, so
        // each entry ends up in one of the two lists at most.
        if (entry.toString().isEmpty() || !ThemePaths::resolvesInside(file, documents) || !QFileInfo(file).isFile())
            missing << entry.toString();
        else if (const auto problem = pictureProblem(file))
            unshowable << entry.toString() + QLatin1Char(' ') + *problem;
    }
    const QString list = missing.join(QStringLiteral(", "));
    const QString reasons = unshowable.join(QStringLiteral("; "));
    // As no entry is in both lists, their sizes can be added. With 3 pictures, 1 missing and 2
    // unshowable make 3, so nothing is left and the theme fails; 1 missing and 1 unshowable make
    // 2, and the theme goes on with the notes below.
    if (missing.size() + unshowable.size() == entries.size()) {
        if (unshowable.isEmpty()) return QStringLiteral("none of its pictures is in its Documents folder (%1)").arg(list);
        if (missing.isEmpty()) return QStringLiteral("none of its pictures can be shown: %1").arg(reasons);
        return QStringLiteral("none of its pictures can be shown: %1; not in its Documents folder: %2").arg(reasons, list);
    }
    // The bad pictures are only noted, not taken out of the list that the generator reads. In the
    // page such a picture never finishes loading, so the one before it stays up until the next
    // turn.
    if (!missing.isEmpty()) note(QStringLiteral("Pictures not in its Documents folder: %1").arg(list));
    if (!unshowable.isEmpty()) note(QStringLiteral("Pictures that cannot be shown: %1").arg(reasons));
    return std::nullopt;
}

}  // namespace

// Works out what to show without touching the view. The kinds are tried in a fixed order: a
// generated image or text page, then a usable "url", then the root document, so a theme with both
// of the latter shows the remote page. For a generated theme this also writes the page to disk and
// sets sequenceKey_. An early return with an error page carries a message for the user, and the
// log may hold a more exact reason.
ThemeLoad WebThemeContentController::plan() {
    const QString name = display_->themeName();
    if (display_->themeIsNone() || name == Break::Display::blankTheme) return {};
    const QString infoError = QStringLiteral("Unable to load the info for the '") + name + QStringLiteral("' theme.");
    const auto package = environment_.libraryFolder ? packageFolder(*environment_.libraryFolder, name) : std::nullopt;
    if (!package) return showLoadingError(infoError);

    // A package is the theme's own folder: a link out of it (its info, its Documents folder, its
    // root document) would let the page reach files elsewhere on this computer.
    const QString infoPath = *package + QStringLiteral("/Info.json");
    const QString documents = *package + QStringLiteral("/Documents");
    for (const QString& path : {infoPath, documents}) {
        // The Documents folder becomes the page's scope, so it may not be a link at all.
        const bool linked = path == documents && QFileInfo(path).isSymLink();
        if (!linked && ThemePaths::resolvesInside(path, *package)) continue;
        log(QStringLiteral("Refused the '%1' theme: %2 is a link or lies outside its package.").arg(name, path));
        return showLoadingError(infoError);
    }
    if (!QFileInfo(infoPath).isFile()) return showLoadingError(infoError);
    // Read through the capped reader: a huge or endless file in a package must not take the break down.
    QString readError;
    const auto bytes = Files::readAll(infoPath, &readError);
    if (!bytes) {
        log(QStringLiteral("Unable to read the info of the '%1' theme: %2").arg(name, readError));
        return showLoadingError(infoError);
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    // Valid JSON is not enough: a file whose top level is an array is refused too, since the rest
    // looks entries up by name.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return showLoadingError(infoError);
    const QJsonObject info = document.object();

    const QString kind = info.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("image") || kind == QLatin1String("text")) {
        const auto note = [this, &name](const QString& text) { log(QStringLiteral("The '%1' theme: %2").arg(name, text)); };
        if (const auto problem = generatedThemeProblem(info, kind, documents, note)) {
            log(QStringLiteral("The '%1' theme cannot be shown: %2").arg(name, *problem));
            // This load carries no message. show() answers it by reporting a failed load, and the
            // break window puts up its own notice.
            ThemeLoad failed;
            failed.kind = ThemeLoad::Kind::failed;
            return failed;
        }
        const BuiltInThemeGenerator generator(info, kind, *package);
        const auto html = generator.html(*environment_.defaults, *environment_.random);
        if (!html) return showLoadingError(QStringLiteral("Unable to build the generated theme configuration."));
        // The page is written anew for each plan, because it contains the index to start from. It
        // lies in the package itself, beside Documents, so the folder given to the view below has
        // to be the whole package for the page and its pictures both to be inside it.
        const QString page = *package + QLatin1Char('/') + builtInPageName;
        if (AtomicFile::write(page, html->toUtf8()))
            return showLoadingError(QStringLiteral("Unable to write the generated theme HTML."));
        // receive() accepts a position only under this key. It is taken from the same generator
        // that wrote the page, so it equals the "stateKey" the page sends back.
        sequenceKey_ = generator.sequenceKey();
        ThemeLoad load;
        load.kind = ThemeLoad::Kind::file;
        load.file = page;
        load.folder = *package;
        load.generated = true;
        return load;
    }
    if (const auto address = usableAddress(info.value(QStringLiteral("url")))) {
        ThemeLoad load;
        load.kind = ThemeLoad::Kind::remote;
        load.address = *address;
        return load;
    }
    const QString root = info.value(QStringLiteral("rootDocument")).toString();
    if (root.isEmpty())
        return showLoadingError(QStringLiteral("Missing root document name in the '") + name + QStringLiteral("' theme."));
    ThemeLoad load;
    load.kind = ThemeLoad::Kind::file;
    // A theme's own document gets only Documents as its folder, not the package as a generated
    // page does. answers() measures against the same folder, so a page outside it gets no replies.
    load.folder = documents;
    load.file = load.folder + QLatin1Char('/') + root;
    if (!ThemePaths::resolvesInside(load.file, load.folder)) {
        log(QStringLiteral("Refused the '%1' theme: its root document %2 lies outside its Documents folder.")
                .arg(name, root));
        return showLoadingError(infoError);
    }
    return load;
}

// The plan is made at once, and only the showing is put off. A blank theme ends here: no view is
// created and loadFinished_ is not called.
void WebThemeContentController::loadTheme() {
    if (tornDown_) return;
    load_ = plan();
    if (load_.kind == ThemeLoad::Kind::nothing) return;
    // The engine starts after the window has mapped with its tint, never holding it back.
    std::weak_ptr<bool> alive = alive_;
    const auto run = [this, alive] {
        // The order of the tests matters: tornDown_ is a member and may be read only once the
        // shared flag has shown that the controller still exists.
        if (const auto held = alive.lock(); held && *held && !tornDown_) show();
    };
    if (environment_.later) environment_.later(run);
    else run();
}

void WebThemeContentController::show() {
    // Nothing to show: the break window says so, as for a page that did not load.
    if (load_.kind == ThemeLoad::Kind::failed) {
        if (loadFinished_) loadFinished_(false);
        return;
    }
    // An existing view is kept, so showing a second time does not start another engine.
    if (!view_ && environment_.makeView) view_ = environment_.makeView();
    if (!view_) {
        if (loadFinished_) loadFinished_(false);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    WebView::Callbacks callbacks;
    callbacks.post = [this, alive](const QString& name, const QJsonValue& body, const QUrl& page) {
        if (const auto held = alive.lock(); held && *held) receive(name, body, page);
    };
    callbacks.loadFinished = [this, alive](bool ok) {
        const auto held = alive.lock();
        // After tearDown() the controller may live on without its view, so the flag alone is not
        // enough here.
        if (!held || !*held || !view_) return;
        // Cleared whether the load succeeded or not; the timer is not cancelled, and
        // remoteTimedOut() finds out from this flag that it has nothing left to do.
        remoteLoading_ = false;
        if (QWidget* widget = view_->widget()) widget->show();
        // A new page knows nothing of the panel yet.
        sentPanel_.reset();
        if (ok) sendPanel();
        if (loadFinished_) loadFinished_(ok);
    };
    // Callbacks and message names are set before any load begins, so that a message posted while
    // the page is still loading finds its receiver.
    view_->setCallbacks(std::move(callbacks));
    view_->setMessageNames(scriptMessageNames);
    if (QWidget* widget = view_->widget()) {
        // Shown once loaded, so a half-drawn page never covers the tint.
        widget->hide();
        if (container_) container_->layout()->addWidget(widget);
    }
    switch (load_.kind) {
    case ThemeLoad::Kind::errorPage: view_->loadHtml(errorPage(load_.errorMessage, onLightTint())); break;
    case ThemeLoad::Kind::failed: break;
    case ThemeLoad::Kind::remote:
        // Set before the load starts. Set afterwards, it could overwrite the false from a load
        // that ended at once, and the timeout would then replace a good page with an error.
        remoteLoading_ = true;
        view_->loadRemote(load_.address);
        if (environment_.after)
            environment_.after(remoteLoadTimeout, [this, alive] {
                if (const auto held = alive.lock(); held && *held) remoteTimedOut();
            });
        break;
    case ThemeLoad::Kind::file: view_->loadFile(load_.file, load_.folder); break;
    case ThemeLoad::Kind::nothing: break;
    }
}

// Replaces a remote page that has not finished in time with an error page. Changing load_ also
// cuts the site off: answers() refuses every page for an error load, so a late message from it
// gets no reply.
void WebThemeContentController::remoteTimedOut() {
    if (!remoteLoading_ || tornDown_ || !view_) return;
    remoteLoading_ = false;
    view_->stop();
    // A site that never answers would leave the tint alone for the whole break.
    load_ = showLoadingError(QStringLiteral("The page of the '") + display_->themeName() +
                             QStringLiteral("' theme did not load within a minute."));
    view_->loadHtml(errorPage(load_.errorMessage, onLightTint()));
}

namespace {

// Calls back when a watched window or widget moves, changes size, shows or hides.
class GeometryWatch final : public QObject {
public:
    explicit GeometryWatch(std::function<void()> changed) : changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: changed_(); break;
        default: break;
        }
        // False lets the event go on to the widget it was meant for; true would swallow it, and
        // the window would miss its own moves and resizes.
        return false;
    }

private:
    std::function<void()> changed_;
};

}  // namespace

// Names the window that generated text has to stay clear of; null ends the watching. Deleting the
// old watch is enough to detach it, as Qt drops an event filter when the filter object is
// destroyed.
void WebThemeContentController::keepClearOf(QWidget* panelWindow) {
    if (panel_ == panelWindow) return;
    panelWatch_.reset();
    panel_ = panelWindow;
    // A new panel may stand exactly where the old one stood, and sendPanel() would otherwise take
    // it for already reported.
    sentPanel_.reset();
    if (!panel_ || !container_) return;
    std::weak_ptr<bool> alive = alive_;
    panelWatch_ = std::make_unique<GeometryWatch>([this, alive] {
        if (const auto held = alive.lock(); held && *held) sendPanel();
    });
    panel_->installEventFilter(panelWatch_.get());
    container_->installEventFilter(panelWatch_.get());
    // The page's place on the screen changes when its window moves, though the container inside
    // gets no move event for that. The window watched is the one the container is in at this call.
    if (QWidget* window = container_->window(); window && window != container_) window->installEventFilter(panelWatch_.get());
    sendPanel();
}

void WebThemeContentController::sendPanel() {
    // Only the pages generated here listen; a theme's own page or site is told nothing.
    if (tornDown_ || !view_ || !load_.generated || !panel_ || !container_) return;
    QWidget* page = view_->widget() ? view_->widget() : container_.data();
    const QRect frame = panel_->geometry();
    // The geometry of a top-level window is in screen coordinates, so the corner is mapped into
    // the page. With the page at 200,100 on the screen, a panel at 700,900 is reported at 500,800.
    // In a page 1000 high with a panel 120 high, the text then has 784 pixels above it and 64
    // below, and takes the room above.
    const QRect onPage(page->mapFromGlobal(frame.topLeft()), frame.size());
    // One move can raise several events from the watched widgets; a place that has not changed is
    // not sent again.
    if (sentPanel_ == onPage) return;
    sentPanel_ = onPage;
    // The value is set before the event is sent, because the page's listener reads it at once to
    // fit the text anew.
    view_->runJavaScript(QStringLiteral("window.lumivexPanel = {left: %1, top: %2, width: %3, height: %4};"
                                        "window.dispatchEvent(new Event(\"lumivexpanel\"));")
                             .arg(onPage.x()).arg(onPage.y()).arg(onPage.width()).arg(onPage.height()));
}

bool WebThemeContentController::onLightTint() const {
    // As the break window chooses its notices' colour.
    const ColorComponents& tint = display_->background();
    // The parts are limited to 0 to 1 because Qt gives an invalid colour for values outside that
    // range. Lightness is not brightness: white has 1.0 and counts as light, while pure red at
    // full brightness has 0.5, stays under 0.55 and gets white text.
    return QColor::fromHsvF(static_cast<float>(std::clamp(tint.hue(), 0.0, 1.0)),
                            static_cast<float>(std::clamp(tint.saturation(), 0.0, 1.0)),
                            static_cast<float>(std::clamp(tint.brightness(), 0.0, 1.0)))
               .lightnessF() > 0.55;
}

// Ends the showing for good, as loadTheme() and sendPanel() do nothing once tornDown_ is set. The
// watch goes before the view, so no geometry change can ask for a script in between. Taking the
// container out of its parent leaves it to the destructor, which deletes it when it has no parent.
void WebThemeContentController::tearDown() {
    tornDown_ = true;
    panelWatch_.reset();
    if (view_) {
        view_->stop();
        view_->removeMessageHandlers();
        view_.reset();
    }
    if (container_) container_->setParent(nullptr);
}

// Whether a page may have the break's details: a remote theme's page must share the origin of the
// theme's address, and a local one must lie in the folder that was loaded. Error pages and the
// other kinds get nothing.
bool WebThemeContentController::answers(const QUrl& page) const {
    switch (load_.kind) {
    case ThemeLoad::Kind::remote: return sameOrigin(page, load_.address);
    case ThemeLoad::Kind::file: {
        if (!page.isLocalFile()) return false;
        // Both paths are resolved first, so a link or ".." in the page's path counts for where it
        // really leads.
        return ThemePaths::isInside(QFileInfo(page.toLocalFile()).canonicalFilePath(),
                                    QFileInfo(load_.folder).canonicalFilePath());
    }
    default: return false;
    }
}

// Handles a message posted by a page. A position report is stored without a reply; the three
// questions are answered by calling a function in the page. Other names, and pages not entitled to
// an answer, are dropped without a word to the page.
void WebThemeContentController::receive(const QString& name, const QJsonValue& body, const QUrl& page) {
    const bool logs = settings_ && settings_->changes()->logChanges();
    if (logs) {
        // A QJsonDocument can hold only an object or an array, so a plain string or number is
        // turned into text through QVariant.
        const QString description =
            body.isObject() ? QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact))
            : body.isArray() ? QString::fromUtf8(QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact))
                             : body.toVariant().toString();
        log(QStringLiteral("Received %1 message: %2").arg(name, description));
    }
    if (name == QLatin1String("setLumivexThemeSequence")) {
        // Only the page this controller generated may move its own theme's position.
        if (!storesThemeSequence_ || !load_.generated || page != QUrl::fromLocalFile(load_.file)) return;
        const auto position = sequencePosition(body);
        // The key comes from the page, so it has to equal this theme's own; otherwise a report
        // could write under any key in the user defaults.
        if (!position || position->first != sequenceKey_) return;
        environment_.defaults->setInteger(position->second, position->first);
        return;
    }
    static const QHash<QString, QString> functions{
        {QStringLiteral("getLumivexInfo"), QStringLiteral("lumivexInfo")},
        {QStringLiteral("getLumivexConfig"), QStringLiteral("lumivexConfig")},
        {QStringLiteral("getLumivexState"), QStringLiteral("lumivexState")},
    };
    const auto function = functions.constFind(name);
    if (function == functions.constEnd() || !view_ || !answers(page)) return;
    // The last branch is reached only for "getLumivexState", as the table above has let through
    // just three names. A fourth name added there needs its own branch here, or it would be
    // answered with the state.
    const QJsonObject reply = name == QLatin1String("getLumivexInfo")     ? infoReply(*breakItem_, environment_.bundle)
                              : name == QLatin1String("getLumivexConfig") ? configReply(*breakItem_)
                                                                          : stateReply(*breakItem_);
    const auto script = replyScript(*function, reply);
    if (!script) return;
    if (logs) log(QStringLiteral("Sent: %1").arg(*script));
    view_->runJavaScript(*script);
}

ThemeContentControllerFactory themeContentControllerFactory(ThemeContentEnvironment environment) {
    // The environment is captured by value, so the factory works after the caller's copy is gone,
    // and each controller it makes gets a copy of its own.
    return [environment](const std::shared_ptr<Break>& breakItem, const std::shared_ptr<Settings>& settings,
                         const std::shared_ptr<Break::Display>& display,
                         bool storesThemeSequence) -> std::shared_ptr<ThemeContentController> {
        return std::make_shared<WebThemeContentController>(environment, breakItem, settings, display,
                                                           storesThemeSequence);
    };
}

// Puts together the environment of the running program. Without a group container the library
// folder stays unset, and plan() then gives the error page for any theme that is not none or
// blank.
ThemeContentEnvironment themeContentEnvironment(const QString& webModule) {
    ThemeContentEnvironment environment;
    if (const auto group = GroupContainer::groupContainerURL())
        environment.libraryFolder = group->toLocalFile() + QStringLiteral("/Themes");
    environment.defaults = UserDefaults::standard();
    environment.random = RandomSource::system();
    environment.bundle = BundleInfo::main();
    environment.makeView = WebViewModule::factory(webModule, WebViewModule::programEnvironment());
    // A queued call runs when control is back in the event loop, not inside loadTheme(). The
    // application object must exist by the time this is called, since the work is posted to it.
    environment.later = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    };
    environment.after = [queue = MainQueue::system()](double seconds, std::function<void()> work) {
        queue->asyncAfter(seconds, std::move(work));
    };
    return environment;
}

}  // namespace lumivex
