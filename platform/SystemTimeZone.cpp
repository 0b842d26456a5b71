#include "platform/SystemTimeZone.h"

#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QThread>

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
    state_->file = std::move(file);
    state_->reader = std::move(reader);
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

QTimeZone SystemTimeZone::current() {
    static const SystemTimeZone program;
    return program.zone();
}

}  // namespace lumivex
