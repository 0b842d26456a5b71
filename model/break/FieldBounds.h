#pragma once

#include "core/Interval.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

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
inline constexpr Bound volumePercent{0, 100};        // a sound volume action's amount
inline constexpr Bound volumeFadeSeconds{0, 3600};   // a sound volume action's duration
inline constexpr Bound soundVolumePercent{0, 100};   // a sound action's playback volume, in percent

// An interval with its amount within `bound`; the same object when it already is. Never and
// forever carry no amount and are left as they are.
inline std::shared_ptr<Interval> clampedInterval(const std::shared_ptr<Interval>& value, Bound bound) {
    if (value->units() == Interval::Units::never || value->units() == Interval::Units::forever) return value;
    if (bound.contains(value->amount())) return value;
    return std::make_shared<Interval>(bound.clamped(value->amount()), value->units());
}

}  // namespace FieldBounds

}  // namespace lumivex
