#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
    // The MIME types the application opens (its MimeType list).
    QStringList mimeTypes;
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
// The program and its arguments that the entry's Exec line gives for opening the files: quoting
// undone, %f/%u give the first file, %F/%U all of them, %i the icon, %c the name, %k the entry's
// path, %% a percent sign; the deprecated codes are dropped. None for an empty or broken line. The
// files stay single arguments whatever they hold, since nothing here goes through a shell.
std::optional<QStringList> execArguments(const DesktopEntry& entry, const QStringList& files);

}  // namespace DesktopEntries
}  // namespace lumivex
