#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lumivex {

// Application entries (.desktop files) of the freedesktop menu: what the desktop calls an
// application and which icon it shows. Entries are found in the "applications" folders of
// $XDG_DATA_HOME and $XDG_DATA_DIRS, earlier folders first; a user's entry hides a system one
// with the same file name.
class DesktopEntries {
public:
    struct Entry {
        QString filePath;  // the .desktop file
        QString name;      // "Name" (the unlocalised value)
        QString icon;      // "Icon": a theme icon name or an absolute path; may be empty
        QString exec;      // "Exec" as written
    };

    // The folders searched for entries, earlier ones first.
    static QStringList applicationFolders();

    // The entry whose Exec starts the given program: its first word names the same absolute path,
    // or, when the Exec word is a bare name, the same file name. Hidden and NoDisplay entries and
    // non-application entries count too (the program still is that application), "Hidden=true"
    // ones do not.
    static std::optional<Entry> entryForExecutable(const QString& executablePath);

    // One entry file read; none when it is not a desktop entry of type Application.
    static std::optional<Entry> read(const QString& filePath);

    // An icon's image file: an absolute path as it is, otherwise the largest bitmap of that name in
    // the hicolor theme of each data folder, then /usr/share/pixmaps. Empty when none exists.
    static QString iconPath(const QString& icon);
};

}  // namespace lumivex
