/*
 * Turns one performance record into a JSON object and back, for two uses whose dates differ in
 * form. The caller names the form in both directions, because nothing in the object tells which
 * one was used; text must be read as text and seconds as seconds. The nested environment goes
 * through its own pair of functions, and a figure that isn't set leaves no key behind.
 */
#include "analytics/AnalyticsPerformanceDay.h"

namespace lumivex {

QJsonObject AnalyticsPerformanceDay::Environment::toJson() const {
    return {{QStringLiteral("edition"), edition},
            {QStringLiteral("appVersion"), appVersion},
            {QStringLiteral("appBuild"), appBuild},
            {QStringLiteral("osVersion"), osVersion},
            {QStringLiteral("architecture"), architecture}};
}

AnalyticsPerformanceDay::Environment AnalyticsPerformanceDay::Environment::decode(const JsonReader& reader) {
    // Filled by position, so the order must follow the struct's fields. All five are strings, and
    // a swapped pair would still compile.
    return {reader.string(QStringLiteral("edition")), reader.string(QStringLiteral("appVersion")),
            reader.string(QStringLiteral("appBuild")), reader.string(QStringLiteral("osVersion")),
            reader.string(QStringLiteral("architecture"))};
}

QJsonObject AnalyticsPerformanceDay::toJson(DateForm form) const {
    // The return type is spelled out so that the number and the result of jsonDate leave the
    // lambda as one type.
    const auto date = [form](Date value) -> QJsonValue {
        if (form == DateForm::referenceSeconds) return value.timeIntervalSinceReferenceDate();
        return jsonDate(value);
    };
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("periodStart"), date(periodStart)},
                       {QStringLiteral("periodEnd"), date(periodEnd)},
                       {QStringLiteral("environment"), environment.toJson()}};
    // Tests presence, not value: a measured 0.0 is still written.
    if (cpuSeconds) object.insert(QStringLiteral("cpuSeconds"), *cpuSeconds);
    if (diskBytes) object.insert(QStringLiteral("diskBytes"), *diskBytes);
    return object;
}

AnalyticsPerformanceDay AnalyticsPerformanceDay::decode(const JsonReader& reader, DateForm form) {
    const auto date = [&reader, form](const QString& key) {
        if (form == DateForm::referenceSeconds) return Date(reader.number(key));
        return reader.date(key);
    };
    AnalyticsPerformanceDay day;
    day.id = reader.string(QStringLiteral("id"));
    day.periodStart = date(QStringLiteral("periodStart"));
    day.periodEnd = date(QStringLiteral("periodEnd"));
    day.environment = Environment::decode(reader.object(QStringLiteral("environment")));
    day.cpuSeconds = reader.optionalNumber(QStringLiteral("cpuSeconds"));
    day.diskBytes = reader.optionalNumber(QStringLiteral("diskBytes"));
    return day;
}

}  // namespace lumivex
