#pragma once

#include "platform/Date.h"

#include <QByteArray>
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
    explicit StatsDay(Date date) : date_(date) {}

    qint64 version() const { return 1; }
    Date date() const { return date_; }
    const QMap<QString, StatsBreak>& breaks() const { return breaks_; }
    void setBreak(const QString& identifier, const StatsBreak& record) { breaks_.insert(identifier, record); }

    // "StatsDay 2025-03-04 11:00:00 +0000 [\"id\": StatsBreak ...]"
    QString description() const;
    bool operator==(const StatsDay& other) const { return date_ == other.date_ && breaks_ == other.breaks_; }

private:
    Date date_;
    QMap<QString, StatsBreak> breaks_;
};

using StatsDayPtr = std::shared_ptr<StatsDay>;
using StatsDayList = std::vector<StatsDayPtr>;

// The statistics file: a pretty-printed JSON array of day objects, in list order.
namespace StatisticsFile {
QByteArray encode(const StatsDayList& days);
// All or nothing: a missing member, a member of the wrong type (a counter that is not a whole
// number, a number in quotes) or a date not in the exact "yyyy-MM-dd'T'HH:mm:ss'Z'" form fails
// the whole file, with a message naming where. A count below 0 or past the 64-bit range is read as
// the nearest end of 0 to the largest 64-bit integer, and `broughtWithinBounds` set.
std::variant<StatsDayList, QString> decode(const QByteArray& bytes, bool* broughtWithinBounds = nullptr);
}  // namespace StatisticsFile

}  // namespace lumivex
