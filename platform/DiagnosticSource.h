#pragma once

#include "platform/Date.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace lumivex {

// A report of a fault of this program about itself (a crash, a hang, too much CPU time or too many
// disk writes), with the time range it covers and what it ran on.
struct DiagnosticReport {
    enum class Kind { crash, hang, cpuException, diskWriteException, other };
    struct Environment {
        QString applicationVersion;
        QString applicationBuildVersion;
        QString osVersion;
        QString platformArchitecture;
    };
    struct ExceptionReason {
        QString composedMessage;
        QString exceptionName;
        QString className;
    };
    struct Frame {
        // The image's path as recorded; only its last component is ever sent.
        std::optional<QString> binaryName;
        std::optional<QUuid> binaryUUID;
        std::optional<quint64> address;
        std::optional<quint64> offsetIntoBinaryTextSegment;
        std::optional<qint64> sampleCount;
        std::vector<Frame> subFrames;
    };
    struct Thread {
        std::vector<Frame> rootFrames;
    };

    Kind kind = Kind::other;
    Date start;
    Date end;
    Environment environment;
    // crash
    std::optional<quint64> exceptionCode;
    std::optional<QString> terminationReason;
    std::optional<QString> terminationCategory;
    std::optional<ExceptionReason> exceptionReason;
    std::optional<qint64> exceptionType;
    std::optional<qint64> signal;
    // hang
    std::optional<double> hangSeconds;
    // CPU
    std::optional<double> totalCPUSeconds;
    std::optional<double> totalSampledSeconds;
    // disk writes
    std::optional<double> totalBytesWritten;
    std::vector<Thread> callStackThreads;
};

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

// Where diagnostic and metric reports of this program come from. Reports are handed over on the
// main thread, those left by an earlier run soon after start().
class DiagnosticSource {
public:
    virtual ~DiagnosticSource() = default;
    virtual bool isAvailable() const = 0;
    // Starts delivering; a second start replaces the handlers.
    virtual void start(std::function<void(const DiagnosticReport&)> diagnostics,
                       std::function<void(const MetricReport&)> metrics) = 0;
    // No report is delivered after this.
    virtual void stop() = 0;
};

}  // namespace lumivex
