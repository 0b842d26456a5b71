#include "foundation/DateFormatter.h"

#include "foundation/DateTimeRange.h"
#include "platform/SystemTimeZone.h"

#include <QDateTime>

namespace zarvo {

namespace {

// Whether the pattern has an unquoted time-zone field ("t").
bool hasZoneField(const QString& format) {
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        else if (!quoted && c == u't') return true;
    }
    return false;
}

}  // namespace

DateFormatter::DateFormatter() : timeZone_(lumivex::SystemTimeZone::current()) {}

QString DateFormatter::string(lumivex::Date date) const {
    const QDateTime moment = detail::toQDateTime(date);
    if (!moment.isValid()) return {};
    return locale_.toString(moment.toTimeZone(timeZone_), dateFormat_);
}

std::optional<lumivex::Date> DateFormatter::date(const QString& text) const {
    if (dateFormat_.isEmpty()) return std::nullopt;
    QDateTime parsed;
    if (hasZoneField(dateFormat_)) {
        parsed = locale_.toDateTime(text, dateFormat_);
    } else {
        // Read the fields as UTC first: parsed as local time, a wall time that the machine's own
        // zone skips (a daylight-saving gap) would not parse at all.
        const QDateTime fields =
            locale_.toDateTime(text + QStringLiteral(" UTC"), dateFormat_ + QStringLiteral(" t"));
        if (!fields.isValid()) return std::nullopt;
        parsed = QDateTime(fields.date(), fields.time(), timeZone_);
    }
    if (!parsed.isValid()) return std::nullopt;
    return lumivex::Date::fromQDateTime(parsed);
}

}  // namespace zarvo
