/*
 * Runs the theme editor over packages on disk: it reads a package's info into a draft, opens the
 * sheet on it, and answers the sheet's callbacks for saving, previewing, importing, capturing and
 * contributing. Actions that need the theme on disk go through saveDraft first, which checks the
 * draft, renames the package if its name changed and writes the info file. activeThemeName_
 * follows such renames while the sheet is open, so the other methods find the package through
 * currentName. finishEditing ends the session and posts the result. Late answers hold the
 * controller weakly, and sheet pointers or a preview generation number filter out stale ones.
 */
#include "themes/editor/ThemeEditorController.h"

#include "core/FinderOrder.h"
#include "model/break/Break.h"
#include "model/break/State.h"
#include "platform/DesktopEntries.h"
#include "platform/Log.h"
#include "platform/StagingFiles.h"
#include "themes/ThemeFiles.h"
#include "themes/ThemeInfo.h"
#include "themes/content/ThemeContent.h"
#include "themes/content/ThemePaths.h"
#include "themes/content/ThemePictures.h"
#include "themes/editor/ThemeArchive.h"
#include "themes/editor/ThemeEditorSheet.h"
#include "themes/editor/ThemeEditorView.h"
#include "themes/editor/ThumbnailCaptureWindow.h"
#include "themes/editor/YouTubeThemeURL.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QJsonDocument>
#include <QThread>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace lumivex {

// The state of one photo import, shared by the load callbacks that carry it from photo to photo.
// `index` is the next item to load and `imported` counts those written. `names` gathers the result
// apart from `draft`, so a failure can hand the draft back unchanged. The controller is held
// weakly: a slow load does not keep it alive.
struct PhotoImport {
    std::weak_ptr<ThemeEditorController> controller;
    ThemeDraft draft;
    QList<std::shared_ptr<ThemePhotoItem>> items;
    std::function<void(ThemeDraftMutation)> done;
    QString documents;
    QStringList names;
    int index = 0;
    int imported = 0;
};

namespace {

constexpr int maximumNameBytes = 255;

ThemeFeedback errorFeedback(const QString& message) { return {ThemeFeedbackKind::error, message}; }

// Empty when the interval can be saved. The upper bound is the timer's range (a little under 25 days),
// told in days, as a number of seconds that size means nothing to a reader.
QString cycleIntervalProblem(double interval) {
    // Written as a negation so that NaN, for which each comparison is false, is refused along with
    // negative numbers. Zero passes.
    if (!(interval >= 0)) return QStringLiteral("Enter a valid cycle interval.");
    if (interval > ThemeInfo::maximumCycleInterval) return QStringLiteral("Enter a cycle interval of 24 days or less.");
    return {};
}
ThemeFeedback infoFeedback(const QString& message) { return {ThemeFeedbackKind::info, message}; }
ThemeFeedback successFeedback(const QString& message) { return {ThemeFeedbackKind::success, message}; }

// Compares device and inode, so two spellings or a link and its target count as one folder. If
// either path cannot be read the answer is no.
bool sameFolder(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether the bytes read as a picture the break page shows, whatever the name says.
bool isPicture(QIODevice* device) { return ThemePictures::isPicture(device); }

// Needs at least one name, because takeLast runs before the list is tested for being empty. One
// name gives "“a” is not a picture."; three give "“a”, “b” and “c” are not pictures."
ThemeFeedback notPictures(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) quoted.append(QStringLiteral("\u201c%1\u201d").arg(name));
    const QString last = quoted.takeLast();
    if (quoted.isEmpty()) return errorFeedback(QStringLiteral("%1 is not a picture.").arg(last));
    return errorFeedback(QStringLiteral("%1 and %2 are not pictures.").arg(quoted.join(QStringLiteral(", ")), last));
}

// Adds an "s" for each count but 1: "Added 1 image.", "Added 3 images."
QString plural(qsizetype count, const QString& noun) {
    return QStringLiteral("Added %1 %2%3.").arg(count).arg(noun, count == 1 ? QString() : QStringLiteral("s"));
}


}  // namespace

// Only the clock and the desktop get a system default. Most other services may be left out and are
// tested where they are used, but `uuids` is called directly by newIdentifier and so has to be
// given.
ThemeEditorController::ThemeEditorController(Services services) : services_(std::move(services)) {
    if (!services_.clock) services_.clock = Clock::system();
    if (!services_.desktop) services_.desktop = ThemeEditorDesktop::system();
}

// deleteLater instead of delete, so that a window still handling an event is not destroyed in the
// middle of its own call.
ThemeEditorController::~ThemeEditorController() {
    if (thumbnailWindow_) thumbnailWindow_->deleteLater();
    if (sheetWindow_) sheetWindow_->deleteLater();
}

// MARK: Packages

QString ThemeEditorController::packageURL(const QString& name) const {
    // A plain file path despite the method's name. Nothing is checked here, so a name has to pass
    // isValidThemeName before the path is used to write, move or remove.
    return services_.root + QLatin1Char('/') + name + packageExtension;
}

bool ThemeEditorController::isValidThemeName(const QString& name) const {
    if (!ThemePaths::isValidPathComponent(name)) return false;
    // The limit counts UTF-8 bytes and includes the extension, as both make up the one file name
    // on disk. A hundred letters "é" already take 200 bytes.
    if ((name + packageExtension).toUtf8().size() > maximumNameBytes) return false;
    // A package that is a link must not lead out of the library.
    const QFileInfo package(packageURL(name));
    if (!package.isSymLink()) return true;
    // Both sides are resolved, since the library folder may itself lie behind a link and a
    // comparison of unresolved paths would then fail. canonicalFilePath is empty for a link whose
    // target is gone, and such a package is refused.
    const QString target = package.canonicalFilePath();
    const QString root = QFileInfo(services_.root).canonicalFilePath();
    return !target.isEmpty() && !root.isEmpty() && ThemePaths::isInside(target, root);
}

// As in the other methods that return an error text, nothing means success. createNewTheme and
// duplicateThemeNamed have the same return type with the opposite meaning: there the text is the
// new theme's name and nothing means failure.
std::optional<QString> ThemeEditorController::writeThemeInfo(const ThemeInfo& info, const QString& name) const {
    if (!isValidThemeName(name)) return QStringLiteral("The theme name \u201c%1\u201d cannot be used.").arg(name);
    // QJsonDocument sorts the keys and leaves "/" as it is.
    const QByteArray bytes = QJsonDocument(info.encode()).toJson(QJsonDocument::Indented);
    if (auto error = ThemeFiles::write(packageURL(name) + QLatin1Char('/') + ThemeFiles::infoFileName, bytes))
        return error->description();
    return std::nullopt;
}

// Numbers start at 2: if "New Theme" is taken the next try is "New Theme 2", then "New Theme 3".
// The result is free at this moment but neither reserved nor checked for validity, so callers
// still pass it through isValidThemeName, directly or by createPackage.
QString ThemeEditorController::uniqueThemeName(const QString& base) const {
    QString trimmed = base.trimmed();
    if (trimmed.isEmpty()) trimmed = QStringLiteral("Theme");
    QString candidate = trimmed;
    for (qint64 n = 2; ThemeFiles::exists(packageURL(candidate)); ++n)
        candidate = trimmed + QLatin1Char(' ') + QString::number(n);
    return candidate;
}

std::optional<QString> ThemeEditorController::createPackage(const QString& name, const ThemeInfo& info) const {
    if (!isValidThemeName(name)) return QStringLiteral("The theme name \u201c%1\u201d cannot be used.").arg(name);
    if (auto error = ThemeFiles::makeFolder(packageURL(name))) return error->description();
    return writeThemeInfo(info, name);
}

QString ThemeEditorController::today() const { return ThemeInfo::timestampString(services_.clock->now()); }

QString ThemeEditorController::newIdentifier() const { return ThemeFiles::uuidText(services_.uuids()); }

// Stands in where an info file cannot be read and is the base of newThemeInfo. Version 0 carries
// meaning: saveDraft writes at least 1, so 0 marks a theme that has not been saved, which
// makeDraft turns into isNewTheme and cancel uses to decide on removal.
ThemeInfo ThemeEditorController::fallbackInfo() {
    ThemeInfo info;
    info.editable = false;
    info.foregroundColor = QStringLiteral("#FFFFFF");
    info.imageTransition = ThemeImageTransition::crossfade;
    info.order = ThemeItemOrder::ordered;
    info.scale = {ThemeScaleMode::fit, 60};
    info.textVerticalOffset = -18;
    info.type = QStringLiteral("html5");
    info.version = 0;
    return info;
}

// Keeps version 0 from the fallback, so the package is a new theme until its first save, and takes
// a fresh identifier of its own.
ThemeInfo ThemeEditorController::newThemeInfo(const QString& name) const {
    ThemeInfo info = fallbackInfo();
    info.created = today();
    info.editable = true;
    info.identifier = newIdentifier();
    info.modified = today();
    info.name = name;
    info.rootDocument = QStringLiteral("index.html");
    return info;
}

void ThemeEditorController::beep() const {
    if (services_.beep) services_.beep();
}

// Makes the package on disk before any editor opens, because the editor works on a named package.
// Returns the name to open, or nothing after a beep and a log line.
std::optional<QString> ThemeEditorController::createNewTheme() {
    const QString name = uniqueThemeName(QStringLiteral("New Theme"));
    if (auto error = createPackage(name, newThemeInfo(name))) {
        log::line(QStringLiteral("Unable to create the theme %1: %2").arg(name, *error));
        beep();
        return std::nullopt;
    }
    // Until its first save: gone at the next opening of the library if the editor never closes.
    if (auto error = ThemeFiles::write(packageURL(name) + QLatin1Char('/') + ThemeFiles::neverSavedMarker, {}))
        log::line(QStringLiteral("Unable to mark the new theme %1: %2").arg(name, error->description()));
    return name;
}

// Copies the whole package and then rewrites its info, so pages and pictures come along while
// name, identifier and dates become the copy's own. The copy is editable even if the source was
// not.
std::optional<QString> ThemeEditorController::duplicateThemeNamed(const QString& source) {
    if (!isValidThemeName(source) || !ThemeFiles::exists(packageURL(source))) return std::nullopt;
    const QString name = uniqueThemeName(source + QStringLiteral(" Copy"));
    // The added " Copy" or number can push a name that was just short enough over the byte limit,
    // so the new name is checked before anything is copied.
    if (!isValidThemeName(name)) {
        beep();
        return std::nullopt;
    }
    if (auto error = ThemeFiles::copy(packageURL(source), packageURL(name))) {
        log::line(QStringLiteral("Unable to duplicate the theme %1: %2").arg(source, error->description()));
        beep();
        return std::nullopt;
    }
    // The version is kept from the source: a copy of a version 3 theme opens as an existing theme
    // and its first full save gives 4. If the copied info cannot be read, the fallback's 0 makes
    // it a new theme.
    ThemeInfo info = ThemeFiles::infoIfReadable(packageURL(name)).value_or(fallbackInfo());
    info.name = name;
    info.editable = true;
    info.identifier = newIdentifier();
    info.created = today();
    info.modified = today();
    info.type = QStringLiteral("html5");
    if (auto error = writeThemeInfo(info, name)) {
        // A copy that still carries the source's identifier would be taken for the source.
        log::line(QStringLiteral("Unable to duplicate the theme %1: %2").arg(source, *error));
        ThemeFiles::remove(packageURL(name));
        beep();
        return std::nullopt;
    }
    return name;
}

// Turns the stored info into the form's fields and changes nothing on disk. Returns nothing when
// the name is not valid or the info cannot be read, in which case presentEditorForThemeNamed opens
// no editor.
std::optional<ThemeDraft> ThemeEditorController::makeDraft(const QString& name) const {
    if (!isValidThemeName(name)) return std::nullopt;
    const auto read = ThemeFiles::readInfo(packageURL(name));
    const auto* info = std::get_if<ThemeInfo>(&read);
    if (!info) return std::nullopt;
    const QString url = info->url.trimmed();
    const bool hosted = url.startsWith(YouTubeThemeURL::baseURL(services_.site));
    const auto parsed = YouTubeThemeURL::parseHostedYouTubeURL(url);

    ThemeDraft draft;
    draft.originalThemeName = name;
    draft.themeName = name;
    draft.comments = info->comments;
    draft.authorName = info->author.name;
    draft.authorEmail = info->author.email;
    draft.authorURL = info->author.url;
    draft.creditsName = info->credits.name;
    draft.creditsURL = info->credits.url;
    const auto stored = info->themeKind();
    // Only a stored image or text kind is taken as it stands; the others follow from the address.
    // A hosted player address means YouTube, another address a website, and no address a local
    // theme, even if the stored kind says otherwise.
    if (stored == ThemeKind::image || stored == ThemeKind::text) draft.kind = *stored;
    else if (hosted) draft.kind = ThemeKind::youtube;
    else if (!url.isEmpty()) draft.kind = ThemeKind::website;
    else draft.kind = ThemeKind::local;
    draft.rootDocument = info->rootDocument.isEmpty() ? QStringLiteral("index.html") : info->rootDocument;
    // A parsed YouTube address is split into the fields below and left out here, so the generated
    // player address does not turn up as the user's website.
    draft.remoteURL = parsed ? QString() : info->url;
    draft.order = info->order;
    draft.cycleInterval = info->cycleInterval;
    // Text themes know no other scale mode; saveDraft forces the same on writing.
    draft.scaleMode = draft.kind == ThemeKind::text ? ThemeScaleMode::percent : info->scale.mode;
    draft.scalePercent = info->scale.value;
    draft.imageNames = info->imageNames;
    draft.imageTransition = info->imageTransition;
    draft.textVerticalOffset = info->textVerticalOffset;
    // An empty list becomes one blank item, so the draft has at least one text to edit. saveDraft
    // drops blank items again.
    draft.texts = info->texts.isEmpty() ? QStringList{QString()} : info->texts;
    draft.fontName = info->fontName;
    draft.foregroundColorHex = info->foregroundColor;
    draft.youTubeInput = parsed ? parsed->videoID : QString();
    draft.youTubeList = parsed ? parsed->listID : QString();
    draft.youTubeTitle = parsed ? parsed->title : QString();
    draft.youTubeVolume = parsed ? static_cast<double>(parsed->volume) : 0.0;
    draft.youTubeRandomStart = parsed ? parsed->randomStart : true;
    draft.youTubeFixedOffset =
        parsed && parsed->startSeconds ? QString::number(*parsed->startSeconds) : QString();
    draft.isNewTheme = info->version == 0;
    draft.hasThumbnailChanges = false;
    // Taken after the fields above are filled, so that it describes the draft as loaded. A field
    // set after this point would not be part of that starting state.
    draft.initialMeaningfulSignature = draft.meaningfulSignature();
    return draft;
}

// MARK: Checking and saving

QString ThemeEditorController::currentName(const ThemeDraft& draft) const {
    // A preview or another action may have saved under a new name while the draft still carries
    // the one it was opened with. If "Sea" was renamed to "Ocean" that way, originalThemeName
    // still says "Sea" but the package is "Ocean", so the active name goes first.
    return activeThemeName_.isEmpty() ? draft.originalThemeName : activeThemeName_;
}

// Writes nothing and hands saveDraft trimmed values in the result. Only the fields of the chosen
// kind are checked, so a half-typed website address does not block the saving of an image theme.
std::variant<ThemeValidationResult, ThemeFeedback> ThemeEditorController::validateDraft(const ThemeDraft& draft) const {
    ThemeValidationResult result;
    const QString name = draft.themeName.trimmed();
    const QString current = currentName(draft);
    if (name.isEmpty()) return errorFeedback(QStringLiteral("Enter a unique theme name."));
    if (!isValidThemeName(name))
        return errorFeedback(QStringLiteral("A theme name cannot begin with a dot, hold \u201c/\u201d or \u201c\\\u201d, "
                                            "or be longer than 255 bytes."));
    if (name != current && ThemeFiles::exists(packageURL(name))) {
        // Only the package itself, under its name in other letter case, is no other theme.
        const bool caseOnly = name.compare(current, Qt::CaseInsensitive) == 0;
        // Going from "sea" to "Sea" where letter case is ignored finds the package itself and is
        // allowed. Where case matters, an existing "Sea" is a different folder with its own inode
        // and is refused.
        if (!caseOnly || !sameFolder(packageURL(name), packageURL(current)))
            return errorFeedback(QStringLiteral("That theme name is already in use."));
    }
    result.normalizedName = name;

    switch (draft.kind) {
    case ThemeKind::local: {
        const QString root = draft.rootDocument.trimmed();
        if (root.isEmpty()) return errorFeedback(QStringLiteral("Enter the root document name for the local theme."));
        if (!ThemePaths::isValidRelativePath(root))
            return errorFeedback(QStringLiteral("Enter a root document name inside the theme\u2019s Documents folder."));
        result.normalizedRootDocument = root;
        break;
    }
    case ThemeKind::website: {
        const QString text = draft.remoteURL.trimmed();
        // Strict parsing reports a malformed address as invalid where the default mode would try
        // to repair it. The text is stored as typed, apart from outer spaces, so it has to be
        // right as it stands.
        const QUrl url(text, QUrl::StrictMode);
        // The break window loads web pages only.
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty())
            return errorFeedback(QStringLiteral("Enter a valid website URL."));
        result.normalizedRemoteURL = text;
        break;
    }
    case ThemeKind::youtube: {
        const auto parsed = YouTubeThemeURL::parseYouTubeInput(draft.youTubeInput);
        // A playlist in its own field goes before one found in the pasted link. A playlist alone
        // is enough, so the video ID in the result may be empty.
        QString list = draft.youTubeList.trimmed();
        if (list.isEmpty() && parsed) list = parsed->listID;
        if (!parsed && list.isEmpty())
            return errorFeedback(QStringLiteral("Enter a valid YouTube video ID or link, or a playlist ID."));
        const QString offsetText = draft.youTubeFixedOffset.trimmed();
        // An offset that cannot be read is an error only with random start off, since it is
        // ignored otherwise.
        const auto offset = YouTubeThemeURL::parseStartSeconds(offsetText);
        if (!draft.youTubeRandomStart && !offsetText.isEmpty() && !offset)
            return errorFeedback(
                QStringLiteral("Enter a valid fixed offset in seconds, or use a YouTube link with a start time."));
        result.youTubeVideoID = parsed ? parsed->videoID : QString();
        result.youTubeListID = list;
        result.youTubeTitle = draft.youTubeTitle.trimmed();
        // The offset field goes before the start time in the link: a field read as 90 and a link
        // that starts at 30 give 90. With nothing read from the field the result is 30, and with
        // random start on it stays unset.
        if (!draft.youTubeRandomStart) result.youTubeStartSeconds = offset ? offset : (parsed ? parsed->startSeconds : std::nullopt);
        break;
    }
    case ThemeKind::image:
        if (draft.imageNames.isEmpty()) return errorFeedback(QStringLiteral("Add at least one image."));
        if (const QString problem = cycleIntervalProblem(draft.cycleInterval); !problem.isEmpty())
            return errorFeedback(problem);
        // The percentage counts only in percent mode, so an out-of-range number left over from it
        // does not block the other modes. The negated range test refuses NaN too; 10 and 100
        // themselves pass.
        if (draft.scaleMode == ThemeScaleMode::percent && !(draft.scalePercent >= 10 && draft.scalePercent <= 100))
            return errorFeedback(QStringLiteral("Enter an image scale percentage between 10 and 100."));
        break;
    case ThemeKind::text: {
        const bool anyText = std::any_of(draft.texts.begin(), draft.texts.end(),
                                         [](const QString& text) { return !text.trimmed().isEmpty(); });
        if (!anyText) return errorFeedback(QStringLiteral("Add at least one text item."));
        if (const QString problem = cycleIntervalProblem(draft.cycleInterval); !problem.isEmpty())
            return errorFeedback(problem);
        // Checked whatever the draft's scale mode says, because a text theme is stored in percent
        // mode in each case.
        if (!(draft.scalePercent >= 10 && draft.scalePercent <= 100))
            return errorFeedback(QStringLiteral("Enter a text scale percentage between 10 and 100."));
        break;
    }
    }
    return result;
}

// Checks, renames, builds the new info from the draft and the old file, prepares the documents,
// and writes the info last. The save button sets both flags; preview, capture, contribution and
// opening a document set neither, so they leave the version and date of a saved theme alone.
// Returns the name the theme now has, which may differ from the draft's original one, or the
// feedback to show.
std::variant<QString, ThemeFeedback> ThemeEditorController::saveDraft(const ThemeDraft& draft, bool advanceVersion,
                                                                      bool touchModified) {
    const auto validation = validateDraft(draft);
    if (const auto* feedback = std::get_if<ThemeFeedback>(&validation)) return *feedback;
    const auto& result = std::get<ThemeValidationResult>(validation);
    const QString name = result.normalizedName;
    const QString current = currentName(draft);
    const QString from = packageURL(current);
    const QString to = packageURL(name);

    if (from != to) {
        // The new name was checked by validateDraft, but the old one comes from the draft or the
        // session and is about to become the source of a move.
        if (!isValidThemeName(current)) return errorFeedback(QStringLiteral("The theme package cannot be found."));
        std::optional<QString> error;
        // validateDraft has already refused a target that is another theme, so an existing target
        // here is the package itself under other letter case. A target that does not exist goes
        // through the ordinary move below.
        if (ThemeFiles::exists(to) && sameFolder(from, to)) {
            // A new letter case on a file system that ignores it: the one folder takes the new name.
            if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
                error = QStringLiteral("%1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        } else if (auto moved = ThemeFiles::move(from, to)) {
            error = moved->description();
        }
        if (error) return errorFeedback(*error);
        // From here the package has its new name, whatever fails next; breaks that show it follow.
        activeThemeName_ = name;
        if (services_.renameThemeInBreaks) services_.renameThemeInBreaks(current, name);
    }

    // Read from the new path, as the package may just have moved. It supplies what the draft does
    // not carry: creation date, identifier, version, last change and, in testing mode, the
    // editable flag.
    const ThemeInfo old = ThemeFiles::infoIfReadable(to).value_or(fallbackInfo());
    ThemeInfo info;
    info.author = {draft.authorName.trimmed(), draft.authorEmail.trimmed(), draft.authorURL.trimmed()};
    info.comments = draft.comments.trimmed();
    info.created = old.created.isEmpty() ? today() : old.created;
    info.credits = {draft.creditsName.trimmed(), QString(), draft.creditsURL.trimmed()};
    info.cycleInterval = draft.cycleInterval;
    // Outside testing mode a saved theme becomes editable; in testing mode a theme that was locked
    // stays locked.
    info.editable = services_.isTestingMode && services_.isTestingMode() ? old.editable : true;
    info.fontName = draft.fontName.trimmed();
    info.foregroundColor = draft.foregroundColorHex.trimmed().isEmpty() ? QStringLiteral("#FFFFFF") : draft.foregroundColorHex;
    // The identifier survives renames and saves. A new one is made only when the old info has none
    // or could not be read.
    info.identifier = old.identifier.isEmpty() ? newIdentifier() : old.identifier;
    info.imageNames = draft.imageNames;
    info.imageTransition = draft.imageTransition;
    info.kind = rawValue(draft.kind);
    // Without touchModified the old date stays, so looking at a preview does not make the theme
    // appear changed. A missing date is filled in all the same.
    info.modified = touchModified || old.modified.isEmpty() ? today() : old.modified;
    info.name = name;
    info.order = draft.order;
    // Left empty for the other kinds, as the address below is for local, image and text themes.
    // makeDraft puts "index.html" back when it finds no root document.
    info.rootDocument = draft.kind == ThemeKind::local ? result.normalizedRootDocument : QString();
    info.scale = {draft.kind == ThemeKind::text ? ThemeScaleMode::percent : draft.scaleMode, draft.scalePercent};
    info.textVerticalOffset = draft.textVerticalOffset;
    for (const QString& text : draft.texts)
        if (!text.trimmed().isEmpty()) info.texts.append(text.trimmed());
    info.type = QStringLiteral("html5");
    if (draft.kind == ThemeKind::website) info.url = result.normalizedRemoteURL;
    else if (draft.kind == ThemeKind::youtube) info.url = YouTubeThemeURL::youTubeThemeURL(draft, result, services_.site);
    // An advancing save turns 0 into 1 and 4 into 5, and stays at the largest number instead of
    // overflowing. Without advancing, 0 becomes 1 and 4 stays 4. A new theme that was previewed
    // first is therefore version 1, and the save button then makes it 2. Negative numbers count as
    // 0.
    const qint64 oldVersion = std::max<qint64>(old.version, 0);
    if (advanceVersion) info.version = oldVersion == std::numeric_limits<qint64>::max() ? oldVersion : oldVersion + 1;
    else info.version = oldVersion >= 2 ? oldVersion : 1;

    std::optional<QString> error;
    // Done before the info is written, so the info does not name a page or folder that could not
    // be made. The other kinds need no Documents folder.
    if (draft.kind == ThemeKind::local) error = writeStarterDocument(name, result.normalizedRootDocument);
    else if (draft.kind == ThemeKind::image) error = ensureDocumentsFolder(name);
    if (error) return errorFeedback(*error);
    if (auto written = writeThemeInfo(info, name)) return errorFeedback(*written);
    // Each successful save takes the marker away, a preview's included, and from then on
    // discardNeverSavedTheme leaves the package alone. In the usual case of an older theme there
    // is no marker and the call has no effect.
    QFile::remove(packageURL(name) + QLatin1Char('/') + ThemeFiles::neverSavedMarker);
    activeThemeName_ = name;
    return name;
}

// Works only while the sheet is open, since finishEditing clears both the sheet and the active
// name that it needs. The marker decides, not the version: without it the package is kept.
void ThemeEditorController::discardNeverSavedTheme() {
    if (!sheetWindow_ || activeThemeName_.isEmpty() || !isValidThemeName(activeThemeName_)) return;
    const QString package = packageURL(activeThemeName_);
    if (!ThemeFiles::exists(package + QLatin1Char('/') + ThemeFiles::neverSavedMarker)) return;
    if (!ThemeFiles::remove(package)) log::line(QStringLiteral("Unable to remove the new theme %1").arg(activeThemeName_));
}

void ThemeEditorController::finishEditing(const QString& selectedThemeName, bool reloadThemes) {
    // A second call finds the sheet cleared and does nothing, so the finishing notification goes
    // out once for each session.
    if (!sheetWindow_ || !parentWindow_) return;
    QDialog* sheet = sheetWindow_.data();
    // The session state is cleared before the notification goes out. presentEditorForThemeNamed
    // refuses to open while a sheet is set, so a receiver that opens another theme at once would
    // otherwise be turned away.
    sheetWindow_.clear();
    parentWindow_.clear();
    activeThemeName_.clear();
    sheet->hide();
    // Deleted later because this may run inside a callback of the sheet itself, as with the save
    // and cancel actions, which still has to return into it.
    sheet->deleteLater();
    if (services_.center)
        services_.center->post(themeEditorDidFinishNotification,
                               QVariantMap{{QStringLiteral("selectedThemeName"), selectedThemeName},
                                           {QStringLiteral("reloadThemes"), reloadThemes}});
}

void ThemeEditorController::cancel(const ThemeDraft& draft) {
    // Read before finishEditing, which clears the active name. For an existing theme this is the
    // name the package has now, including a rename that a preview made, and what such an action
    // saved stays on disk.
    const QString name = currentName(draft);
    if (!draft.isNewTheme) {
        finishEditing(name, false);
        return;
    }
    // A new theme goes back to where it was: the screen keeps the theme it had. The package that
    // the add button made was never saved (version 0, and for a local theme no page) and cannot be
    // shown, so it goes again; one that a preview, capture, contribution or opened document saved
    // is a whole theme the user may have worked on outside the editor, and stays in the library.
    const auto saved = isValidThemeName(name) ? ThemeFiles::infoIfReadable(packageURL(name)) : std::nullopt;
    // createNewTheme leaves version 0 and a preview writes 1, so the number separates the two
    // cases. Unreadable info counts as not saved. The name is tested again because a path built
    // from it is about to be removed.
    if ((!saved || saved->version < 1) && isValidThemeName(name) && !ThemeFiles::remove(packageURL(name)))
        log::line(QStringLiteral("Unable to remove the new theme %1").arg(name));
    finishEditing(fallbackThemeName_, true);
}

// MARK: Other entry points

void ThemeEditorController::presentEditorForThemeNamed(const QString& name, const QString& fallbackThemeName,
                                                       QWidget* window) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // One editor at a time: a request while a sheet is open is ignored, and so is one for a theme
    // whose info cannot be read.
    if (sheetWindow_) return;
    const auto draft = makeDraft(name);
    if (!draft) return;
    // Set before the sheet is made, as the sheet receives the callbacks in its constructor and
    // they look up the package through the active name.
    parentWindow_ = window;
    fallbackThemeName_ = fallbackThemeName;
    activeThemeName_ = name;
    auto* sheet = new ThemeEditorSheet(*draft, makeCallbacks(), window);
    sheetWindow_ = sheet;
    // Returns at once without waiting for the dialog; the end of the session comes through the
    // save or cancel callback.
    sheet->open();
}

ThemeEditorView* ThemeEditorController::editorView() const {
    // Null when no sheet is open, so callers that report late have to test the result.
    auto* sheet = qobject_cast<ThemeEditorSheet*>(sheetWindow_.data());
    return sheet ? sheet->view() : nullptr;
}

// A missing name, a name that is not valid and unreadable info all count as not editable.
bool ThemeEditorController::isThemeEditableWithThemeName(const std::optional<QString>& name) const {
    if (!name || !isValidThemeName(*name)) return false;
    const auto info = ThemeFiles::infoIfReadable(packageURL(*name));
    return info && info->editable;
}

// The editable test also covers the validity of the name, so the path below is removed only for a
// name that may lead to a package of the library.
std::optional<QString> ThemeEditorController::deleteThemeNamed(const QString& name) {
    if (!isThemeEditableWithThemeName(name)) return QStringLiteral("Only editable themes can be deleted.");
    if (!ThemeFiles::remove(packageURL(name))) return QStringLiteral("%1: the theme cannot be removed").arg(packageURL(name));
    return std::nullopt;
}

void ThemeEditorController::revealThemeNamed(const QString& name) {
    if (isValidThemeName(name)) services_.desktop->reveal(packageURL(name));
}

// MARK: Documents

QString ThemeEditorController::documentsFolder(const QString& name) const {
    return packageURL(name) + QLatin1Char('/') + ThemeFiles::documentsFolderName;
}

// An existing folder is success, so callers can ask for it before each import or save.
std::optional<QString> ThemeEditorController::ensureDocumentsFolder(const QString& name) const {
    if (!isValidThemeName(name)) return QStringLiteral("The theme name \u201c%1\u201d cannot be used.").arg(name);
    if (ThemeFiles::exists(documentsFolder(name))) return std::nullopt;
    if (auto error = ThemeFiles::makeFolder(documentsFolder(name))) return error->description();
    return std::nullopt;
}

// Carries its styles inline and loads nothing, so the page shows without further files or a
// network.
QByteArray ThemeEditorController::starterDocument() {
    return QByteArrayLiteral(
        "<!DOCTYPE html>\n"
        "<html>\n"
        "    <head>\n"
        "        <meta charset=\"utf-8\">\n"
        "        <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "        <title>Lumivex Theme</title>\n"
        "        <style>\n"
        "            body {\n"
        "                margin: 0;\n"
        "                min-height: 100vh;\n"
        "                display: grid;\n"
        "                place-items: center;\n"
        "                background: linear-gradient(160deg, #0f4c5c, #2c7da0);\n"
        "                color: white;\n"
        "                font: 600 3rem/1.1 -apple-system, BlinkMacSystemFont, \"Helvetica Neue\", sans-serif;\n"
        "            }\n"
        "        </style>\n"
        "    </head>\n"
        "    <body>\n"
        "        <main>New Theme</main>\n"
        "    </body>\n"
        "</html>\n");
}

std::optional<QString> ThemeEditorController::writeStarterDocument(const QString& name, const QString& rootDocument) const {
    if (!ThemePaths::isValidRelativePath(rootDocument))
        return QStringLiteral("Enter a root document name inside the theme\u2019s Documents folder.");
    if (auto error = ensureDocumentsFolder(name)) return error;
    const QString folder = documentsFolder(name);
    const QString target = folder + QLatin1Char('/') + rootDocument;
    // A page that is there is left alone. saveDraft comes here on each save of a local theme, and
    // without this test the user's work would be replaced by the starter page.
    if (ThemeFiles::exists(target)) return std::nullopt;
    // For a bare name such as "index.html" the parent is "." and there is nothing to make. For
    // "pages/start.html" it is "pages", which is made below the Documents folder first.
    const QString parent = QFileInfo(rootDocument).path();
    if (parent != QLatin1String("."))
        if (auto error = StagingFiles::makeFoldersBelow(folder, parent)) return error;
    if (auto error = ThemeFiles::write(target, starterDocument())) return error->description();
    return std::nullopt;
}

// The number goes before the last extension: if "sea.jpg" is taken the next try is "sea 2.jpg",
// and "a.tar.gz" becomes "a.tar 2.gz". A dot at the start or the end makes no extension, so
// ".notes" becomes ".notes 2".
QString ThemeEditorController::uniqueDocumentURL(const QString& folder, const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot + 1 < fileName.size();
    const QString stem = hasExtension ? fileName.left(dot) : fileName;
    const QString extension = hasExtension ? fileName.mid(dot + 1) : QString();
    QString candidate = folder + QLatin1Char('/') + fileName;
    for (quint64 n = 2; ThemeFiles::exists(candidate); ++n) {
        QString name = stem + QLatin1Char(' ') + QString::number(n);
        if (hasExtension) name += QLatin1Char('.') + extension;
        candidate = folder + QLatin1Char('/') + name;
    }
    return candidate;
}

// Saves before it answers, so that the starter page exists and a changed name has reached the
// disk. The path is built from the returned name and the stored root document, not from the draft.
std::variant<QString, ThemeFeedback> ThemeEditorController::localDocumentURL(const ThemeDraft& draft) {
    const auto saved = saveDraft(draft, false, false);
    if (const auto* feedback = std::get_if<ThemeFeedback>(&saved)) return *feedback;
    const QString name = std::get<QString>(saved);
    const auto info = ThemeFiles::infoIfReadable(packageURL(name));
    if (!info || !ThemePaths::isValidRelativePath(info->rootDocument))
        return errorFeedback(QStringLiteral("Unable to load the local theme document."));
    return documentsFolder(name) + QLatin1Char('/') + info->rootDocument;
}

// Falls back to the file name without its last extension, so a desktop entry without a name,
// "Edit.desktop", is shown as "Edit".
QString ThemeEditorController::applicationName(const QUrl& application) {
    const QString path = application.toLocalFile();
    if (const auto entry = DesktopEntries::read(path); entry && !entry->name.isEmpty()) return entry->name;
    return QFileInfo(path).completeBaseName();
}

QList<ThemeEditorApp> ThemeEditorController::editorApplications(const ThemeDraft& draft) const {
    if (draft.kind != ThemeKind::local) return {};
    struct Named {
        QString name;
        ThemeEditorApp app;
    };
    QList<Named> found;
    // Icons need pixmaps, which require a running QGuiApplication. Without one the programs are
    // still listed, just without pictures.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    for (const DesktopEntry& entry : DesktopEntries::all()) {
        if (!entry.mimeTypes.contains(QStringLiteral("text/html"))) continue;
        ThemeEditorApp app;
        app.url = QUrl::fromLocalFile(entry.path);
        if (gui && !entry.icon.isEmpty()) {
            const QIcon icon = QIcon::fromTheme(entry.icon);
            if (!icon.isNull()) app.icon = icon.pixmap(32, 32).toImage();
        }
        found.append({entry.name.isEmpty() ? entry.id : entry.name, app});
    }
    const QCollator collator = zarvo_finderCollator();
    // Stable, so programs with equal names keep the order in which they were found and the list
    // does not change between two calls for that reason.
    std::stable_sort(found.begin(), found.end(),
                     [&collator](const Named& a, const Named& b) { return collator.compare(a.name, b.name) < 0; });
    QList<ThemeEditorApp> apps;
    for (const Named& named : found) apps.append(named.app);
    return apps;
}

// The remembered program counts only if it is still among those offered, so one that was
// uninstalled gives way to the first of the sorted list. Nothing is returned when no program was
// found, and openDefaultEditor then turns to the desktop's default.
std::optional<QUrl> ThemeEditorController::preferredEditorApp(const ThemeDraft& draft) const {
    const auto apps = editorApplications(draft);
    if (apps.isEmpty()) return std::nullopt;
    if (services_.defaults) {
        if (const auto remembered = services_.defaults->stringForKey(lastOpenedAppKey)) {
            const QUrl url(*remembered);
            for (const auto& app : apps)
                if (url.isValid() && app.url == url) return app.url;
        }
    }
    return apps.first().url;
}

ThemeFeedback ThemeEditorController::openDocumentWithApp(const QString& document, const QUrl& application, bool remember) {
    const QString name = applicationName(application);
    const auto entry = DesktopEntries::read(application.toLocalFile());
    const auto arguments = entry ? DesktopEntries::execArguments(*entry, {document}) : std::nullopt;
    // The first argument is the program and the rest are its parameters. A missing entry and an
    // Exec line that yields no arguments end in the same message as a failed launch.
    if (!arguments || !services_.desktop->launch(arguments->first(), arguments->mid(1))) {
        log::line(QStringLiteral("Unable to open %1 with %2").arg(document, application.toLocalFile()));
        return errorFeedback(QStringLiteral("Unable to open the document with %1.").arg(name));
    }
    // Reached only after a successful launch, so a program that does not start is not remembered.
    // openEditorAction asks for this because the user picked the program; openDefaultEditor does
    // not.
    if (remember && services_.defaults)
        services_.defaults->setObject(application.toString(QUrl::FullyEncoded), lastOpenedAppKey);
    return infoFeedback(QStringLiteral("Opened the document in %1.").arg(name));
}

ThemeFeedback ThemeEditorController::revealDocuments(const ThemeDraft& draft) {
    const auto document = localDocumentURL(draft);
    if (const auto* feedback = std::get_if<ThemeFeedback>(&document)) return *feedback;
    // The save just done has set the active name, possibly a new one, so the folder is the one
    // that exists now.
    const QString folder = documentsFolder(activeThemeName_.isEmpty() ? draft.themeName.trimmed() : activeThemeName_);
    // Said opened only once the file manager (or the desktop's opener) took the folder; the answer
    // may come at once, else later, to the form that asked if it is still open.
    auto immediate = std::make_shared<std::optional<ThemeFeedback>>();
    // Both values are shared with the callback, which may outlive this call. While `returned` is
    // false an answer is put in `immediate` and becomes the return value; afterwards it goes to
    // the open form. Setting the flag before openFolder would send an immediate answer to the
    // form, where the text returned below could then replace it.
    auto returned = std::make_shared<bool>(false);
    std::weak_ptr<ThemeEditorController> weak = weak_from_this();
    QPointer<QDialog> sheet = sheetWindow_;
    services_.desktop->openFolder(folder, [weak, sheet, immediate, returned, folder](bool opened) {
        const ThemeFeedback feedback =
            opened ? infoFeedback(QStringLiteral("Opened the Documents folder in the file manager."))
                   : errorFeedback(QStringLiteral("Unable to open the Documents folder: no file manager or program "
                                                  "for folders answered."));
        if (!opened) log::line(QStringLiteral("Unable to open the Documents folder %1").arg(folder));
        if (!*returned) {
            *immediate = feedback;
            return;
        }
        const auto self = weak.lock();
        // The sheet is compared too, not just the controller: if the user has closed the form and
        // opened another theme, the answer belongs to neither and is dropped.
        if (!self || !sheet || self->sheetWindow_ != sheet) return;
        if (ThemeEditorView* view = self->editorView()) view->showLaterFeedback(feedback);
    });
    *returned = true;
    if (*immediate) return **immediate;
    return infoFeedback(QStringLiteral("Opening the Documents folder\u2026"));
}

// Starts the preferred program without recording it as the user's choice. The desktop's default is
// used only when no program for HTML is listed; a listed one that fails to start is reported as an
// error.
ThemeFeedback ThemeEditorController::openDefaultEditor(const ThemeDraft& draft) {
    const auto document = localDocumentURL(draft);
    if (const auto* feedback = std::get_if<ThemeFeedback>(&document)) return *feedback;
    const QString path = std::get<QString>(document);
    if (const auto app = preferredEditorApp(draft)) return openDocumentWithApp(path, *app, false);
    if (!services_.desktop->openWithDefault(path)) return errorFeedback(QStringLiteral("Unable to open the document."));
    return infoFeedback(QStringLiteral("Opened the document in the default editor."));
}

// MARK: Preview and contribution

ThemeFeedback ThemeEditorController::preview(const ThemeDraft& draft) {
    // Needed because the preview is announced by name and shown from the package on disk. The
    // version and date of a saved theme stay as they are.
    const auto saved = saveDraft(draft, false, false);
    if (const auto* feedback = std::get_if<ThemeFeedback>(&saved)) return *feedback;
    // A wait for an earlier preview's status line ends unheard.
    ++previewGeneration_;
    // Posted after the number was raised: if a receiver calls followPreview during the post, that
    // call takes a newer number, which stays current.
    if (services_.center)
        services_.center->post(themeEditorPreviewNotification, QVariantMap{{QStringLiteral("themeName"), std::get<QString>(saved)}});
    return successFeedback(QStringLiteral("Preview started."));
}

// Watches one break at a time and gives it a generation number; reports that carry an older number
// are ignored. Without a break the preview counts as over at once.
void ThemeEditorController::followPreview(const std::shared_ptr<Break>& preview) {
    const quint64 generation = ++previewGeneration_;
    // Disarmed before the old observation is dropped, because dropping it destroys the old
    // observer's Release, which would report the end of a preview nobody follows any more.
    if (previewReleaseArmed_) *previewReleaseArmed_ = false;
    previewObservation_ = {};
    previewBreak_ = preview;
    previewLive_ = false;
    if (!preview) return previewOver(generation);
    // The observer goes with the copy: once nobody runs the copy any more (a start refused, a break
    // program that never answered), the preview is over, though its phase may never have moved.
    auto armed = std::make_shared<bool>(true);
    previewReleaseArmed_ = armed;
    // Runs its function when the last copy of the observer holding it is destroyed, which turns
    // the end of the break's state into a call.
    struct Release {
        std::function<void()> onRelease;
        ~Release() {
            if (onRelease) onRelease();
        }
    };
    std::weak_ptr<ThemeEditorController> weak = weak_from_this();
    auto release = std::make_shared<Release>();
    release->onRelease = [weak, armed, generation, queue = services_.queue] {
        // previewOver and a newer followPreview clear this flag, so letting go of an observation
        // on purpose does not count as the break's end.
        if (!*armed) return;
        // Not from inside the copy's own destruction.
        const auto over = [weak, generation] {
            if (const auto self = weak.lock()) self->previewOver(generation);
        };
        if (queue) queue->async(over);
        else over();
    };
    // `release` is captured but not used in the body: the capture ties its life to that of the
    // observer. Taken out, it would be destroyed when this method returns, and the preview would
    // be reported over right away.
    previewObservation_ = preview->state()->observe([weak, generation, release](const QString& property) {
        if (property != QLatin1String("currentPhase")) return;
        if (const auto self = weak.lock()) self->previewPhaseChanged(generation);
    });
}

// Preparing, starting and started mark the preview as live and finishing ends it. Other phases end
// it only after it was live, so a resting state reported before the start is not mistaken for the
// end.
void ThemeEditorController::previewPhaseChanged(quint64 generation) {
    const auto preview = previewBreak_.lock();
    if (!preview || generation != previewGeneration_) return;
    using Phase = Break::State::Phase;
    switch (preview->state()->currentPhase()) {
    case Phase::preparing:
    case Phase::starting:
    case Phase::started: previewLive_ = true; return;
    case Phase::finishing: return previewOver(generation);
    default:
        // Back at rest: over, whether it showed or not.
        if (previewLive_) previewOver(generation);
        return;
    }
}

// Runs once for each preview, since it raises the number: followPreview takes 5, previewOver(5)
// moves on to 6, and a second report with 5 is ignored. The pause for the status line waits under
// 6, and a new preview in the meantime makes it 7, so the old pause ends without effect.
void ThemeEditorController::previewOver(quint64 generation) {
    if (generation != previewGeneration_) return;
    // Has to come before the observation is cleared two lines below, as that may destroy the
    // Release and call it from here.
    if (previewReleaseArmed_) *previewReleaseArmed_ = false;
    previewReleaseArmed_.reset();
    previewObservation_ = {};
    previewBreak_.reset();
    // The preview may have covered the form: "Preview started." stays a while now that it can be read.
    const quint64 resting = ++previewGeneration_;
    std::weak_ptr<ThemeEditorController> weak = weak_from_this();
    const auto rest = [weak, resting] {
        const auto self = weak.lock();
        if (!self || resting != self->previewGeneration_) return;
        if (ThemeEditorView* view = self->editorView()) view->previewStopped();
    };
    // With a queue the status line stays for statusReadingSeconds; without one the form is told at
    // once.
    if (services_.queue) services_.queue->asyncAfter(statusReadingSeconds, rest);
    else rest();
}

// Saves, prepares the private folder, writes the ZIP and then asks for the mail program; the first
// step that fails ends it. The file list is built after the save, so it sees the package under its
// final name.
ThemeFeedback ThemeEditorController::contribute(const ThemeDraft& draft) {
    const auto saved = saveDraft(draft, false, false);
    if (const auto* feedback = std::get_if<ThemeFeedback>(&saved)) return *feedback;
    const QString name = std::get<QString>(saved);
    if (auto error = ThemeArchive::preparePrivateFolder(services_.archiveFolder)) return errorFeedback(*error);
    const QString archive = services_.archiveFolder + QLatin1Char('/') + name + QStringLiteral(".zip");
    if (auto error = ThemeArchive::write(packageURL(name), archive, contributionFiles(name, draft))) return errorFeedback(*error);
    const QStringList arguments{
        QStringLiteral("--subject"), QStringLiteral("Lumivex Theme Contribution: ") + name,
        QStringLiteral("--body"), QStringLiteral("Hi,\n\nI would like to share the attached Lumivex theme with the community.\n\n"),
        QStringLiteral("--attach"), archive, services_.site.themeContributionAddress};
    // The answer may come at once (the helper is missing), else later: the form says what goes on
    // meanwhile, and hears the answer when it comes.
    auto immediate = std::make_shared<std::optional<ThemeFeedback>>();
    // The same arrangement as in revealDocuments: an answer during startMail becomes the return
    // value, a later one goes to the form that asked.
    auto returned = std::make_shared<bool>(false);
    std::weak_ptr<ThemeEditorController> weak = weak_from_this();
    QPointer<QDialog> sheet = sheetWindow_;
    services_.desktop->startMail(arguments, [weak, sheet, immediate, returned, archive,
                                             folder = services_.archiveFolder](ThemeEditorDesktop::MailStart start) {
        using MailStart = ThemeEditorDesktop::MailStart;
        ThemeFeedback feedback = successFeedback(QStringLiteral("Opened a pre-filled email with the theme attached."));
        if (start != MailStart::started) {
            // The ZIP is made: the user can still send it by hand.
            const QString reason = start == MailStart::failed ? QStringLiteral("Unable to open a pre-filled email.")
                                                              : QStringLiteral("Mail sharing is not available on this computer.");
            feedback = errorFeedback(QStringLiteral("%1 The theme\u2019s ZIP, \u201c%2\u201d, is in the folder %3.")
                                         .arg(reason, QFileInfo(archive).fileName(), QDir::toNativeSeparators(folder)));
            // Gives the form the path of the ZIP along with the error text, so that the file can
            // be shown in the file manager.
            feedback.revealPath = archive;
        }
        if (!*returned) {
            *immediate = feedback;
            return;
        }
        const auto self = weak.lock();
        // Only the editor that asked, if it is still open; else the log keeps where the ZIP is.
        if (!self || !sheet || self->sheetWindow_ != sheet) {
            if (start != MailStart::started) log::line(QStringLiteral("Unable to open a pre-filled email for %1").arg(archive));
            return;
        }
        if (ThemeEditorView* view = self->editorView()) view->showLaterFeedback(feedback);
    });
    *returned = true;
    if (*immediate) return **immediate;
    return infoFeedback(QStringLiteral("Opening a pre-filled email\u2026"));
}

// The one list behind both the ZIP and the sentence that describes it, so the two agree on which
// files are sent. Files that are missing or reached through a link are left out here, as
// ThemeArchive::write would otherwise fail on them.
QStringList ThemeEditorController::contributionFiles(const QString& name, const ThemeDraft& draft) const {
    const QString package = packageURL(name);
    QStringList files;
    for (const QString& file : {ThemeFiles::infoFileName, ThemeFiles::thumbnailFileName})
        if (ThemeArchive::isPlainFile(package, file)) files.append(file);
    const QString documents = ThemeFiles::documentsFolderName + QLatin1Char('/');
    switch (draft.kind) {
    case ThemeKind::local:
        // The page may use anything of its folder.
        for (const QString& file : ThemeArchive::filesBelow(documentsFolder(name))) files.append(documents + file);
        break;
    case ThemeKind::image:
        // The pictures the theme lists; one removed from it stays on this computer.
        for (const QString& image : draft.imageNames) {
            const QString file = documents + image;
            // The list may name a picture twice; the second mention is skipped so that the ZIP
            // holds each file once.
            if (ThemePaths::isValidRelativePath(image) && !files.contains(file) && ThemeArchive::isPlainFile(package, file))
                files.append(file);
        }
        break;
    case ThemeKind::website:
    case ThemeKind::youtube:
    case ThemeKind::text: break;
    }
    return files;
}

// Describes the package as it is on disk now and saves nothing, so it can be asked for while the
// user is still typing. Empty when the current name is not valid.
QString ThemeEditorController::contributionSummary(const ThemeDraft& draft) const {
    const QString name = currentName(draft);
    if (!isValidThemeName(name)) return {};
    const QStringList files = contributionFiles(name, draft);
    const QString documents = ThemeFiles::documentsFolderName + QLatin1Char('/');
    QStringList held{QStringLiteral("the theme\u2019s settings")};
    if (files.contains(ThemeFiles::thumbnailFileName)) held.append(QStringLiteral("its thumbnail"));
    QStringList documentFiles;
    for (const QString& file : files)
        if (file.startsWith(documents)) documentFiles.append(file.mid(documents.size()));
    if (draft.kind == ThemeKind::image && !documentFiles.isEmpty()) {
        // At most five pictures are named. With seven, five names are followed by "2 more", which
        // gives "its 7 pictures (“a”, “b”, “c”, “d”, “e” and 2 more)".
        constexpr qsizetype named = 5;
        QStringList quoted;
        for (const QString& file : documentFiles.mid(0, named)) quoted.append(QStringLiteral("\u201c%1\u201d").arg(file));
        if (documentFiles.size() > named) quoted.append(QStringLiteral("%1 more").arg(documentFiles.size() - named));
        const QString last = quoted.takeLast();
        held.append(QStringLiteral("its %1 (%2)")
                        .arg(documentFiles.size() == 1 ? QStringLiteral("picture") : QStringLiteral("%1 pictures").arg(documentFiles.size()),
                             quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last));
    } else if (draft.kind == ThemeKind::local) {
        held.append(documentFiles.size() == 1 ? QStringLiteral("the 1 file of its Documents folder")
                                              : QStringLiteral("the %1 files of its Documents folder").arg(documentFiles.size()));
    }
    const QString last = held.takeLast();
    // The ZIP carries the typed name because contribute saves under it first, while the files were
    // looked up under the current one.
    QString summary = QStringLiteral("The email carries \u201c%1.zip\u201d, which holds %2.")
                          .arg(draft.themeName.trimmed().isEmpty() ? name : draft.themeName.trimmed(),
                               held.isEmpty() ? last : held.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
    // A local theme sends what filesBelow finds, so there is nothing left over to count. For the
    // other kinds, five files in the folder with three of them listed add the closing sentence.
    const qsizetype inFolder = draft.kind == ThemeKind::local ? 0 : ThemeArchive::filesBelow(documentsFolder(name)).size();
    if (inFolder > documentFiles.size())
        summary += QStringLiteral(" Other files of its Documents folder, such as pictures removed from the theme, are not sent.");
    return summary;
}

// MARK: Imports

ThemeDraftMutation ThemeEditorController::importImageFiles(const ThemeDraft& draft, const QStringList& files) {
    if (files.isEmpty()) return {draft, infoFeedback(QStringLiteral("Image import canceled."))};
    const QString name = currentName(draft);
    if (auto error = ensureDocumentsFolder(name)) return {draft, errorFeedback(*error)};
    // Every file is looked at before any is copied: one that is no picture is refused by name,
    // and nothing of the import lands in the theme.
    QStringList refused;
    for (const QString& file : files) {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) return {draft, errorFeedback(QStringLiteral("%1: %2").arg(file, source.errorString()))};
        if (!isPicture(&source)) refused.append(QFileInfo(file).fileName());
    }
    if (!refused.isEmpty()) return {draft, notPictures(refused)};
    QStringList names = draft.imageNames;
    for (const QString& file : files) {
        // Asked for inside the loop, after the file before it was written. Two pictures named
        // "sea.jpg" from different folders therefore become "sea.jpg" and "sea 2.jpg".
        const QString target = uniqueDocumentURL(documentsFolder(name), QFileInfo(file).fileName());
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) return {draft, errorFeedback(QStringLiteral("%1: %2").arg(file, source.errorString()))};
        if (auto error = StagingFiles::writeExclusive(target, source.readAll())) return {draft, errorFeedback(*error)};
        // The stored name is that of the target, which may have gained a number, and not that of
        // the source.
        names.append(QFileInfo(target).fileName());
    }
    // The changed draft is built only after all files are copied. Each error above returns the
    // draft as it came, so it lists no picture of a broken import. The info file is not written
    // until the next save.
    ThemeDraft changed = draft;
    changed.imageNames = names;
    return {changed, successFeedback(plural(files.size(), QStringLiteral("image")))};
}

void ThemeEditorController::importPhotoItems(const ThemeDraft& draft, QList<std::shared_ptr<ThemePhotoItem>> items,
                                             std::function<void(ThemeDraftMutation)> done) {
    // Answers through `done`, at once for an empty list or a missing folder and otherwise when the
    // last photo has been handled. The draft is the one given at the start; edits made while
    // photos load are not merged in.
    if (items.isEmpty()) {
        done({draft, infoFeedback(QStringLiteral("Photo import canceled."))});
        return;
    }
    const QString name = currentName(draft);
    if (auto error = ensureDocumentsFolder(name)) {
        done({draft, errorFeedback(*error)});
        return;
    }
    auto run = std::make_shared<PhotoImport>();
    run->controller = weak_from_this();
    run->draft = draft;
    run->items = std::move(items);
    run->done = std::move(done);
    run->documents = documentsFolder(name);
    run->names = draft.imageNames;
    importNextPhoto(run);
}

// Handles one photo and calls itself for the next from the load callback, so photos are loaded one
// after another and keep their order. Each path ends either in `done` or in the next photo.
void ThemeEditorController::importNextPhoto(const std::shared_ptr<PhotoImport>& run) {
    if (run->index >= run->items.size()) {
        // Reached without an error when no item delivered data; an import that added nothing is
        // told as a failure.
        if (run->imported == 0) {
            run->done({run->draft, errorFeedback(QStringLiteral("No photos could be imported."))});
            return;
        }
        ThemeDraft changed = run->draft;
        changed.imageNames = run->names;
        run->done({changed, successFeedback(plural(run->imported, QStringLiteral("photo")))});
        return;
    }
    const auto item = run->items.at(run->index);
    // The callback holds both the run and the item, so they stay alive until the data arrives,
    // even after the caller has dropped them.
    item->loadData([run, item](std::optional<QByteArray> data, std::optional<QString> error) {
        auto self = run->controller.lock();
        if (!self) {
            run->done({run->draft, errorFeedback(QStringLiteral("Unable to import photos."))});
            return;
        }
        if (error) {
            run->done({run->draft, errorFeedback(*error)});
            return;
        }
        // Raised before the data is looked at, so an item without data and without error is
        // skipped and not asked again. If the second of three is such an item, the files are
        // "Photo 1" and "Photo 3" and the message says "Added 2 photos."
        const int position = run->index++;
        if (data) {
            QBuffer buffer(&*data);
            buffer.open(QIODevice::ReadOnly);
            if (!isPicture(&buffer)) {
                const QString shown = item->displayName();
                run->done({run->draft, notPictures({shown.isEmpty() ? QStringLiteral("Photo %1").arg(position + 1) : shown})});
                return;
            }
            const QString wanted = QStringLiteral("Photo %1.%2").arg(position + 1).arg(photoExtension(item->contentTypes()));
            // If "Photo 1.jpg" is left from an earlier import, the new one becomes "Photo 1
            // 2.jpg".
            const QString target = uniqueDocumentURL(run->documents, wanted);
            if (auto written = ThemeFiles::write(target, *data)) {
                run->done({run->draft, errorFeedback(written->description())});
                return;
            }
            run->names.append(QFileInfo(target).fileName());
            ++run->imported;
        }
        self->importNextPhoto(run);
    });
}

// MARK: Thumbnail

void ThemeEditorController::captureThumbnail(const ThemeDraft& draft, std::function<void(ThemeFeedback)> done) {
    // Tested before the save, so a refused request writes nothing. A missing editor sheet is
    // refused with the same text as a second capture.
    if (!sheetWindow_ || thumbnailWindow_) {
        done(errorFeedback(QStringLiteral("The thumbnail preview is already open.")));
        return;
    }
    const auto saved = saveDraft(draft, false, false);
    if (const auto* feedback = std::get_if<ThemeFeedback>(&saved)) {
        done(*feedback);
        return;
    }
    const QString name = std::get<QString>(saved);
    if (!services_.renderers) {
        done(errorFeedback(QStringLiteral("Unable to capture the thumbnail.")));
        return;
    }
    const QString destination = packageURL(name) + QLatin1Char('/') + ThemeFiles::thumbnailFileName;
    std::weak_ptr<ThemeEditorController> weak = weak_from_this();
    // Takes down the capture window, has the library reloaded after a success, and then answers.
    // The window pointer is cleared before `done` runs, so that a new capture can be started from
    // there. `done` is called even if the controller is gone, so the form is not left waiting.
    auto completion = [weak, done](ThemeFeedbackKind kind, const QString& message) {
        if (auto self = weak.lock()) {
            if (QDialog* window = self->thumbnailWindow_.data()) {
                self->thumbnailWindow_.clear();
                window->hide();
                window->deleteLater();
            }
            if (kind == ThemeFeedbackKind::success && self->services_.reloadLibrary) self->services_.reloadLibrary();
        }
        done({kind, message});
    };
    auto* window = new ThumbnailCaptureWindow(name, destination, services_.renderers, completion, sheetWindow_.data());
    thumbnailWindow_ = window;
    window->open();
}

// MARK: Callbacks

ThemeEditorCallbacks ThemeEditorController::makeCallbacks() {
    // The sheet keeps these callbacks, so they hold the controller weakly and take a strong hold
    // just for the length of a call. With the controller gone they answer with an error text, an
    // empty value or nothing at all.
    std::weak_ptr<ThemeEditorController> weak = weak_from_this();
    ThemeEditorCallbacks callbacks;
    callbacks.availableApps = [weak](const ThemeDraft& draft) {
        auto self = weak.lock();
        return self ? self->editorApplications(draft) : QList<ThemeEditorApp>();
    };
    // Copies the service itself instead of reaching through the controller, so it works without
    // one.
    callbacks.availableFontFamilies = [fonts = services_.fontFamilies] { return fonts ? fonts() : QStringList(); };
    callbacks.preferredApp = [weak](const ThemeDraft& draft) -> std::optional<ThemeEditorApp> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        const auto url = self->preferredEditorApp(draft);
        if (!url) return std::nullopt;
        // preferredEditorApp yields just an address, and the list is searched again for the full
        // entry with its icon.
        for (const auto& app : self->editorApplications(draft))
            if (app.url == *url) return app;
        return std::nullopt;
    };
    callbacks.imageURL = [weak](const ThemeDraft& draft, const QString& imageName) -> std::optional<QString> {
        auto self = weak.lock();
        // Image names come from the theme's info file and might lead out of the Documents folder,
        // so they are checked before a path is built from them.
        if (!self || !ThemePaths::isValidRelativePath(imageName)) return std::nullopt;
        const QString path = self->documentsFolder(self->currentName(draft)) + QLatin1Char('/') + imageName;
        if (!QFileInfo(path).isFile()) return std::nullopt;
        return path;
    };
    callbacks.addImagesAction = [weak](const ThemeDraft& draft) -> ThemeDraftMutation {
        auto self = weak.lock();
        if (!self) return {draft, errorFeedback(QStringLiteral("Unable to import images."))};
        // `self` is a strong hold, so the controller stays alive while the file dialog is open and
        // the import can follow. A missing picker is treated like a canceled dialog.
        const auto files = self->services_.pickImageFiles ? self->services_.pickImageFiles(self->sheetWindow_.data())
                                                         : std::nullopt;
        if (!files || files->isEmpty()) return {draft, infoFeedback(QStringLiteral("Image import canceled."))};
        return self->importImageFiles(draft, *files);
    };
    callbacks.addPhotoItemsAction = [weak](const ThemeDraft& draft, QList<std::shared_ptr<ThemePhotoItem>> items,
                                           std::function<void(ThemeDraftMutation)> done) {
        auto self = weak.lock();
        if (!self) {
            done({draft, errorFeedback(QStringLiteral("Unable to import photos."))});
            return;
        }
        self->importPhotoItems(draft, std::move(items), std::move(done));
    };
    callbacks.pickPhotos = [weak](QWidget* parent) {
        auto self = weak.lock();
        return self && self->services_.pickPhotos ? self->services_.pickPhotos(parent)
                                                  : QList<std::shared_ptr<ThemePhotoItem>>();
    };
    callbacks.thumbnailURL = [weak](const ThemeDraft& draft) -> std::optional<QString> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        const QString name = self->currentName(draft);
        if (!self->isValidThemeName(name)) return std::nullopt;
        // Given whether or not a thumbnail has been captured yet, so the receiver has to cope with
        // a file that is not there.
        return self->packageURL(name) + QLatin1Char('/') + ThemeFiles::thumbnailFileName;
    };
    callbacks.captureThumbnailAction = [weak](const ThemeDraft& draft, std::function<void(ThemeFeedback)> done) {
        auto self = weak.lock();
        if (!self) {
            done(errorFeedback(QStringLiteral("Unable to capture the thumbnail.")));
            return;
        }
        self->captureThumbnail(draft, std::move(done));
    };
    callbacks.previewAction = [weak](const ThemeDraft& draft) {
        auto self = weak.lock();
        return self ? self->preview(draft) : errorFeedback(QStringLiteral("Unable to preview the theme."));
    };
    callbacks.saveAction = [weak](const ThemeDraft& draft) {
        auto self = weak.lock();
        if (!self) return errorFeedback(QStringLiteral("Unable to save the theme."));
        // The one caller that advances the version and touches the date. If the save fails, the
        // sheet stays open with the feedback, and finishEditing is not reached.
        const auto saved = self->saveDraft(draft, true, true);
        if (const auto* feedback = std::get_if<ThemeFeedback>(&saved)) return *feedback;
        self->finishEditing(std::get<QString>(saved), true);
        return successFeedback(QStringLiteral("Saved."));
    };
    callbacks.cancelAction = [weak](const ThemeDraft& draft) {
        if (auto self = weak.lock()) self->cancel(draft);
    };
    callbacks.revealDocumentsAction = [weak](const ThemeDraft& draft) {
        auto self = weak.lock();
        return self ? self->revealDocuments(draft) : errorFeedback(QStringLiteral("Unable to reveal the Documents folder."));
    };
    callbacks.openDefaultEditorAction = [weak](const ThemeDraft& draft) {
        auto self = weak.lock();
        return self ? self->openDefaultEditor(draft) : errorFeedback(QStringLiteral("Unable to open the document."));
    };
    callbacks.openEditorAction = [weak](const ThemeDraft& draft, const QUrl& application) {
        auto self = weak.lock();
        if (!self) return errorFeedback(QStringLiteral("Unable to open the document with that editor."));
        // Saves the draft and makes the page first, so the chosen program is given a file that
        // exists.
        const auto document = self->localDocumentURL(draft);
        if (const auto* feedback = std::get_if<ThemeFeedback>(&document)) return *feedback;
        return self->openDocumentWithApp(std::get<QString>(document), application, true);
    };
    callbacks.contributeAction = [weak](const ThemeDraft& draft) {
        auto self = weak.lock();
        return self ? self->contribute(draft) : errorFeedback(QStringLiteral("Unable to prepare the contribution."));
    };
    callbacks.contributionSummary = [weak](const ThemeDraft& draft) {
        auto self = weak.lock();
        return self ? self->contributionSummary(draft) : QString();
    };
    callbacks.revealFileAction = [weak](const QString& path) {
        if (auto self = weak.lock()) self->services_.desktop->reveal(path);
    };
    return callbacks;
}

}  // namespace lumivex
