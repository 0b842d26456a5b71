#pragma once

#include "foundation/DateFormatter.h"
#include "foundation/Export.h"
#include "platform/Date.h"

#include <QCalendar>
#include <QString>

#include <optional>

// JSON date texts, the local time offset, time-of-day setting and calendar components for
// lumivex::Date. "Current" zone means the process's time zone (TZ) at the moment of the call.
namespace zarvo {

// The JSON date pattern: whole seconds, always GMT.
inline constexpr char16_t internetDatePattern[] = u"yyyy-MM-dd'T'HH:mm:ss'Z'";

// One Gregorian calendar, made on first use (safely against concurrent first calls) and kept.
ZARVO_FOUNDATION_EXPORT const QCalendar& gregorianCalendar();

// A new formatter on every call: locale "en_US_POSIX", the JSON date pattern, zone 0 s from GMT.
// Nothing is shared between the formatters, so each thread may use its own freely.
ZARVO_FOUNDATION_EXPORT DateFormatter internetDateFormatter();

// Minus the current zone's standard (non-daylight) offset from GMT, read now or at a given moment:
// 18000 in New York, summer or winter.
ZARVO_FOUNDATION_EXPORT double localTimeOffset();
ZARVO_FOUNDATION_EXPORT double localTimeOffset(lumivex::Date at);

// A JSON date text. Without a trailing "Z" the text is read as the current zone's standard time
// (its daylight-saving part left out, whatever the date). No text, an empty text or one that does
// not match the pattern (a date alone, fractional seconds) gives no date.
ZARVO_FOUNDATION_EXPORT std::optional<lumivex::Date> dateFromJSON(const std::optional<QString>& json);

// The JSON date text: GMT, whole seconds (a fraction is dropped), ending in "Z".
ZARVO_FOUNDATION_EXPORT QString json(lumivex::Date date);

// The date's day (in the current zone) at the given time of day. A time skipped by a
// daylight-saving change gives the first moment after the gap, a repeated time its first
// occurrence. A time of day that does not exist (hour 25) gives the date unchanged.
ZARVO_FOUNDATION_EXPORT lumivex::Date settingTime(lumivex::Date date, int hour, int minute, int second);

// Components in the current calendar and zone.
ZARVO_FOUNDATION_EXPORT int year(lumivex::Date date);
ZARVO_FOUNDATION_EXPORT int month(lumivex::Date date);
ZARVO_FOUNDATION_EXPORT int day(lumivex::Date date);
ZARVO_FOUNDATION_EXPORT int hour(lumivex::Date date);
ZARVO_FOUNDATION_EXPORT int minute(lumivex::Date date);
ZARVO_FOUNDATION_EXPORT int second(lumivex::Date date);

}  // namespace zarvo
