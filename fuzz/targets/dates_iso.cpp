// Dates of the documents and of old files: ISO-8601 text with a zone. Whatever reads must write a
// text that reads back as the same moment.
#include "core/DateHelpers.h"
#include "foundation/DateHelpers.h"
#include "fuzz/FuzzTarget.h"

#include <cmath>

namespace {

void checkReadsBack(const std::optional<lumivex::Date>& date, const QString& text) {
    if (!date) return;
    const auto again = lumivex::Date::fromISOString(date->toISOString());
    if (again != date) lumivex::fuzz::fault("a date does not read back:", text);
}

}  // namespace

LUMIVEX_FUZZ_TARGET(dates_iso) {
    const QString text = QString::fromUtf8(input);
    checkReadsBack(lumivex::Date::fromISOString(text), text);
    checkReadsBack(lumivex::zarvo_internetDateFormatter().date(text), text);
    const auto json = zarvo::dateFromJSON(text);
    if (json) {
        const auto again = zarvo::dateFromJSON(zarvo::json(*json));
        if (again != lumivex::Date::fromTimeIntervalSince1970(std::floor(json->timeIntervalSince1970())))
            lumivex::fuzz::fault("a JSON date does not read back:", text);
    }
}
