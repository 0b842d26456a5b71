#include "app/CalendarFilesWatcher.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace lumivex {

namespace {

QString statLine(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return path + QStringLiteral("\tmissing");
    return QStringLiteral("%1\t%2:%3\t%4\t%5.%6\t%7.%8\t%9")
        .arg(path)
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec)
        .arg(st.st_mode, 0, 8);
}

// The folder that holds `path`, or the nearest one above it that is there: a folder removed
// with the file in it is seen coming back from there.
QString nearestFolder(const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) return {};
        folder = up;
    }
    return folder;
}

}  // namespace

CalendarFilesWatcher::CalendarFilesWatcher(std::shared_ptr<CalendarManager> manager, std::function<void()> reopen,
                                           int settleMilliseconds)
    : manager_(std::move(manager)), reopen_(std::move(reopen)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, [this] { settled(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { changed(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changed(); });
    // Another choice of files (from a calendar menu) is watched instead.
    storeChanges_ = manager_->observeStoreChanges([this] { watch(); });
    watch();
}

QStringList CalendarFilesWatcher::signature() const {
    QStringList lines;
    for (const QString& path : paths_) {
        lines.append(statLine(path));
        if (QFileInfo(path).isDir())
            for (const QFileInfo& file : QDir(path).entryInfoList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name))
                lines.append(statLine(file.absoluteFilePath()));
    }
    return lines;
}

void CalendarFilesWatcher::watch() {
    ++watches_;
    paths_ = manager_->chosenCalendarFiles();
    arm();
    signature_ = signature();
}

void CalendarFilesWatcher::arm() {
    // A watch on a removed file is gone for good; every path is taken up again from the start.
    if (const QStringList old = watcher_.files() + watcher_.directories(); !old.isEmpty()) watcher_.removePaths(old);
    QStringList wanted;
    for (const QString& path : paths_) {
        const QFileInfo info(path);
        if (info.exists()) wanted.append(info.absoluteFilePath());
        // A folder's own watch does not see its files written in place.
        if (info.isDir())
            for (const QFileInfo& file : QDir(path).entryInfoList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name))
                wanted.append(file.absoluteFilePath());
        if (const QString folder = nearestFolder(path); !folder.isEmpty()) wanted.append(folder);
    }
    wanted.removeDuplicates();
    if (!wanted.isEmpty()) watcher_.addPaths(wanted);
}

void CalendarFilesWatcher::changed() { settle_.start(); }

void CalendarFilesWatcher::settled() {
    // The folders also change for files that are no calendar of ours; a folder made again on the
    // way to a chosen file is watched from now on, before the file comes (and a change from then
    // on differs from what was compared here).
    const QStringList seen = signature();
    if (seen == signature_) {
        arm();
        return;
    }
    log::line(QStringLiteral("Calendar files changed on disk; reading them again"));
    // The manager tells its observers: every calendar break searches its next event again. A new
    // store is watched by the observer above; the same one is watched again here.
    const quint64 before = watches_;
    reopen_();
    if (watches_ == before) watch();
}

}  // namespace lumivex
