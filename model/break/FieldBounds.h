#pragma once

#include "core/Interval.h"
#include "core/Time.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>

namespace lumivex {

// The ranges the settings window keeps each bounded break value in. The readers of stored breaks
// (and of version-2 imports) bring a value back within the same range, so what the window could
// never have written is never read in either, and a saved file reads back to the same bytes.
struct Bound {
    qint64 lowest;
    qint64 highest;

    constexpr qint64 clamped(qint64 value) const { return std::clamp(value, lowest, highest); }
    // Not a number counts as the lowest.
    double clamped(double value) const {
        return std::isnan(value) ? double(lowest) : std::clamp(value, double(lowest), double(highest));
    }
    constexpr bool contains(qint64 value) const { return value >= lowest && value <= highest; }
    // "From 1 to 999" with the unit named after it (empty gives none), for the field's help.
    QString rangeText(const QString& unit = QString()) const {
        QString text = QStringLiteral("From %1 to %2").arg(lowest).arg(highest);
        if (!unit.isEmpty()) text += QLatin1Char(' ') + unit;
        return text + QLatin1Char('.');
    }
};

namespace FieldBounds {

// Schedule: amounts of the interval fields, whatever their unit.
inline constexpr Bound duration{1, 999};
inline constexpr Bound frequency{1, 999};
inline constexpr Bound naturalBreak{1, 99};  // reset when idle, skip for higher priority
inline constexpr Bound dueAsk{1, 99};
inline constexpr Bound adjustmentMinutes{0, 59};

// Controls.
inline constexpr Bound fadeSeconds{0, 99};  // beginning and ending
inline constexpr Bound postponeMinutes{1, 999};
inline constexpr Bound endEarly{1, 99};
inline constexpr Bound deferDelaySeconds{1, 999};
inline constexpr Bound limit{1, 999};  // postpones or skips per period

// Actions.
inline constexpr Bound actionOffset{0, 999};
inline constexpr Bound fadeOutSeconds{0, 3600};
inline constexpr Bound flashMilliseconds{1, 60000};
inline constexpr Bound outputVolumePercent{0, 100};    // the output volume a sound volume action sets or changes by
inline constexpr Bound volumeFadeSeconds{0, 3600};     // a sound volume action's duration
inline constexpr Bound soundPlaybackPercent{0, 100};   // a sound action's playback volume, in percent
// A speech action's voice, on the page's sliders. A rate or pitch of 0 (or below) is the voice's
// own, as the speech performer reads it, so it stays 0.
inline constexpr Bound speechRate{60, 400};
inline constexpr Bound speechPitch{20, 80};
inline constexpr Bound speechInflection{0, 200};
inline constexpr Bound speechVolumePercent{0, 100};

// The units each interval field's menu offers. A stored unit outside them could only be shown by
// writing something else over it.
using Units = Interval::Units;
inline constexpr std::array<Units, 3> clockUnits{Units::second, Units::minute, Units::hour};
inline constexpr std::array<Units, 7> frequencyUnits{Units::second, Units::minute, Units::hour, Units::day,
                                                     Units::week,   Units::month,  Units::year};

// An interval the field can show: its unit one of `units` and its amount within `bound`; the same
// object when it already is. Another unit is told in the largest offered unit no longer than it (5
// days are 120 hours, 2 quarters 6 months), so the length is kept where the range allows. Never
// (no length) is the least the field holds and forever the most.
inline std::shared_ptr<Interval> clampedInterval(const std::shared_ptr<Interval>& value, Bound bound,
                                                 std::span<const Units> units) {
    const Units unit = value->units();
    if (unit == Units::never) return std::make_shared<Interval>(bound.lowest, units.front());
    if (unit == Units::forever) return std::make_shared<Interval>(bound.highest, units.back());
    if (std::find(units.begin(), units.end(), unit) != units.end()) {
        if (bound.contains(value->amount())) return value;
        return std::make_shared<Interval>(bound.clamped(value->amount()), unit);
    }
    const double seconds = Interval::secondsPerUnit[std::size_t(unit)];
    Units into = units.front();
    for (const Units offered : units)
        if (Interval::secondsPerUnit[std::size_t(offered)] <= seconds) into = offered;
    // Every unit is a whole number of each shorter one; the product is bounded as a double, so a
    // huge amount cannot overflow.
    const double factor = std::round(seconds / Interval::secondsPerUnit[std::size_t(into)]);
    return std::make_shared<Interval>(qint64(bound.clamped(double(value->amount()) * factor)), into);
}

// A time of day on the clock: hour 0-23, minute and second 0-59.
inline Time clampedTime(const Time& value) {
    return Time(std::clamp<qint64>(value.hour(), 0, 23), std::clamp<qint64>(value.minute(), 0, 59),
                std::clamp<qint64>(value.second(), 0, 59));
}

// Whether the "|"-joined weekdays name all seven days.
inline bool exceptsEveryWeekday(const QString& value) {
    std::array<bool, 8> excepted{};
    for (const QStringView item : QStringView(value).split(QLatin1Char('|'))) {
        bool ok = false;
        const int day = item.toInt(&ok);
        if (ok && day >= 1 && day <= 7) excepted[std::size_t(day)] = true;
    }
    return std::count(excepted.begin() + 1, excepted.end(), true) == 7;
}

// The excepted weekdays as the weekday boxes write them: the numbers 1-7 among the "|"-joined
// items, ascending, each once. The boxes always leave one day, so all seven excepted is none (the
// schedule then makes the break one started by hand, so it stays never due).
inline QString weekdaysShown(const QString& value) {
    std::array<bool, 8> excepted{};
    for (const QStringView item : QStringView(value).split(QLatin1Char('|'))) {
        bool ok = false;
        const int day = item.toInt(&ok);
        if (ok && day >= 1 && day <= 7) excepted[std::size_t(day)] = true;
    }
    QStringList days;
    for (int day = 1; day <= 7; ++day)
        if (excepted[std::size_t(day)]) days << QString::number(day);
    return days.size() == 7 ? QString() : days.join(QLatin1Char('|'));
}

}  // namespace FieldBounds

}  // namespace lumivex
