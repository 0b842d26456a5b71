#pragma once

#include "core/JsonReader.h"
#include "platform/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace lumivex {

// One CPU-time or disk-writes figure for the period of one metric report: a CPU record carries
// cpuSeconds, a disk record diskBytes.
struct AnalyticsPerformanceDay {
    struct Environment {
        QString edition;
        QString appVersion;
        QString appBuild;
        QString osVersion;
        QString architecture;

        QJsonObject toJson() const;
        static Environment decode(const JsonReader& reader);
        friend bool operator==(const Environment&, const Environment&) = default;
    };

    // How the two dates are written: ISO text in the weekly report, seconds since 2001 in the
    // store's own file.
    enum class DateForm { iso8601, referenceSeconds };

    QString id;
    Date periodStart;
    Date periodEnd;
    Environment environment;
    std::optional<double> cpuSeconds;
    std::optional<double> diskBytes;

    QJsonObject toJson(DateForm form) const;
    // Throws DecodingError.
    static AnalyticsPerformanceDay decode(const JsonReader& reader, DateForm form);
    friend bool operator==(const AnalyticsPerformanceDay&, const AnalyticsPerformanceDay&) = default;
};

}  // namespace lumivex
