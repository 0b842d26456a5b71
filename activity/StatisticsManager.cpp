#include "activity/StatisticsManager.h"

#include "activity/ActivityCalendar.h"
#include "activity/ActivityStoreFiles.h"
#include "core/DateHelpers.h"
#include "model/break/Break.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/StoreFolder.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace lumivex {

namespace {

std::shared_ptr<StatisticsManager>& sharedManager() {
    static std::shared_ptr<StatisticsManager> manager;
    return manager;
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
    auto decoded = StatisticsFile::decode(*file.bytes);
    if (const auto* error = std::get_if<QString>(&decoded)) {
        log::dump(*error);
        // The history is the user's: the next save must not erase it.
        keepFileAside_ = QStringLiteral("could not be decoded");
        return;
    }
    days_ = std::move(std::get<StatsDayList>(decoded));
    lastOnDisk_ = *file.bytes;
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
    bool added = false;
    for (const StatsDayPtr& theirs : std::get<StatsDayList>(decoded)) {
        const auto ours = std::find_if(days_.begin(), days_.end(),
                                       [&](const StatsDayPtr& day) { return day->date() == theirs->date(); });
        if (ours == days_.end()) {
            days_.push_back(theirs);
            added = true;
            continue;
        }
        for (auto it = theirs->breaks().constBegin(); it != theirs->breaks().constEnd(); ++it) {
            StatsBreak merged = (*ours)->breaks().value(it.key(), *it);
            merged.started = std::max(merged.started, it->started);
            merged.postponed = std::max(merged.postponed, it->postponed);
            merged.skipped = std::max(merged.skipped, it->skipped);
            merged.done = std::max(merged.done, it->done);
            merged.duration = std::max(merged.duration, it->duration);
            (*ours)->setBreak(it.key(), merged);
        }
    }
    if (added)
        std::stable_sort(days_.begin(), days_.end(),
                         [](const StatsDayPtr& a, const StatsDayPtr& b) { return a->date() < b->date(); });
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
    const Date key = ActivityCalendar::noonOfDay(clock_->now());
    StatsDayPtr day;
    for (const StatsDayPtr& known : days_) {
        if (known->date() == key) {
            day = known;
            break;
        }
    }
    if (!day) {
        day = std::make_shared<StatsDay>(key);
        setDay(day, key);
    }
    // A day's counters only grow: a recording below what the day already holds is an older view of
    // the day (counters a launch could not match to the day), never fewer breaks taken.
    StatsBreak counts{1, started, postponed, skipped, done, duration};
    if (const auto found = day->breaks().constFind(identifier); found != day->breaks().constEnd()) {
        const StatsBreak& known = *found;
        counts.started = std::max(counts.started, known.started);
        counts.postponed = std::max(counts.postponed, known.postponed);
        counts.skipped = std::max(counts.skipped, known.skipped);
        counts.done = std::max(counts.done, known.done);
        counts.duration = std::max(counts.duration, known.duration);
        // Nothing new (the catch-up at each launch, mostly): nothing to write.
        if (counts == known) return;
    }
    day->setBreak(identifier, counts);
    scheduleSave();
}

void StatisticsManager::recordBreakStatistics(const Break& breakModel) {
    const Break::State::Counts& counts = *breakModel.state()->counts();
    updateFor(breakModel.info()->identifier(), counts.todayStart, counts.todayPostpone, counts.todaySkip,
              counts.todayDone, counts.todayDuration);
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
