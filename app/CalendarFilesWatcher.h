#pragma once

#include "activity/CalendarManager.h"
#include "platform/Subscription.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace lumivex {

// Watches the calendar files and folders the user chose, so that a file changed, removed, made
// unreadable or put back on disk reaches every calendar break at once, as a restart would. Each
// path is watched along with the folder that holds it (or, while that is gone, the nearest folder
// above it): editors save by renaming a new file over the old one, and a removed file, or its
// removed folder, is seen again when it comes back. A burst of events (a save
// written in pieces) is read once, after it settles.
class CalendarFilesWatcher final : public QObject {
public:
    // `reopen` reads the chosen files again and hands the new calendars to the manager.
    CalendarFilesWatcher(std::shared_ptr<CalendarManager> manager, std::function<void()> reopen,
                         int settleMilliseconds = 300);

private:
    // What a change of the chosen files would alter: each file's identity, size, times and mode.
    QStringList signature() const;
    // Takes up the chosen paths and what they are now.
    void watch();
    // Watches each path and its nearest folder as they are now.
    void arm();
    void changed();
    void settled();

    std::shared_ptr<CalendarManager> manager_;
    std::function<void()> reopen_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QStringList paths_;
    QStringList signature_;
    // Counts the watches made, so a reopening that made one already is not followed by another.
    quint64 watches_ = 0;
    Subscription storeChanges_;
};

}  // namespace lumivex
