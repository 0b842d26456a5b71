#pragma once

#include "platform/DiagnosticSource.h"

#include <QString>

#include <memory>

namespace lumivex {

// This program's own fault reports: crashes from the marker the crash handler left (read at the
// next start), and hangs of the main event loop, measured on the loop itself and reported when it
// answers again.
class LinuxDiagnosticSource final : public DiagnosticSource {
public:
    // A main loop that does not answer for longer than this is hung.
    static constexpr double hangLimitSeconds = 2.0;
    // The figures of one metric report cover about a day.
    static constexpr double metricPeriodSeconds = 86400.0;
    // More CPU time or logical disk writes than these in one period make a CPU or disk-write report.
    static constexpr double cpuReportSeconds = 3600.0;
    static constexpr double diskReportBytes = 4.0 * 1024 * 1024 * 1024;
    // How often the process's own counters are added up (they restart with each run).
    static constexpr int metricCheckMilliseconds = 3'600'000;

    struct Options {
        // Holds the crash marker and the metrics' state file.
        QString folder;
        DiagnosticReport::Environment environment;
        // Replaced by "~" in the paths of a report.
        QString home;
        double hangLimit = hangLimitSeconds;
    };

    explicit LinuxDiagnosticSource(Options options);
    ~LinuxDiagnosticSource() override;

    QString markerPath() const;
    // Installs the crash handler (once per process).
    bool installCrashHandler();

    bool isAvailable() const override { return true; }
    void start(std::function<void(const DiagnosticReport&)> diagnostics, std::function<void(const MetricReport&)> metrics) override;
    void stop() override;

private:
    class HangMonitor;
    struct Metrics;
    // Adds what this run used since the last look to the period kept in the state file, and hands
    // out the period's reports once it is a day old (while delivering).
    void checkMetrics(bool deliver);
    QString metricsPath() const;

    Options options_;
    std::shared_ptr<std::function<void(const MetricReport&)>> metrics_;
    std::unique_ptr<Metrics> counters_;
    std::shared_ptr<std::function<void(const DiagnosticReport&)>> diagnostics_;
    std::unique_ptr<HangMonitor> hangs_;
};

}  // namespace lumivex
