#pragma once

#include "activity/StatisticsRecords.h"

#include <QDate>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumivex {

class Break;
class Clock;
class MainQueue;

// The statistics store: for each day on which a break ended, each break's counters as they stood
// at its last recording that day. Kept in "<library folder>/Statistics.lvstats" and written 250 ms
// after the last of a burst of recordings. Main thread only.
class StatisticsManager : public std::enable_shared_from_this<StatisticsManager> {
public:
    static constexpr double saveDelay = 0.25;
    // After a failed write (a full disk) the list is written again this long later, until it is on disk.
    static constexpr double retryDelay = 60.0;

    StatisticsManager(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue);

    static std::shared_ptr<StatisticsManager> shared();
    static void setShared(std::shared_ptr<StatisticsManager> manager);

    const std::optional<QString>& libraryFolderURL() const { return libraryFolder_; }
    const StatsDayList& days() const { return days_; }
    // The share text of what the statistics page shows last.
    const std::optional<QString>& summary() const { return summary_; }
    void setSummary(std::optional<QString> summary) { summary_ = std::move(summary); }
    // The share text for a break's name (none for all breaks), its finished count and break time.
    void updateSummary(const std::optional<QString>& breakName, qint64 done, qint64 durationSeconds);
    // A total of break time in one unit of hours, minutes or seconds ("2 hours").
    static QString headerDurationText(qint64 seconds);

    // Sets the folder and loads the file from it.
    void prepareWithFolderURL(const QUrl& folder);
    // Replaces the days with the file's when it can be read. A file that cannot be used is kept and
    // moved aside before the next save writes over it.
    void loadStatistics();
    std::optional<QString> statisticsFileURL() const;

    // Replaces the first day with exactly that date, or appends the day.
    void setDay(const StatsDayPtr& day, Date date);
    // Stores one break's counters in today's record (made when missing) and schedules a save. Today's
    // record is the one of today's local date, in whichever zone it was made.
    void updateFor(const QString& identifier, qint64 started, qint64 postponed, qint64 skipped, qint64 done,
                   qint64 duration);
    // Stores one break's counters in the record of a local date (made when missing, in date order,
    // keyed by its noon in `zone`, the zone the counts were made in; the current one when none).
    void updateFor(const QString& identifier, QDate date, StatsBreak counts,
                   const std::optional<QTimeZone>& zone = std::nullopt);
    // The same with the break's identifier and its day counters, into the day they are of.
    void recordBreakStatistics(const Break& breakModel);
    // What the record of a local date holds of a break; none when it holds nothing of it.
    std::optional<StatsBreak> countsOfDay(const QString& identifier, QDate date) const;

    // A save 250 ms from now, replacing one still pending.
    void scheduleSave();
    void saveStatistics();
    // Writes a pending save now (quitting, going to sleep), or the whole list again when its file
    // went (the data folder removed while running); nothing else. A save that failed stays pending
    // until one succeeds.
    void flushPendingSave();
    bool hasPendingSave() const { return pendingSave_ != 0; }

private:
    const std::shared_ptr<Clock> clock_;
    const std::shared_ptr<MainQueue> queue_;
    std::optional<QString> libraryFolder_;
    void scheduleSave(double delay);

    // Which scheduled save is the live one; 0 when none is pending.
    quint64 pendingSave_ = 0;
    // The last write failed; its error was logged, and the retries stay quiet until one succeeds.
    bool saveFailed_ = false;
    quint64 saveSerial_ = 0;
    StatsDayList days_;
    std::optional<QString> summary_;
    // Why the file on disk must be moved aside before it is written over, if it must.
    std::optional<QString> keepFileAside_;
    // Why a copy of the file on disk is kept before it is first written over: it was read otherwise
    // than it is stored.
    std::optional<QString> backupBeforeSave_;
    // The file's bytes as this store last read or wrote them. Other bytes on disk were written by
    // another copy of the program (one quitting while this one starts): they are merged, not lost.
    std::optional<QByteArray> lastOnDisk_;
    void mergeFromDisk(const QString& path);
};

}  // namespace lumivex
