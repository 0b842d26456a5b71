#pragma once

#include "platform/BundleInfo.h"
#include "themes/editor/ThemeEditorController.h"

#include <memory>

namespace lumivex {

// The program's one theme editor, made at its first use: the library folder of the group folder,
// the desktop's file dialogs, mail composer and file manager, and the web module for captures.
// `themesFolder` is the library folder; the other services are the settings window's.
std::shared_ptr<ThemeEditorController> sharedThemeEditor(const QString& themesFolder, std::shared_ptr<Clock> clock,
                                                         std::shared_ptr<UserDefaults> defaults,
                                                         std::shared_ptr<NotificationCenter> center, const BundleInfo& bundle);

// The file dialogs of the editor: picture files to add, and photos. Both open where the last
// pictures came from, else in the Pictures folder, else in the home folder.
std::optional<QStringList> pickThemeImageFiles(QWidget* parent);
QList<std::shared_ptr<ThemePhotoItem>> pickThemePhotos(QWidget* parent);
// Where they open: the first of `last` and `pictures` that is a folder, else `home`.
QString pictureDialogFolder(const QString& last, const QString& pictures, const QString& home);

}  // namespace lumivex
