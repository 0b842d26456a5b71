#include "activity/StatisticsManager.h"

#include "activity/ActivityCalendar.h"
#include "activity/ActivityStoreFiles.h"
#include "core/CalendarContext.h"
#include "core/DateHelpers.h"
#include "model/break/Break.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/StoreFolder.h"

#include <QDate>
#include <QDir>
#include <QTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace lumivex {

namespace {

std::shared_ptr<StatisticsManager>& sharedManager() {
    static std::shared_ptr<StatisticsManager> manager;
    return manager;
}

// A day's counters only grow, so of two records of one day the larger count is the later one.
StatsBreak larger(StatsBreak a, const StatsBreak& b) {
    a.started = std::max(a.started, b.started);
    a.postponed = std::max(a.postponed, b.postponed);
    a.skipped = std::max(a.skipped, b.skipped);
    a.done = std::max(a.done, b.done);
    a.duration = std::max(a.duration, b.duration);
    return a;
}

StatsBreak sum(StatsBreak a, const StatsBreak& b) {
    const auto add = [](qint64& total, qint64 value) {
        if (__builtin_add_overflow(total, value, &total)) total = std::numeric_limits<qint64>::max();
    };
    add(a.started, b.started);
    add(a.postponed, b.postponed);
    add(a.skipped, b.skipped);
    add(a.done, b.done);
    add(a.duration, b.duration);
    return a;
}

// The record of a local date. Records are told apart by the date they were made on, never by
// reading their noon in the zone this program runs in now: a zone 26 hours from another reads one
// noon as another date.
StatsDayPtr recordOfDay(const StatsDayList& days, QDate day) {
    const auto found = std::find_if(days.rbegin(), days.rend(), [&](const StatsDayPtr& known) { return known->day() == day; });
    return found == days.rend() ? nullptr : *found;
}

void keepInDateOrder(StatsDayList& days) {
    std::stable_sort(days.begin(), days.end(), [](const StatsDayPtr& a, const StatsDayPtr& b) { return a->day() < b->day(); });
}

// Whether every count of `a` is at least that of `b`.
bool holdsAllOf(const StatsBreak& a, const StatsBreak& b) {
    return a.started >= b.started && a.postponed >= b.postponed && a.skipped >= b.skipped && a.done >= b.done &&
           a.duration >= b.duration;
}

// Twin records of one date in a file, as older builds wrote them:
// - keyed by the same noon: the date met again in the same zone (the clock set back across
//   midnight), its counters begun again from 0, so each twin holds counts of its own: added;
// - keyed by noons of two zones: the zone changed on that date and the counters carried on into the
//   second record, so it holds the first one's counts too: the larger of each taken. Counts that
//   cannot have carried on (each twin holds more of something than the other) were begun again
//   and are added. Twins that could be either (the date met again through a zone change, the second
//   stretch with no fewer breaks than the first) are read as carried on: a break may go uncounted,
//   none is counted twice.
// How many twins there were.
qsizetype joinTwins(StatsDayList& days) {
    StatsDayList joined;
    QHash<QDate, StatsDayPtr> byDate;
    for (const StatsDayPtr& day : days) {
        if (const StatsDayPtr first = byDate.value(day->day())) {
            for (auto it = day->breaks().constBegin(); it != day->breaks().constEnd(); ++it) {
                const auto known = first->breaks().constFind(it.key());
                if (known == first->breaks().constEnd()) {
                    first->setBreak(it.key(), *it);
                    continue;
                }
                const bool carriedOn =
                    day->date() != first->date() && (holdsAllOf(*known, *it) || holdsAllOf(*it, *known));
                first->setBreak(it.key(), carriedOn ? larger(*known, *it) : sum(*known, *it));
            }
            continue;
        }
        byDate.insert(day->day(), day);
        joined.push_back(day);
    }
    const qsizetype twins = static_cast<qsizetype>(days.size() - joined.size());
    days = std::move(joined);
    return twins;
}

// Another copy's view of the same records: a day's counters only grow, so of two views of one
// record the larger count is the later one. Whether any record was added.
bool mergeDays(StatsDayList& days, const StatsDayList& theirs) {
    bool added = false;
    for (const StatsDayPtr& day : theirs) {
        if (const StatsDayPtr ours = recordOfDay(days, day->day())) {
            for (auto it = day->breaks().constBegin(); it != day->breaks().constEnd(); ++it)
                ours->setBreak(it.key(), larger(ours->breaks().value(it.key(), *it), *it));
            continue;
        }
        days.push_back(day);
        added = true;
    }
    return added;
}

}  // namespace

StatisticsManager::StatisticsManager(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue)
    : clock_(std::move(clock)), queue_(std::move(queue)) {}

std::shared_ptr<StatisticsManager> StatisticsManager::shared() {
    auto& manager = sharedManager();
    if (!manager) manager = std::make_shared<StatisticsManager>(Clock::system(), MainQueue::system());
    return manager;
}

void StatisticsManager::setShared(std::shared_ptr<StatisticsManager> manager) { sharedManager() = std::move(manager); }

void StatisticsManager::prepareWithFolderURL(const QUrl& folder) {
    libraryFolder_ = folder.isLocalFile() ? std::optional<QString>(folder.toLocalFile()) : std::nullopt;
    loadStatistics();
}

std::optional<QString> StatisticsManager::statisticsFileURL() const {
    if (!libraryFolder_) return std::nullopt;
    return QDir(*libraryFolder_).filePath(QStringLiteral("Statistics.lvstats"));
}

void StatisticsManager::loadStatistics() {
    const auto path = statisticsFileURL();
    if (!path) {
        log::line(QStringLiteral("Loading statistics: invalid URL"));
        return;
    }
    keepFileAside_.reset();
    backupBeforeSave_.reset();
    StoreFolder::openFile(*path);
    const ActivityStoreFiles::ReadResult file = ActivityStoreFiles::read(*path);
    if (!file.bytes) {
        if (file.missing) {
            log::line(QStringLiteral("Loading statistics: no file yet"));
        } else {
            log::dump(file.error);
            keepFileAside_ = QStringLiteral("could not be read");
        }
        return;
    }
    bool clamped = false;
    auto decoded = StatisticsFile::decode(*file.bytes, &clamped);
    if (const auto* error = std::get_if<QString>(&decoded)) {
        log::dump(*error);
        // The history is the user's: the next save must not erase it.
        keepFileAside_ = QStringLiteral("could not be decoded");
        return;
    }
    days_ = std::move(std::get<StatsDayList>(decoded));
    lastOnDisk_ = *file.bytes;
    // Read otherwise than it is stored: the file is kept as it was before it is first written over.
    QStringList why;
    if (clamped) why.append(QStringLiteral("it held counts out of range, read as the nearest ones allowed"));
    // Twin records of one date are one record, each break in it counted once.
    if (const qsizetype twins = joinTwins(days_))
        why.append(QStringLiteral("it held %1 more record%2 of a date already recorded, joined with that date's")
                       .arg(twins)
                       .arg(twins == 1 ? QString() : QStringLiteral("s")));
    if (!why.isEmpty()) {
        backupBeforeSave_ = why.join(QStringLiteral("; "));
        log::line(QStringLiteral("Statistics: %1").arg(*backupBeforeSave_));
    }
}

void StatisticsManager::mergeFromDisk(const QString& path) {
    const ActivityStoreFiles::ReadResult file = ActivityStoreFiles::read(path);
    if (!file.bytes || (lastOnDisk_ && *file.bytes == *lastOnDisk_)) return;
    auto decoded = StatisticsFile::decode(*file.bytes);
    if (const auto* error = std::get_if<QString>(&decoded)) {
        log::dump(*error);
        keepFileAside_ = QStringLiteral("could not be decoded");
        return;
    }
    // A day's counters only grow, so the larger of two counts is the later one: nothing another
    // copy recorded is written over by this one's older view of the day.
    StatsDayList theirs = std::move(std::get<StatsDayList>(decoded));
    joinTwins(theirs);
    if (mergeDays(days_, theirs)) keepInDateOrder(days_);
    log::line(QStringLiteral("Statistics: merged the days another copy of Lumivex wrote to %1").arg(path));
}

void StatisticsManager::setDay(const StatsDayPtr& day, Date date) {
    if (!day) return;
    for (StatsDayPtr& known : days_) {
        if (known->date() == date) {
            known = day;
            return;
        }
    }
    days_.push_back(day);
}

void StatisticsManager::updateFor(const QString& identifier, qint64 started, qint64 postponed, qint64 skipped,
                                  qint64 done, qint64 duration) {
    updateFor(identifier, CalendarContext::current().day(clock_->now()),
              StatsBreak{1, started, postponed, skipped, done, duration});
}

void StatisticsManager::updateFor(const QString& identifier, QDate date, StatsBreak counts,
                                  const std::optional<QTimeZone>& zone) {
    if (!date.isValid()) return;
    // One record a date, found by its date, whichever zone made it.
    StatsDayPtr day = recordOfDay(days_, date);
    if (!day) {
        const CalendarContext current = CalendarContext::current();
        const CalendarContext made = zone ? CalendarContext(*zone, current.locale()) : current;
        const auto key = made.date(date, QTime(12, 0));
        if (!key) return;
        day = std::make_shared<StatsDay>(*key, date);
        // Days are kept in their order, also a day recorded after a later one (a break served before
        // midnight and counted at a launch after it).
        const auto later = std::find_if(days_.begin(), days_.end(),
                                        [&](const StatsDayPtr& known) { return known->day() > date; });
        days_.insert(later, day);
    }
    // A day's counters only grow, and a date met again starts its counters from its record: a
    // recording below what the day already holds is an older view of the day (a kill between the
    // run state's write and this one's), never fewer breaks taken.
    if (const auto found = day->breaks().constFind(identifier); found != day->breaks().constEnd()) {
        const StatsBreak& known = *found;
        counts = larger(counts, known);
        // Nothing new (the catch-up at each launch, mostly): nothing to write.
        if (counts == known) return;
    }
    day->setBreak(identifier, counts);
    scheduleSave();
}

void StatisticsManager::recordBreakStatistics(const Break& breakModel) {
    const Break::State& state = *breakModel.state();
    const Break::State::Counts& counts = *state.counts();
    const Break::State::Dates& dates = *state.dates();
    // Into the day the counters are of, in the zone they were counted in: today's, or the day a
    // break counted later was served on, or the date a zone left behind.
    updateFor(breakModel.info()->identifier(), state.countsDay(clock_->now()),
              StatsBreak{1, counts.todayStart, counts.todayPostpone, counts.todaySkip, counts.todayDone,
                         counts.todayDuration},
              dates.lastChecked.isDistantPast() ? std::nullopt : dates.knownTimeZone());
}

std::optional<StatsBreak> StatisticsManager::countsOfDay(const QString& identifier, QDate date) const {
    const StatsDayPtr day = recordOfDay(days_, date);
    if (!day) return std::nullopt;
    const auto found = day->breaks().constFind(identifier);
    if (found == day->breaks().constEnd()) return std::nullopt;
    return *found;
}

void StatisticsManager::scheduleSave() { scheduleSave(saveDelay); }

void StatisticsManager::scheduleSave(double delay) {
    const quint64 serial = ++saveSerial_;
    pendingSave_ = serial;
    const std::weak_ptr<StatisticsManager> weak = weak_from_this();
    queue_->asyncAfter(delay, [weak, serial] {
        const auto self = weak.lock();
        // A later schedule, a flush or a save in between made this one moot.
        if (!self || self->pendingSave_ != serial) return;
        self->saveStatistics();
    });
}

void StatisticsManager::flushPendingSave() {
    const auto path = statisticsFileURL();
    const bool gone = path && (lastOnDisk_ || !days_.empty()) && !AtomicFile::entryExists(*path);
    if (pendingSave_ != 0 || gone) saveStatistics();
}

void StatisticsManager::saveStatistics() {
    pendingSave_ = 0;
    const auto path = statisticsFileURL();
    if (!path) {
        log::line(QStringLiteral("Saving statistics: invalid URL"));
        return;
    }
    if (!keepFileAside_) mergeFromDisk(*path);
    if (keepFileAside_) {
        if (!ActivityStoreFiles::keepAside(*path, QStringLiteral("unreadable"), *keepFileAside_, clock_->now())) return;
        keepFileAside_.reset();
        backupBeforeSave_.reset();
    }
    if (backupBeforeSave_) {
        if (!Break::keepBackup(*path, *backupBeforeSave_)) {
            scheduleSave(retryDelay);
            return;
        }
        backupBeforeSave_.reset();
    }
    const QByteArray bytes = StatisticsFile::encode(days_);
    if (const auto failure = ActivityStoreFiles::write(*path, bytes)) {
        if (!std::exchange(saveFailed_, true)) log::dump(*failure);
        // The day's breaks are only in memory: try again until they reach the disk, also when no
        // other break ends first (the day may end, or the program quit, before one does).
        scheduleSave(retryDelay);
        return;
    }
    lastOnDisk_ = bytes;
    if (std::exchange(saveFailed_, false)) log::line(QStringLiteral("Saved statistics after an earlier failure"));
}

QString StatisticsManager::headerDurationText(qint64 seconds) {
    // Hours are the largest unit: a long total reads in hours, not days.
    if (std::llabs(seconds) >= 86400) {
        const qint64 hours = std::llround(static_cast<double>(seconds) / 3600.0);
        return QStringLiteral("%1 hours").arg(hours);
    }
    return zarvo_relativeStringForTimeInterval(static_cast<double>(seconds), 3, 1, false, std::nullopt)
        .value_or(QString::number(seconds));
}

void StatisticsManager::updateSummary(const std::optional<QString>& breakName, qint64 done, qint64 durationSeconds) {
    if (done == 0) {
        summary_ = QStringLiteral("I'm trying to improve my health");
        return;
    }
    const QString duration = headerDurationText(durationSeconds);
    if (breakName)
        summary_ = QStringLiteral("I've improved my health via %1 breaks %2 times for a total of %3")
                       .arg(*breakName, QString::number(done), duration);
    else
        summary_ = QStringLiteral("I've improved my health by taking a break %1 times for a total of %2")
                       .arg(QString::number(done), duration);
}

}  // namespace lumivex
