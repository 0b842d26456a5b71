#pragma once

#include "platform/Date.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <mutex>

namespace lumivex {

// Writes day files for the recorder, from the background queue or, at quitting, from the main
// thread. Every write carries a ticket taken on the main thread when its snapshot was taken; a
// write whose file already holds a later snapshot is dropped, and writes never overlap, so the
// last snapshot always lands last. Safe from any thread.
class ActivityDayWriter {
public:
    quint64 takeTicket();

    // The file at `path` could not be used: before anything is written over it, it is renamed
    // aside with `label` and a time stamp of `at`. When that fails nothing is written there.
    void keepAsideBeforeWriting(const QString& path, const QString& label, const QString& why, Date at);

    // The file at `path` was read otherwise than it is stored (`why`): before it is first written
    // over, a copy is kept beside it as a backup. When that fails nothing is written there.
    void backUpBeforeWriting(const QString& path, const QString& why);

    // Writes the day object to `path`, pretty-printed, atomically; failures go to the log. Entries
    // the file holds that the object does not are kept (another stretch of the same date wrote
    // them); a file there that cannot be read is first kept aside, time-stamped `at`.
    void write(quint64 ticket, const QString& path, const QJsonObject& json, Date at);

    // Removes the folder with everything in it; writes whose tickets were taken before are dropped.
    void removeFolder(const QString& folder);

    // Opens a month folder as a store: removes what killed saves left there. Never while a write
    // is under way, whose temporary file would look the same.
    void openMonthFolder(const QString& folder, const QString& suffix);

    // The one lock of writes and clean-ups; it says how many wait for it.
    class Lock {
    public:
        void lock();
        void unlock() { mutex_.unlock(); }
        bool try_lock() { return mutex_.try_lock(); }
        int waiting() const { return waiting_.load(); }

    private:
        std::mutex mutex_;
        std::atomic<int> waiting_{0};
    };
    // Holds the lock as a write under way does, for as long as the answer lives (tests see what
    // must wait for a write).
    std::unique_lock<Lock> hold() { return std::unique_lock<Lock>(mutex_); }
    // How many writes or clean-ups wait for the lock now.
    int waitingForLock() const { return mutex_.waiting(); }

private:
    struct Aside {
        QString label;
        QString why;
        Date at;
    };

    Lock mutex_;
    quint64 nextTicket_ = 1;
    quint64 firstValidTicket_ = 0;
    QHash<QString, quint64> writtenTickets_;
    QHash<QString, Aside> asides_;
    QHash<QString, QString> backups_;
    QSet<QString> protectedPaths_;
};

}  // namespace lumivex
