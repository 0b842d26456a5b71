#pragma once

#include "platform/Date.h"

#include <QString>

#include <optional>
#include <vector>

namespace lumivex {

// A daily metric report of this program about itself: its time range, what it ran on, and the
// figures of the whole period.
struct MetricReport {
    struct Environment {
        bool includesMultipleApplicationVersions = false;
        QString latestApplicationVersion;
        QString applicationBuildVersion;
        QString osVersion;
        QString platformArchitecture;
    };
    struct Result {
        enum class Kind { cpuTime, logicalDiskWrites, other };
        Kind kind = Kind::other;
        // Seconds of CPU time, or bytes written.
        double value = 0;
    };

    Date start;
    Date end;
    std::optional<Environment> environment;
    // The figures of the period combined into one entry; none when the report has no entries.
    std::optional<std::vector<Result>> fullDayEntry;
};

}  // namespace lumivex
