#include "themes/editor/SystemThemeEditor.h"

#include "core/ArrayHelpers.h"
#include "themes/ThemesManager.h"
#include "themes/content/ThemeContent.h"
#include "themes/content/ThemeFonts.h"
#include "themes/content/ThemePictures.h"
#include "themes/content/WebViewModule.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QStandardPaths>

namespace lumivex {
namespace {

QString imageFilter() {
    return QStringLiteral("Images (%1)").arg(ThemePictures::fileNamePatterns().join(QLatin1Char(' ')));
}

// The folder the last pictures were picked from, in either dialog, while the program runs.
QString lastPictureFolder;

std::optional<QStringList> runFileDialog(QWidget* parent, const QString& title) {
    // No photo library here: the Pictures folder stands in for it.
    const QString folder = pictureDialogFolder(lastPictureFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                               QDir::homePath());
    QFileDialog dialog(parent, title, folder, imageFilter());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) lastPictureFolder = QFileInfo(files.first()).absolutePath();
    return files;
}

}  // namespace

QString pictureDialogFolder(const QString& last, const QString& pictures, const QString& home) {
    // A folder that is not there would open the dialog in its parent with its name as the file's.
    for (const QString& folder : {last, pictures})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return home;
}

std::optional<QStringList> pickThemeImageFiles(QWidget* parent) { return runFileDialog(parent, QStringLiteral("Add Images")); }

QList<std::shared_ptr<ThemePhotoItem>> pickThemePhotos(QWidget* parent) {
    const auto files = runFileDialog(parent, QStringLiteral("Photos"));
    QList<std::shared_ptr<ThemePhotoItem>> items;
    if (files)
        for (const QString& file : *files) items.append(ThemePhotoItem::file(file));
    return items;
}

std::shared_ptr<ThemeEditorController> sharedThemeEditor(const QString& themesFolder, std::shared_ptr<Clock> clock,
                                                         std::shared_ptr<UserDefaults> defaults,
                                                         std::shared_ptr<NotificationCenter> center, const BundleInfo& bundle) {
    // One editor per settings window's notification centre (the program has one; tests make theirs).
    static std::shared_ptr<ThemeEditorController> editor;
    static const NotificationCenter* editorCenter = nullptr;
    if (editor && editorCenter == center.get()) return editor;
    // Without a group folder there is no library to write into.
    if (themesFolder.isEmpty()) return nullptr;
    ThemeEditorController::Services services;
    services.root = QDir::cleanPath(themesFolder);
    services.clock = std::move(clock);
    services.defaults = std::move(defaults);
    services.center = std::move(center);
    services.isTestingMode = [] {
        const auto manager = ThemesManager::shared();
        return manager && manager->isTestingMode();
    };
    services.reloadLibrary = [] {
        if (const auto manager = ThemesManager::shared()) manager->reloadWithForce(false);
    };
    services.beep = [] { QApplication::beep(); };
    services.desktop = ThemeEditorDesktop::system();
    services.archiveFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') +
                             bundle.bundleIdentifier() + QStringLiteral("/Contributions");
    services.fontFamilies = [] { return ThemeFonts::menuFamilies(zarvo_sortedArrayUsingFinderOrder(QFontDatabase::families())); };
    // The web module is loaded only when the capture window shows its first page.
    services.renderers = themeContentControllerFactory(themeContentEnvironment(WebViewModule::defaultPath()));
    services.pickImageFiles = pickThemeImageFiles;
    services.pickPhotos = pickThemePhotos;
    services.renameThemeInBreaks = [](const QString& from, const QString& to) {
        if (const auto manager = ThemesManager::shared()) manager->renameThemesInBreaks({{from, to}});
    };
    services.queue = MainQueue::system();
    editorCenter = services.center.get();
    editor = std::make_shared<ThemeEditorController>(std::move(services));
    // A quit (a signal's too) with the editor open on a new theme never saved leaves no such theme.
    std::weak_ptr<ThemeEditorController> weak = editor;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [weak] {
        if (const auto open = weak.lock()) open->discardNeverSavedTheme();
    });
    return editor;
}

}  // namespace lumivex
