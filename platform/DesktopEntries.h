#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lumivex {

// An application's desktop entry (a .desktop file of the XDG application folders).
struct DesktopEntry {
    // The file name without ".desktop", e.g. "org.videolan.vlc".
    QString id;
    QString path;
    QString name;
    QString exec;
    QString tryExec;
    QString icon;
    QString startupWMClass;
};

// The desktop entries of $XDG_DATA_HOME/applications and each $XDG_DATA_DIRS/applications (an
// earlier folder hides a later entry of the same id). Read afresh on each call.
namespace DesktopEntries {

std::optional<DesktopEntry> read(const QString& path);
QList<DesktopEntry> all();
std::optional<DesktopEntry> withId(const QString& id);
// The entry whose Exec (or TryExec) program resolves to the executable, else the one whose
// StartupWMClass is the executable's file name.
std::optional<DesktopEntry> forExecutable(const QString& executablePath);
// The absolute, link-resolved path of the program an Exec line starts; none when it is not found.
std::optional<QString> programPath(const QString& exec);
// An icon's image file: an absolute path as it is, otherwise the largest bitmap of that name in the
// hicolor theme of each data folder, then /usr/share/pixmaps. Empty when none exists.
QString iconPath(const QString& icon);

}  // namespace DesktopEntries
}  // namespace lumivex
