#include "activity/ActivityDateRange.h"

#include "core/DateHelpers.h"

#include <cmath>

namespace lumivex {

QString ActivityDateRange::debugDescription() const {
    // A whole number of seconds still reads as a floating-point value ("90.0").
    QString seconds = QString::number(duration, 'g', 17);
    if (std::isfinite(duration) && !seconds.contains(QLatin1Char('.')) && !seconds.contains(QLatin1Char('e')))
        seconds += QStringLiteral(".0");
    return zarvo_formattedStringUsingDateStyle(start, 1, 2) + QStringLiteral(" - ") +
           zarvo_formattedStringUsingDateStyle(end(), 0, 2) + QStringLiteral(" (") + seconds + QLatin1Char(')');
}

}  // namespace lumivex
