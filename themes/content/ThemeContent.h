#pragma once

#include "platform/BundleInfo.h"
#include "themes/ThemeContentController.h"
#include "themes/content/WebView.h"

#include <QJsonObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class RandomSource;
class UserDefaults;

// What a theme page's controller needs of its program.
struct ThemeContentEnvironment {
    // The theme library folder ("Themes" in the group folder); none when the program has no group folder.
    std::optional<QString> libraryFolder;
    // Where ordered themes keep their positions.
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<RandomSource> random;
    // The running program's, for the information reply.
    BundleInfo bundle;
    // Makes the web view when the first page is about to be shown; may make none.
    WebViewFactory makeView;
    // Runs work soon after the call returns, so a window maps before the web engine starts.
    std::function<void(std::function<void()>)> later;
    // Runs work after so many seconds: a remote page that has not loaded by then gives way to the
    // error page.
    std::function<void(double seconds, std::function<void()>)> after;
};

// Makes the real controllers of this program.
ThemeContentControllerFactory themeContentControllerFactory(ThemeContentEnvironment environment);
// The running program's: its group folder's library, its standard defaults, the system random
// source, its Info dictionary, and views from the web module at `webModule`.
ThemeContentEnvironment themeContentEnvironment(const QString& webModule);

namespace themecontent {

inline const QString builtInPageName = QStringLiteral("_BuiltInTheme.html");

// What loadTheme decided to show.
struct ThemeLoad {
    // failed: nothing the theme names can be shown; the load ends as a failed one at once.
    enum class Kind { nothing, errorPage, remote, file, failed };
    Kind kind = Kind::nothing;
    QString errorMessage;
    QUrl address;       // remote
    QString file;       // file: the page
    QString folder;     // file: the folder it may reach
    bool generated = false;
};

// An http or https address with a host; nothing else counts as a theme's remote page.
std::optional<QUrl> usableAddress(const QJsonValue& url);
// The package folder of a theme name inside the library folder (canonical, links resolved), or none
// for a name that is not one plain file name or a package that lies outside the library.
std::optional<QString> packageFolder(const QString& libraryFolder, const QString& themeName);

QJsonObject infoReply(const Break& breakItem, const BundleInfo& bundle);
QJsonObject configReply(const Break& breakItem);
QJsonObject stateReply(const Break& breakItem);
// `function` + "(" + the reply's JSON as a JavaScript string literal + ");".
std::optional<QString> replyScript(const QString& function, const QJsonObject& reply);
// A page of one sentence, drawn as the break window's own notices are: centred, in the desktop's
// sans-serif face, light on a dark tint and dark on a light one.
QString errorPage(const QString& message, bool onLightTint = false);
// A position report's key and the position to start at next time, or none when the report is
// malformed or its numbers do not fit.
std::optional<std::pair<QString, qint64>> sequencePosition(const QJsonValue& body);
// Whether two addresses have the same scheme, host and port.
bool sameOrigin(const QUrl& a, const QUrl& b);

}  // namespace themecontent

// One theme on one screen: resolves the display's theme in the library, loads what its package
// says into a web view made on first need, and answers the page's four script messages.
class WebThemeContentController final : public ThemeContentController {
public:
    // How long a remote page may take to load.
    static constexpr double remoteLoadTimeout = 60;
    static inline const QStringList scriptMessageNames{
        QStringLiteral("getLumivexInfo"), QStringLiteral("getLumivexConfig"), QStringLiteral("getLumivexState"),
        QStringLiteral("setLumivexThemeSequence")};

    WebThemeContentController(ThemeContentEnvironment environment, std::shared_ptr<Break> breakItem,
                              std::shared_ptr<Settings> settings, std::shared_ptr<Break::Display> display,
                              bool storesThemeSequence);
    ~WebThemeContentController() override;

    QWidget* webView() override;
    QStringList messageNames() const override { return scriptMessageNames; }
    void loadTheme() override;
    void tearDown() override;
    std::optional<QString> loadingError() const override { return loadingError_; }
    void setLoadFinishedHandler(std::function<void(bool ok)> handler) override { loadFinished_ = std::move(handler); }
    void keepClearOf(QWidget* panelWindow) override;

    // What the last loadTheme decided.
    const themecontent::ThemeLoad& plannedLoad() const { return load_; }
    // The view once made (none before the first page or where the engine cannot run).
    WebView* view() const { return view_.get(); }
    // One message from the page.
    void receive(const QString& name, const QJsonValue& body, const QUrl& page);

private:
    themecontent::ThemeLoad plan();
    themecontent::ThemeLoad showLoadingError(const QString& message);
    // Whether the display's tint is light, so a sentence on it is drawn dark.
    bool onLightTint() const;
    void show();
    void remoteTimedOut();
    bool answers(const QUrl& page) const;
    void log(const QString& text) const;
    // Tells a generated page where the panel is, in the page's own pixels, when that changed.
    void sendPanel();

    ThemeContentEnvironment environment_;
    std::shared_ptr<Break> breakItem_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<Break::Display> display_;
    bool storesThemeSequence_;
    std::optional<QString> loadingError_;
    std::function<void(bool)> loadFinished_;
    themecontent::ThemeLoad load_;
    QString sequenceKey_;
    QPointer<QWidget> container_;
    std::unique_ptr<WebView> view_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool tornDown_ = false;
    bool remoteLoading_ = false;
    QPointer<QWidget> panel_;
    std::unique_ptr<QObject> panelWatch_;
    std::optional<QRect> sentPanel_;
};

}  // namespace lumivex
