#include "activity/ActivityRecorder.h"

#include "activity/ActivityCalendar.h"
#include "activity/ActivityEntries.h"
#include "activity/ActivityNotification.h"
#include "activity/ActivityStoreFiles.h"
#include "core/CalendarContext.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>

namespace lumivex {

struct ActivityRecorder::DayRead {
    std::optional<QJsonObject> object;
    std::optional<ActivityRecorderFailure> failure;
    // The file is there but cannot be used: it must not be written over.
    bool unusable = false;
};

namespace {

std::shared_ptr<ActivityRecorder>& sharedRecorder() {
    static std::shared_ptr<ActivityRecorder> recorder;
    return recorder;
}

QString errorName(ActivityRecorderError error) {
    switch (error) {
    case ActivityRecorderError::noFolderURL: return QStringLiteral("ActivityRecorderError.noFolderURL");
    case ActivityRecorderError::invalidDate: return QStringLiteral("ActivityRecorderError.invalidDate");
    case ActivityRecorderError::noActivity: return QStringLiteral("ActivityRecorderError.noActivity");
    case ActivityRecorderError::invalidJSON: return QStringLiteral("ActivityRecorderError.invalidJSON");
    case ActivityRecorderError::isPlaceholder: return QStringLiteral("ActivityRecorderError.isPlaceholder");
    case ActivityRecorderError::fileError: return QStringLiteral("ActivityRecorderError.fileError");
    case ActivityRecorderError::newerFormat: return QStringLiteral("ActivityRecorderError.newerFormat");
    }
    return {};
}

// A folder or file name that is a plain decimal number within the bounds.
std::optional<int> numberIn(const QString& name, int lowest, int highest) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!digits.match(name).hasMatch()) return std::nullopt;
    const int value = name.toInt();
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

// "2025-03-05 11:00:00 +0000"
QString logDescription(Date date) {
    return date.toQDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss '+0000'"));
}

}  // namespace

ActivityRecorder::ActivityRecorder(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue,
                                   std::shared_ptr<NotificationCenter> center)
    : clock_(std::move(clock)),
      queue_(std::move(queue)),
      center_(std::move(center)),
      today_(ActivityDay::today(clock_->now())),
      current_(std::make_shared<SchedulerActivity>(SchedulerActivityKind::launch, clock_->now())),
      currentDay_(today_->day()) {}

std::shared_ptr<ActivityRecorder> ActivityRecorder::shared() {
    auto& recorder = sharedRecorder();
    if (!recorder)
        recorder = std::make_shared<ActivityRecorder>(Clock::system(), MainQueue::system(),
                                                      NotificationCenter::defaultCenter());
    return recorder;
}

void ActivityRecorder::setShared(std::shared_ptr<ActivityRecorder> recorder) { sharedRecorder() = std::move(recorder); }

std::variant<ActivityDayLocation, ActivityRecorderError> ActivityRecorder::dayFileURL(Date date) const {
    return dayFileURL(CalendarContext::current().day(date));
}

std::variant<ActivityDayLocation, ActivityRecorderError> ActivityRecorder::dayFileURL(QDate day) const {
    if (!folder_) return ActivityRecorderError::noFolderURL;
    if (!day.isValid()) return ActivityRecorderError::invalidDate;
    const QString monthFolder = QStringLiteral("%1/%2/%3")
                                    .arg(QDir::cleanPath(*folder_))
                                    .arg(day.year())
                                    .arg(day.month(), 2, 10, QLatin1Char('0'));
    const QString file =
        QStringLiteral("%1/%2.%3").arg(monthFolder).arg(day.day(), 2, 10, QLatin1Char('0')).arg(fileExtension);
    return ActivityDayLocation{monthFolder, file};
}

// ---- earlier days ----

const std::vector<ActivityDayPtr>& ActivityRecorder::previousActivityDays() {
    if (!listingStarted_) {
        listingStarted_ = true;
        startListing();
    }
    return previous_;
}

void ActivityRecorder::startListing() {
    if (!folder_) {
        log::line(QStringLiteral("Missing Activity folder URL"));
        return;
    }
    const QString folder = *folder_;
    const quint64 serial = listingSerial_;
    const std::weak_ptr<ActivityRecorder> weak = weak_from_this();
    const std::shared_ptr<MainQueue> queue = queue_;
    const std::shared_ptr<ActivityDayWriter> writer = writer_;
    // Only dates cross over: the list itself is built and changed on the main thread alone.
    queue_->background().async([folder, serial, weak, queue, writer] {
        std::vector<Date> dates = listDayDates(folder, *writer);
        queue->async([dates = std::move(dates), serial, weak] {
            const auto self = weak.lock();
            if (!self || serial != self->listingSerial_) return;
            self->addListedDays(dates);
            self->center_->post(ActivityNotification::loaded());
        });
    });
}

std::vector<Date> ActivityRecorder::listDayDates(const QString& folder, ActivityDayWriter& writer) {
    // Only the layout the recorder writes counts: <year>/<month>/<day>.<extension>, all numeric;
    // anything else in the folder (files kept aside, stray files) is no day.
    std::vector<Date> dates;
    const CalendarContext context = CalendarContext::current();
    const QDir root(folder);
    for (const QString& yearName : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto year = numberIn(yearName, 1, 9999);
        if (!year) continue;
        const QDir yearDir(root.filePath(yearName));
        for (const QString& monthName : yearDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const auto month = numberIn(monthName, 1, 12);
            if (!month) continue;
            const QDir monthDir(yearDir.filePath(monthName));
            // Listing is the store's opening: what killed saves of day files left goes first, and
            // never a save of this program still being written (see ActivityDayWriter).
            writer.openMonthFolder(monthDir.path(), QLatin1Char('.') + fileExtension);
            for (const QFileInfo& file : monthDir.entryInfoList(QDir::Files)) {
                const auto dayNumber = numberIn(file.completeBaseName(), 1, 31);
                if (!dayNumber) continue;
                const QDate day(*year, *month, *dayNumber);
                if (!day.isValid()) continue;
                if (const auto noon = context.date(day, QTime(12, 0))) dates.push_back(*noon);
            }
        }
    }
    return dates;
}

void ActivityRecorder::addListedDays(const std::vector<Date>& dates) {
    const CalendarContext calendar = CalendarContext::current();
    const QDate today = calendar.day(clock_->now());
    for (const Date date : dates) {
        const QDate day = calendar.day(date);
        if (day == today || day == today_->day()) continue;
        const bool known = std::any_of(previous_.begin(), previous_.end(),
                                       [day](const ActivityDayPtr& other) { return other->day() == day; });
        if (!known) previous_.push_back(ActivityDay::unloaded(date));
    }
    std::stable_sort(previous_.begin(), previous_.end(),
                     [](const ActivityDayPtr& a, const ActivityDayPtr& b) { return a->day() < b->day(); });
}

void ActivityRecorder::addPreviousDay(const ActivityDayPtr& day) {
    previousActivityDays();
    // The listing may have found the same day already, or another zone's stretch of its date left
    // a day of the same file: the day in hand is the one with the entries (it read the file).
    previous_.erase(std::remove_if(previous_.begin(), previous_.end(),
                                   [&](const ActivityDayPtr& known) { return known->day() == day->day(); }),
                    previous_.end());
    previous_.push_back(day);
    std::stable_sort(previous_.begin(), previous_.end(),
                     [](const ActivityDayPtr& a, const ActivityDayPtr& b) { return a->day() < b->day(); });
}

// ---- reading ----

ActivityRecorder::DayRead ActivityRecorder::readDayFile(const QString& path) {
    DayRead result;
    const ActivityStoreFiles::ReadResult file = ActivityStoreFiles::read(path);
    if (!file.bytes) {
        if (file.missing) {
            result.failure = ActivityRecorderFailure{ActivityRecorderError::noActivity, errorName(ActivityRecorderError::noActivity)};
        } else {
            result.failure = ActivityRecorderFailure{ActivityRecorderError::fileError, file.error};
            result.unusable = true;
        }
        return result;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*file.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.failure = ActivityRecorderFailure{
            ActivityRecorderError::fileError,
            QStringLiteral("JSONError: %1: %2 at offset %3").arg(path, parseError.errorString()).arg(parseError.offset)};
        result.unusable = true;
        return result;
    }
    if (!document.isObject()) {
        result.failure = ActivityRecorderFailure{ActivityRecorderError::invalidJSON, errorName(ActivityRecorderError::invalidJSON)};
        result.unusable = true;
        return result;
    }
    const QJsonValue version = document.object().value(QStringLiteral("version"));
    if (version.isDouble() && version.toDouble() > 1) {
        result.failure = ActivityRecorderFailure{ActivityRecorderError::newerFormat, errorName(ActivityRecorderError::newerFormat)};
        result.unusable = true;
        return result;
    }
    result.object = document.object();
    return result;
}

void ActivityRecorder::loadDay(const ActivityDayPtr& day, LoadCompletion completion) {
    if (!day) return;
    const double startUptime = clock_->uptime();
    const auto location = dayFileURL(day->day());
    if (const auto* error = std::get_if<ActivityRecorderError>(&location)) {
        if (completion) completion(ActivityRecorderFailure{*error, errorName(*error)});
        return;
    }
    const QString path = std::get<ActivityDayLocation>(location).file;
    std::optional<quint64> todayLoad;
    if (day == today_) {
        todayLoading_ = day;
        todayLoad = ++todayLoadSerial_;
    }
    const std::weak_ptr<ActivityRecorder> weak = weak_from_this();
    const std::shared_ptr<MainQueue> queue = queue_;
    queue_->background().async([=] {
        DayRead read = readDayFile(path);
        queue->async([=, read = std::move(read)] {
            if (const auto self = weak.lock()) self->applyRead(day, path, read, startUptime, todayLoad, completion);
        });
    });
}

void ActivityRecorder::applyRead(const ActivityDayPtr& day, const QString& path, const DayRead& read,
                                 double startUptime, std::optional<quint64> todayLoad,
                                 const LoadCompletion& completion) {
    const bool stillLoadingToday = todayLoad && todayLoading_ == day && todayLoadSerial_ == *todayLoad;
    if (todayLoad && !stillLoadingToday) {
        // Read again in the meantime (at quitting, at the change of date) or cleared: this answer is stale.
        if (completion) completion(std::nullopt);
        return;
    }
    if (stillLoadingToday) todayLoading_.reset();

    if (read.failure) {
        if (read.unusable && (stillLoadingToday || day == today_)) {
            log::dump(read.failure->message);
            writer_->keepAsideBeforeWriting(path,
                                            read.failure->code == ActivityRecorderError::newerFormat
                                                ? QStringLiteral("newer")
                                                : QStringLiteral("unreadable"),
                                            read.failure->code == ActivityRecorderError::newerFormat
                                                ? QStringLiteral("was written by a newer version")
                                                : QStringLiteral("could not be read"),
                                            clock_->now());
        }
        if (completion) completion(read.failure);
        return;
    }

    const std::optional<ActivityEntryList> kept = day->activity();
    QStringList repairs;
    std::vector<bool> dated;
    day->setJSON(read.object, clock_->now(), &repairs, &dated);
    day->setShown(true);
    if (!repairs.isEmpty()) {
        const QString why = repairs.join(QStringLiteral("; "));
        log::line(QStringLiteral("Activity: %1 held %2").arg(path, why));
        writer_->backUpBeforeWriting(path, QStringLiteral("it held ") + why);
    }
    if (stillLoadingToday && kept && day->activity()) {
        // What was recorded before the file was read, or while the date was met before, joins what
        // the file held, each entry once.
        day->setActivity(ActivityDay::unionList(*day->activity(), *kept, ActivityDay::UnionOrder::heldFirst, dated));
        day->setChangeCount(day->changeCount() + 1);
    }
    // Routine on every opening of the Activity pane: for whoever follows the journal, not the terminal.
    log::debug(QStringLiteral("loading %1 took %2 seconds")
                  .arg(logDescription(day->date()))
                  .arg(clock_->uptime() - startUptime, 0, 'f', 6));
    if (completion) completion(std::nullopt);
}

void ActivityRecorder::finishTodayLoadNow() {
    if (!todayLoading_) return;
    const ActivityDayPtr day = todayLoading_;
    const auto location = dayFileURL(day->day());
    if (const auto* found = std::get_if<ActivityDayLocation>(&location))
        applyRead(day, found->file, readDayFile(found->file), clock_->uptime(), todayLoadSerial_, {});
    else todayLoading_.reset();
}

// ---- writing ----

void ActivityRecorder::appendActivity(bool synchronously) {
    const ActivityDayPtr day = today_;
    if (!day->activity() || day->activity()->empty()) return;

    if (todayLoading_ == day) {
        // Writing before the file was read would put the recorded entries over the file's. A periodic
        // save waits for the read; the last saves cannot, so they read the file here.
        if (!synchronously && day->date() == ActivityCalendar::noonOfDay(clock_->now())) return;
        finishTodayLoadNow();
    }

    day->setChangeCount(0);
    if (day->date() == ActivityCalendar::noonOfDay(clock_->now())) {
        // Periodic saves wait for a few entries; the save at quitting writes whatever there is.
        if (day->activity()->size() > 2 || synchronously) saveDay(day, synchronously);
        return;
    }
    // A new day: the finished one joins the earlier days and is written, however short it was.
    addPreviousDay(day);
    saveDay(day, synchronously);
    beginToday();
}

void ActivityRecorder::beginToday() {
    const Date now = clock_->now();
    const QDate date = CalendarContext::current().day(now);
    // A date met again in this run (the clock or the zone set back across midnight, a zone of the
    // same date): the days in hand of its file give what they hold, and the file is read again, as
    // another stretch of the date may have written entries there since.
    std::vector<ActivityDayPtr> known;
    for (auto it = previous_.begin(); it != previous_.end();) {
        if ((*it)->day() != date) {
            ++it;
            continue;
        }
        if ((*it)->activity()) known.push_back(*it);
        it = previous_.erase(it);
    }
    today_ = ActivityDay::today(now);
    ActivityEntryList entries;
    for (const ActivityDayPtr& day : known) entries = ActivityDay::unionList(entries, *day->activity());
    today_->setActivity(std::move(entries));
    // What is recorded meanwhile joins the file's entries. The read queues behind the save of the
    // day just left, which may be this very date's.
    loadDay(today_);
}

void ActivityRecorder::setCurrentActivity(ActivityEntryPtr entry) {
    current_ = std::move(entry);
    currentDuration_.reset();
    currentDay_ = current_ ? CalendarContext::current().day(current_->dateRange().start) : QDate();
}

bool ActivityRecorder::appendClosedActivity(const ActivityEntryPtr& entry) {
    // The date it began on, in the zone of then.
    const QDate date = entry == current_ && currentDay_.isValid() ? currentDay_
                                                                   : CalendarContext::current().day(entry->dateRange().start);
    if (today_->day() == date) {
        today_->appendActivity(entry);
        return true;
    }
    // An empty today of a date gone by is left behind unwritten, as at any change of date.
    if (today_->activity() && today_->activity()->empty() && today_->date() != ActivityCalendar::noonOfDay(clock_->now())) {
        beginToday();
        if (today_->day() == date) {
            today_->appendActivity(entry);
            return true;
        }
    }
    // Begun on a date already left (a break ended after midnight; the clock set back across it):
    // into that date's day, and written, a break at once.
    const bool now = entry->type() == ActivityType::break_;
    previousActivityDays();
    const auto known = std::find_if(previous_.begin(), previous_.end(),
                                    [&](const ActivityDayPtr& day) { return day->activity() && day->day() == date; });
    if (known != previous_.end()) {
        (*known)->appendActivity(entry);
        saveDay(*known, now);
        return false;
    }
    // A date not in hand: the entry alone is written into its file, which keeps what it held; the
    // day is listed unread, so it is read whole when opened.
    const ActivityDayPtr day = ActivityDay::today(entry->dateRange().start);
    if (day->day() != date) return false;  // a date this zone has no noon of
    day->appendActivity(entry);
    saveDay(day, now);
    const bool listed = std::any_of(previous_.begin(), previous_.end(),
                                    [&](const ActivityDayPtr& other) { return other->day() == date; });
    if (!listed && folder_ && listingStarted_) {
        previous_.push_back(ActivityDay::unloaded(day->date()));
        std::stable_sort(previous_.begin(), previous_.end(),
                         [](const ActivityDayPtr& a, const ActivityDayPtr& b) { return a->day() < b->day(); });
    }
    return false;
}

void ActivityRecorder::saveTodayNow() {
    const Date noon = ActivityCalendar::noonOfDay(clock_->now());
    if (today_->date() != noon) {
        appendActivity(false);
        // An empty day is not kept: today begins all the same.
        if (today_->date() != noon) beginToday();
    }
    const ActivityDayPtr day = today_;
    if (!day->activity()) return;
    // Written before the file was read, the file's entries would be lost: read it now.
    if (todayLoading_ == day) finishTodayLoadNow();
    day->setChangeCount(0);
    // Before returning: the break is on disk before anything recorded after it (its run state,
    // the statistics), a few milliseconds a break.
    saveDay(day, true);
}

void ActivityRecorder::saveDay(const ActivityDayPtr& day, bool synchronously) {
    const auto location = dayFileURL(day->day());
    if (const auto* error = std::get_if<ActivityRecorderError>(&location)) {
        log::dump(errorName(*error));
        return;
    }
    std::optional<QJsonObject> json = day->json();
    if (!json) {
        log::dump(errorName(ActivityRecorderError::isPlaceholder));
        return;
    }
    // Only into the day the break began on: never a copy of it in another day's file.
    if (current_ && current_->type() == ActivityType::break_ && currentDay_ == day->day() &&
        (!day->activity() || std::find(day->activity()->begin(), day->activity()->end(), current_) == day->activity()->end())) {
        // A break in progress is in the file up to now: a program killed during it keeps the break.
        // It is closed into the day when the next entry begins, lasting what it was shown once that
        // is known, else until then.
        const ActivityEntryPtr open = current_->clone();
        const Date start = open->dateRange().start;
        open->setDateRange({start, currentDuration_.value_or(std::max(0.0, clock_->now().timeIntervalSince(start)))});
        QJsonArray entries = json->value(QStringLiteral("activity")).toArray();
        entries.append(open->json());
        json->insert(QStringLiteral("activity"), entries);
    }
    const QString path = std::get<ActivityDayLocation>(location).file;
    // The snapshot and its place in line are taken here, on the main thread.
    const quint64 ticket = writer_->takeTicket();
    const Date now = clock_->now();
    if (synchronously) {
        writer_->write(ticket, path, *json, now);
        return;
    }
    ++savesInFlight_;
    const std::weak_ptr<ActivityRecorder> weak = weak_from_this();
    const std::shared_ptr<MainQueue> queue = queue_;
    const std::shared_ptr<ActivityDayWriter> writer = writer_;
    queue_->background().async([=, json = *json] {
        writer->write(ticket, path, json, now);
        queue->async([weak] {
            if (const auto self = weak.lock()) --self->savesInFlight_;
        });
    });
}

void ActivityRecorder::clearAll() {
    if (folder_) writer_->removeFolder(*folder_);
    today_ = ActivityDay::today(clock_->now());
    todayLoading_.reset();
    ++todayLoadSerial_;
    // A listing still running would bring back days that are gone.
    ++listingSerial_;
    previousActivityDays();
    previous_.clear();
}

}  // namespace lumivex
