#include "platform/SystemTimeZone.h"

#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace lumivex {

struct SystemTimeZone::State {
    QString file;
    QString folder;
    Reader reader;
    mutable std::mutex mutex;
    std::optional<QTimeZone> zone;
    QByteArray variable;
    QPointer<QFileSystemWatcher> watcher;
    bool watchPosted = false;

    // With the mutex held. Whether the watch is in place; when it is not and cannot be made on this
    // thread, it is asked for on the application's thread.
    bool watching(const std::shared_ptr<State>& self) {
        if (watcher) return true;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return false;
        if (QThread::currentThread() != app->thread()) {
            if (!std::exchange(watchPosted, true)) {
                HandOver::to(std::weak_ptr<const void>(self)).post([weak = std::weak_ptr<State>(self)] {
                    if (const auto state = weak.lock()) {
                        const std::scoped_lock lock(state->mutex);
                        state->watchPosted = false;
                        state->watching(state);
                    }
                });
            }
            return false;
        }
        // The watch comes first, so a change made while the zone is read is not missed. It dies
        // with the application; the cache is then no longer trusted.
        watcher = new QFileSystemWatcher(app);
        watcher->addPath(folder);
        watchFile();
        zone.reset();
        const auto changed = [weak = std::weak_ptr<State>(self)] {
            if (const auto state = weak.lock()) state->changed();
        };
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, changed);
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher, changed);
        return true;
    }

    void changed() {
        const std::scoped_lock lock(mutex);
        zone.reset();
        if (!watcher) return;
        // A replaced file is a new one to watch, and a link may now point elsewhere.
        watcher->removePath(file);
        watchFile();
    }

    // A missing file (or a link to nowhere) cannot be watched; the folder's watch sees it come.
    void watchFile() {
        if (QFileInfo::exists(file)) watcher->addPath(file);
    }
};

SystemTimeZone::SystemTimeZone(QString file, Reader reader) : state_(std::make_shared<State>()) {
    state_->folder = QFileInfo(file).absolutePath();
    state_->reader = reader ? std::move(reader) : fileReader(file);
    state_->file = std::move(file);
}

namespace {

// The zone named by the path a link leads to, through links to links: the part after "/zoneinfo/".
std::optional<QTimeZone> zoneOfLink(const QString& file) {
    static const QLatin1String folder("/zoneinfo/");
    QString path = file;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink()) return std::nullopt;
        path = info.symLinkTarget();
        const qsizetype at = path.lastIndexOf(folder);
        if (at < 0) continue;
        const QByteArray name = path.mid(at + folder.size()).toUtf8();
        if (QTimeZone::isTimeZoneIdAvailable(name)) return QTimeZone(name);
    }
    return std::nullopt;
}

// The zone whose file in `zoneinfo` holds the same bytes as `file`: a name of the form Area/City
// before an old alias, the first in order when several are the same.
std::optional<QTimeZone> zoneOfContent(const QString& file, const QString& zoneinfo) {
    QFile zone(file);
    if (!zone.open(QIODevice::ReadOnly)) return std::nullopt;
    // Zone files are a few kilobytes; anything much larger is not one.
    const QByteArray bytes = zone.read(1 << 20);
    if (bytes.isEmpty() || !bytes.startsWith("TZif")) return std::nullopt;
    QStringList names;
    QDirIterator it(zoneinfo, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.size() != bytes.size()) continue;
        const QString name = QDir(zoneinfo).relativeFilePath(info.filePath());
        // The same zones again, with and without leap seconds.
        if (name.startsWith(QLatin1String("posix/")) || name.startsWith(QLatin1String("right/"))) continue;
        QFile candidate(info.filePath());
        if (candidate.open(QIODevice::ReadOnly) && candidate.readAll() == bytes && QTimeZone::isTimeZoneIdAvailable(name.toUtf8()))
            names << name;
    }
    if (names.isEmpty()) return std::nullopt;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool aCity = a.contains(QLatin1Char('/')) && !a.startsWith(QLatin1String("Etc/"));
        const bool bCity = b.contains(QLatin1Char('/')) && !b.startsWith(QLatin1String("Etc/"));
        return aCity != bCity ? aCity : a < b;
    });
    return QTimeZone(names.constFirst().toUtf8());
}

}  // namespace

SystemTimeZone::Reader SystemTimeZone::fileReader(QString file, QString zoneinfo) {
    return [file = std::move(file), zoneinfo = std::move(zoneinfo)] {
        const QByteArray variable = qgetenv("TZ");
        if (!variable.isEmpty() && variable != ":/etc/localtime") return QTimeZone::systemTimeZone();
        if (const auto linked = zoneOfLink(file)) return *linked;
        if (const auto copied = zoneOfContent(file, zoneinfo)) return *copied;
        return QTimeZone::systemTimeZone();
    };
}

SystemTimeZone::~SystemTimeZone() {
    const std::scoped_lock lock(state_->mutex);
    delete state_->watcher.data();
}

QTimeZone SystemTimeZone::zone() const {
    QByteArray variable = qgetenv("TZ");
    const std::scoped_lock lock(state_->mutex);
    if (!state_->watching(state_)) return state_->reader();
    if (!state_->zone || variable != state_->variable) {
        state_->zone = state_->reader();
        state_->variable = std::move(variable);
    }
    return *state_->zone;
}

namespace {

std::atomic<const SystemTimeZone*> used{nullptr};

}  // namespace

QTimeZone SystemTimeZone::current() {
    if (const SystemTimeZone* zone = used.load()) return zone->zone();
    static const SystemTimeZone program;
    return program.zone();
}

SystemTimeZone::Use::Use(const SystemTimeZone& zone) : previous_(used.exchange(&zone)) {}

SystemTimeZone::Use::~Use() { used.store(previous_); }

}  // namespace lumivex
