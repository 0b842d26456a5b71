#pragma once

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/MakerSite.h"
#include "platform/NotificationCenter.h"
#include "platform/Observation.h"
#include "platform/UserDefaults.h"
#include "themes/ThemeContentController.h"
#include "themes/ThemeDraft.h"
#include "themes/editor/ThemeEditorDesktop.h"
#include "themes/editor/ThemePhotoItem.h"
#include "themes/page/ThemeEditorService.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QDialog;
class QWidget;

namespace lumivex {

class ThemeEditorView;
struct PhotoImport;

// What the editor form is handed: one callback per thing it cannot do itself. Each holds the
// controller weakly and answers as an editor that is gone when it has gone.
struct ThemeEditorCallbacks {
    std::function<QList<ThemeEditorApp>(const ThemeDraft&)> availableApps;
    std::function<QStringList()> availableFontFamilies;
    std::function<std::optional<ThemeEditorApp>(const ThemeDraft&)> preferredApp;
    std::function<std::optional<QString>(const ThemeDraft&, const QString& imageName)> imageURL;
    std::function<ThemeDraftMutation(const ThemeDraft&)> addImagesAction;
    std::function<void(const ThemeDraft&, QList<std::shared_ptr<ThemePhotoItem>>, std::function<void(ThemeDraftMutation)>)>
        addPhotoItemsAction;
    std::function<std::optional<QString>(const ThemeDraft&)> thumbnailURL;
    std::function<void(const ThemeDraft&, std::function<void(ThemeFeedback)>)> captureThumbnailAction;
    std::function<ThemeFeedback(const ThemeDraft&)> previewAction;
    std::function<ThemeFeedback(const ThemeDraft&)> saveAction;
    std::function<void(const ThemeDraft&)> cancelAction;
    std::function<ThemeFeedback(const ThemeDraft&)> revealDocumentsAction;
    std::function<ThemeFeedback(const ThemeDraft&)> openDefaultEditorAction;
    std::function<ThemeFeedback(const ThemeDraft&, const QUrl& application)> openEditorAction;
    std::function<ThemeFeedback(const ThemeDraft&)> contributeAction;
    // What a contribution of the draft would send, in a sentence for the confirmation.
    std::function<QString(const ThemeDraft&)> contributionSummary;
    // Shows a file a status line tells of selected in the file manager.
    std::function<void(const QString& path)> revealFileAction;
    // Asks the user for photos ("Photos…"); an empty list when none were picked.
    std::function<QList<std::shared_ptr<ThemePhotoItem>>(QWidget* parent)> pickPhotos;
};

// The theme editor: makes, copies, checks and saves the user's own theme packages in the library
// folder, and shows the editor form as a sheet on the Themes page's window. Main thread only.
class ThemeEditorController final : public ThemeEditorService, public std::enable_shared_from_this<ThemeEditorController> {
public:
    static inline const QString lastOpenedAppKey = QStringLiteral("themeEditorLastOpenedAppURL");
    static inline const QString packageExtension = QStringLiteral(".lvtheme");
    static inline const QString errorDomain = QStringLiteral("ThemeEditor");

    struct Services {
        // The library folder: the group folder's "Themes".
        QString root;
        std::shared_ptr<Clock> clock;
        std::function<QUuid()> uuids = [] { return QUuid::createUuid(); };
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<NotificationCenter> center;
        std::function<bool()> isTestingMode;
        // Reloads the library's list without a catalog fetch (after a captured thumbnail).
        std::function<void()> reloadLibrary;
        std::function<void()> beep;
        std::shared_ptr<ThemeEditorDesktop> desktop;
        MakerSite site;
        // Our own folder for contribution archives (made 0700 when used).
        QString archiveFolder;
        std::function<QStringList()> fontFamilies;
        // Renders the theme in the capture window; none leaves the capture refused.
        ThemeContentControllerFactory renderers;
        // Asks for picture files to import; none when the user cancelled.
        std::function<std::optional<QStringList>(QWidget* parent)> pickImageFiles;
        // Asks for photos; an empty list when the user picked none.
        std::function<QList<std::shared_ptr<ThemePhotoItem>>(QWidget* parent)> pickPhotos;
        // Puts the new name of a renamed package in place of the old one in every break's themes.
        std::function<void(const QString& from, const QString& to)> renameThemeInBreaks;
        // Where the status line waits, after a preview has gone, before it goes back to its opening
        // line; without one it goes back at once.
        std::shared_ptr<MainQueue> queue;
    };

    // How long "Preview started." stays readable once the preview has gone from the screen.
    static constexpr double statusReadingSeconds = 4;

    explicit ThemeEditorController(Services services);
    ~ThemeEditorController() override;

    // ThemeEditorService
    std::optional<QString> createNewTheme() override;
    void presentEditorForThemeNamed(const QString& name, const QString& fallbackThemeName, QWidget* window) override;
    std::optional<QString> duplicateThemeNamed(const QString& name) override;
    void followPreview(const std::shared_ptr<Break>& preview) override;

    bool isThemeEditableWithThemeName(const std::optional<QString>& name) const;
    // Removes an editable theme's package; the reason when it did not.
    std::optional<QString> deleteThemeNamed(const QString& name);
    void revealThemeNamed(const QString& name);

    // Packages.
    QString packageURL(const QString& name) const;
    // Whether the name can be a package of the library: one plain folder entry of at most 255
    // bytes with the extension, resolved inside the library folder.
    bool isValidThemeName(const QString& name) const;
    std::optional<QString> writeThemeInfo(const ThemeInfo& info, const QString& name) const;
    QString uniqueThemeName(const QString& base) const;
    std::optional<QString> createPackage(const QString& name, const ThemeInfo& info) const;
    std::optional<ThemeDraft> makeDraft(const QString& name) const;

    // Checking and saving.
    std::variant<ThemeValidationResult, ThemeFeedback> validateDraft(const ThemeDraft& draft) const;
    std::variant<QString, ThemeFeedback> saveDraft(const ThemeDraft& draft, bool advanceVersion, bool touchModified);
    void finishEditing(const QString& selectedThemeName, bool reloadThemes);
    // The program quits with the editor open on a new theme never saved: its package goes (at
    // latest, the next opening of the library removes it).
    void discardNeverSavedTheme();

    // Documents.
    std::optional<QString> ensureDocumentsFolder(const QString& name) const;
    std::optional<QString> writeStarterDocument(const QString& name, const QString& rootDocument) const;
    static QString uniqueDocumentURL(const QString& folder, const QString& fileName);
    static QByteArray starterDocument();
    std::variant<QString, ThemeFeedback> localDocumentURL(const ThemeDraft& draft);
    QList<ThemeEditorApp> editorApplications(const ThemeDraft& draft) const;
    std::optional<QUrl> preferredEditorApp(const ThemeDraft& draft) const;
    ThemeFeedback openDocumentWithApp(const QString& document, const QUrl& application, bool remember);
    static QString applicationName(const QUrl& application);

    // Contributions: the files of the package `name` that a contribution of the draft sends,
    // relative to the package (what the theme uses, nothing else), and the same in a sentence.
    QStringList contributionFiles(const QString& name, const ThemeDraft& draft) const;
    QString contributionSummary(const ThemeDraft& draft) const;

    // Imports.
    ThemeDraftMutation importImageFiles(const ThemeDraft& draft, const QStringList& files);
    void importPhotoItems(const ThemeDraft& draft, QList<std::shared_ptr<ThemePhotoItem>> items,
                          std::function<void(ThemeDraftMutation)> done);

    // The form's callbacks, each holding this controller weakly.
    ThemeEditorCallbacks makeCallbacks();
    // Starts the capture window on the editor sheet; `done` gets its outcome once.
    void captureThumbnail(const ThemeDraft& draft, std::function<void(ThemeFeedback)> done);

    const QString& activeThemeName() const { return activeThemeName_; }
    const QString& fallbackThemeName() const { return fallbackThemeName_; }
    QDialog* sheetWindow() const { return sheetWindow_.data(); }
    QDialog* thumbnailWindow() const { return thumbnailWindow_.data(); }
    ThemeEditorView* editorView() const;

private:
    QString currentName(const ThemeDraft& draft) const;
    QString documentsFolder(const QString& name) const;
    QString today() const;
    QString newIdentifier() const;
    ThemeInfo newThemeInfo(const QString& name) const;
    static ThemeInfo fallbackInfo();
    void beep() const;
    void cancel(const ThemeDraft& draft);
    ThemeFeedback preview(const ThemeDraft& draft);
    ThemeFeedback contribute(const ThemeDraft& draft);
    ThemeFeedback revealDocuments(const ThemeDraft& draft);
    ThemeFeedback openDefaultEditor(const ThemeDraft& draft);
    void importNextPhoto(const std::shared_ptr<PhotoImport>& run);

    Services services_;
    QPointer<QDialog> sheetWindow_;
    QPointer<QDialog> thumbnailWindow_;
    QPointer<QWidget> parentWindow_;
    QString fallbackThemeName_ = QStringLiteral("Icon");
    QString activeThemeName_;
    // Counts the previews asked for and gone, so that a wait for the status line that a newer
    // preview overtook changes nothing.
    quint64 previewGeneration_ = 0;
    // The preview followed: its phase, and whether it has begun to run.
    void previewPhaseChanged(quint64 generation);
    void previewOver(quint64 generation);
    std::weak_ptr<Break> previewBreak_;
    ObservationRegistrar::Token previewObservation_;
    std::shared_ptr<bool> previewReleaseArmed_;
    bool previewLive_ = false;
};

}  // namespace lumivex
