// The helper library's JSON dates: ISO text, text without a zone, and the old "/Date(ms)/" form.
#include "core/DateHelpers.h"
#include "fuzz/FuzzTarget.h"

#include <cmath>

LUMIVEX_FUZZ_TARGET(dates_json) {
    using namespace lumivex;
    const QJsonValue text(QString::fromUtf8(input));
    (void)zarvo_dateWithJSONString(text, false);
    const auto date = zarvo_dateWithJSONString(text, true);
    if (!date) return;
    // Written in whole seconds, so it reads back as the moment without its fraction.
    const Date whole = Date::fromTimeIntervalSince1970(std::floor(date->timeIntervalSince1970()));
    if (zarvo_dateWithJSONString(QJsonValue(zarvo_JSONStringValue(*date)), true) != whole)
        fuzz::fault("a JSON date does not read back:", text.toString());
    (void)zarvo_oldStyleJSONStringValue(*date);
}
