#pragma once

#include "activity/ActivityDay.h"
#include "activity/ActivityDayWriter.h"
#include "activity/ActivityEntry.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace lumivex {

class Clock;
class MainQueue;
class NotificationCenter;

enum class ActivityRecorderError {
    noFolderURL,    // no activity folder yet
    invalidDate,    // the calendar gives no year, month or day for the date
    noActivity,     // the day has no file
    invalidJSON,    // the file holds JSON, but not a day object
    isPlaceholder,  // a day whose file was never read cannot be written
    fileError,      // the file could not be read, or is not JSON (the message says which)
    newerFormat,    // the file was written by a newer version
};

struct ActivityRecorderFailure {
    ActivityRecorderError code;
    QString message;
};

// Where a day's file lies: "<folder>/<year>/<MM>/<DD>.lvactivity".
struct ActivityDayLocation {
    QString monthFolder;
    QString file;
};

// The activity log on disk and in memory: today's day, the earlier days found in the folder, and the
// entry open right now. Day files are read and written on the main queue's serial background queue;
// a day's JSON is taken on the main thread and handed over, and whatever is found is handed back to
// the main thread, so no state of the recorder is touched off it. Main thread only.
class ActivityRecorder : public std::enable_shared_from_this<ActivityRecorder> {
public:
    static inline const QString fileExtension = QStringLiteral("lvactivity");

    using LoadCompletion = std::function<void(const std::optional<ActivityRecorderFailure>&)>;

    ActivityRecorder(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue,
                     std::shared_ptr<NotificationCenter> center);

    // The program's recorder; made on first use over the system's services unless one was set.
    static std::shared_ptr<ActivityRecorder> shared();
    static void setShared(std::shared_ptr<ActivityRecorder> recorder);

    const std::optional<QString>& activityFolderURL() const { return folder_; }
    void setActivityFolderURL(std::optional<QString> folder) { folder_ = std::move(folder); }

    // The days before today, earliest first. The first read starts the listing of the folder in the
    // background and answers what is known so far; "ActivityLoadedNotification" says when it is done.
    const std::vector<ActivityDayPtr>& previousActivityDays();
    const ActivityDayPtr& todayActivityDay() const { return today_; }
    // The entry open right now: in no day until the next one starts.
    const ActivityEntryPtr& currentActivity() const { return current_; }
    void setCurrentActivity(ActivityEntryPtr entry);
    // How long the open entry lasts when that is known before the next one begins (a break lasts what
    // it was shown); none when it lasts until the next entry.
    const std::optional<double>& currentActivityDuration() const { return currentDuration_; }
    void setCurrentActivityDuration(double seconds) { currentDuration_ = seconds; }
    // A background save has been started and has not finished.
    bool isSaving() const { return savesInFlight_ > 0; }

    std::variant<ActivityDayLocation, ActivityRecorderError> dayFileURL(Date date) const;
    // The file of a local date.
    std::variant<ActivityDayLocation, ActivityRecorderError> dayFileURL(QDate day) const;

    // Reads the day's file in the background and fills the day on the main thread, then calls the
    // completion there. Entries recorded today before its file was read follow the file's entries.
    // A today file that cannot be used is kept aside before today is first written.
    void loadDay(const ActivityDayPtr& day, LoadCompletion completion = {});

    // After an entry was appended to today: starts a new day at the change of date and writes the
    // day when a save is due (in the background, or before returning when `synchronously`).
    void appendActivity(bool synchronously);

    // Appends a closed entry to the day it began on: today's (true), or a day already left (false;
    // a break ended after midnight, the clock set back across it), which is then written, a break
    // before returning. Entries never go into a day other than their own.
    bool appendClosedActivity(const ActivityEntryPtr& entry);

    // A break began or ended: what the user did is on disk at once, not at the next periodic save,
    // so a program killed later loses none of it. Writes today before returning, whatever was saved
    // before; the change of date goes first.
    void saveTodayNow();

    // Writes one day's file, in the background or before returning. Today's holds the break still
    // open as far as it has come.
    void saveDay(const ActivityDayPtr& day, bool synchronously);

    // Deletes the whole log: the folder, the earlier days, today's entries.
    void clearAll();

private:
    struct DayRead;
    static DayRead readDayFile(const QString& path);
    static std::vector<Date> listDayDates(const QString& folder, ActivityDayWriter& writer);

    void applyRead(const ActivityDayPtr& day, const QString& path, const DayRead& read, double startUptime,
                   std::optional<quint64> todayLoad, const LoadCompletion& completion);
    // Today's file is still being read: read it now, on this thread, so nothing recorded is lost.
    void finishTodayLoadNow();
    // Today becomes the day of now's date, its file read before anything of it is written.
    void beginToday();
    void startListing();
    void addListedDays(const std::vector<Date>& dates);
    void addPreviousDay(const ActivityDayPtr& day);

    const std::shared_ptr<Clock> clock_;
    const std::shared_ptr<MainQueue> queue_;
    const std::shared_ptr<NotificationCenter> center_;
    const std::shared_ptr<ActivityDayWriter> writer_ = std::make_shared<ActivityDayWriter>();

    std::optional<QString> folder_;
    std::vector<ActivityDayPtr> previous_;
    bool listingStarted_ = false;
    quint64 listingSerial_ = 0;
    ActivityDayPtr today_;
    ActivityEntryPtr current_;
    std::optional<double> currentDuration_;
    // The local date the open entry began on, in the zone of then: the day it goes into.
    QDate currentDay_;
    int savesInFlight_ = 0;
    // The today whose file is being read at launch, and which read that is.
    ActivityDayPtr todayLoading_;
    quint64 todayLoadSerial_ = 0;
};

}  // namespace lumivex
