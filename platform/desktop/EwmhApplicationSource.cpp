/*
 * Finds applications through process numbers: the front one from the active window's process
 * property, the running ones from the directories in /proc. Both ways end in application(), which
 * reads the executable's path and looks up a name for it. The executable path also serves as the
 * identifier, so processes of one program share it.
 */
#include "platform/desktop/EwmhApplicationSource.h"

#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace lumivex {

EwmhApplicationSource::EwmhApplicationSource(const QByteArray& displayName) : x_(displayName) {}

std::optional<RunningApplication> EwmhApplicationSource::application(qint64 processIdentifier) const {
    if (processIdentifier <= 0) return std::nullopt;
    // The link reads as empty when the process has ended or may not be inspected, which drops it
    // from both the front and the running applications.
    const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(processIdentifier)).symLinkTarget();
    if (executable.isEmpty()) return std::nullopt;
    RunningApplication app;
    app.processIdentifier = processIdentifier;
    app.executablePath = executable;
    app.localizedName = nameOf(executable).value_or(QString());
    app.bundleIdentifier = executable;
    app.bundlePath = executable;
    return app;
}

std::optional<QString> EwmhApplicationSource::nameOf(const QString& executable) const {
    // The first lookup fills both tables and later ones reuse them, so a desktop entry installed
    // afterwards is not seen by this object.
    if (!namesByProgram_) {
        namesByProgram_.emplace();
        for (const auto& entry : DesktopEntries::all()) {
            if (entry.name.isEmpty()) continue;
            // The first entry to claim a program keeps it, and within an entry exec comes before
            // tryExec.
            for (const QString& exec : {entry.exec, entry.tryExec})
                if (const auto program = DesktopEntries::programPath(exec); program && !namesByProgram_->contains(*program))
                    namesByProgram_->insert(*program, entry.name);
            if (!entry.startupWMClass.isEmpty() && !namesByClass_.contains(entry.startupWMClass))
                namesByClass_.insert(entry.startupWMClass, entry.name);
        }
    }
    if (const auto found = namesByProgram_->constFind(executable); found != namesByProgram_->constEnd()) return *found;
    // The file name stands in for the window class, with case counting: /usr/bin/foo is found
    // under the class "foo" but not under "Foo".
    if (const auto found = namesByClass_.constFind(QFileInfo(executable).fileName()); found != namesByClass_.constEnd())
        return *found;
    return std::nullopt;
}

std::optional<RunningApplication> EwmhApplicationSource::frontApplication() const {
    if (!x_.isConnected()) return std::nullopt;
    const auto active = x_.property32(x_.root(), "_NET_ACTIVE_WINDOW");
    // A window of 0 is how the window manager says that none is active.
    if (!active || active->isEmpty() || active->first() == 0) return std::nullopt;
    const auto pid = x_.property32(active->first(), "_NET_WM_PID");
    if (!pid || pid->isEmpty()) return std::nullopt;
    return application(pid->first());
}

QList<RunningApplication> EwmhApplicationSource::runningApplications() const {
    QList<RunningApplication> list;
    const uint user = ::getuid();
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = entry.fileName().toLongLong(&isNumber);
        // Process directories have purely numeric names; the rest of /proc is skipped, as are
        // other users' processes.
        if (!isNumber || entry.ownerId() != user) continue;
        if (auto app = application(pid)) list.append(*app);
    }
    return list;
}

}  // namespace lumivex
