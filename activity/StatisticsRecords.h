#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace lumivex {

// One break's counters on one day.
struct StatsBreak {
    qint64 version = 1;
    qint64 started = 0;
    qint64 postponed = 0;
    qint64 skipped = 0;
    qint64 done = 0;
    qint64 duration = 0;  // seconds of break time

    // "StatsBreak 3 started, 1 postponed, 0 skipped, 2 done, 600s duration"
    QString description() const;
    // The version is 1 in every record, so only the counters count.
    bool operator==(const StatsBreak& other) const {
        return started == other.started && postponed == other.postponed && skipped == other.skipped &&
               done == other.done && duration == other.duration;
    }
};

// One calendar day of statistics, keyed by its local noon, with one record per break identifier.
// Shared: whoever holds the day sees changes made through the list.
class StatsDay {
public:
    // A record of the local date `day`, keyed by its noon in the zone the counts were made in.
    StatsDay(Date date, QDate day) : date_(date), day_(day) {}
    // A record known by its noon alone (files written before the date was stored beside it).
    explicit StatsDay(Date date) : StatsDay(date, dayOfNoon(date)) {}

    qint64 version() const { return 1; }
    Date date() const { return date_; }
    // The local date the counts were made on, in the zone they were made in. Zones up to 26 hours
    // apart read one noon as different dates, so this is what tells records apart, not the noon.
    QDate day() const { return day_; }
    // The date whose noon `noon` is, for a record that does not say: the UTC date of the instant,
    // which is right for every zone from 10 hours west to 12 east of UTC; a noon from 22:00 UTC on is
    // also the next date's in a zone 12 to 14 hours east, taken so when the current zone is nearer.
    static QDate dayOfNoon(Date noon);
    const QMap<QString, StatsBreak>& breaks() const { return breaks_; }
    void setBreak(const QString& identifier, const StatsBreak& record) { breaks_.insert(identifier, record); }

    // "StatsDay 2025-03-04 11:00:00 +0000 [\"id\": StatsBreak ...]"
    QString description() const;
    bool operator==(const StatsDay& other) const { return date_ == other.date_ && breaks_ == other.breaks_; }

private:
    Date date_;
    QDate day_;
    QMap<QString, StatsBreak> breaks_;
};

using StatsDayPtr = std::shared_ptr<StatsDay>;
using StatsDayList = std::vector<StatsDayPtr>;

// The statistics file: a pretty-printed JSON array of day objects, in list order. Each day object also
// holds its local date as "day" ("yyyy-MM-dd"); one without it (or with one that is no date) is read
// by its noon.
namespace StatisticsFile {
QByteArray encode(const StatsDayList& days);
// All or nothing: a missing member, a member of the wrong type (a counter that is not a whole
// number, a number in quotes) or a date not in the exact "yyyy-MM-dd'T'HH:mm:ss'Z'" form fails
// the whole file, with a message naming where. A count below 0 or past the 64-bit range is read as
// the nearest end of 0 to the largest 64-bit integer, and `broughtWithinBounds` set.
std::variant<StatsDayList, QString> decode(const QByteArray& bytes, bool* broughtWithinBounds = nullptr);
}  // namespace StatisticsFile

}  // namespace lumivex
