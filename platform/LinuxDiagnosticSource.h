#pragma once

#include "platform/DiagnosticSource.h"

#include <QString>

#include <memory>

namespace lumivex {

// This program's own fault reports: crashes from the marker the crash handler left (read at the
// next start), and hangs of the main event loop noticed by a watchdog thread and reported when the
// loop answers again.
class LinuxDiagnosticSource final : public DiagnosticSource {
public:
    // A main loop that does not answer for longer than this is hung.
    static constexpr double hangLimitSeconds = 2.0;

    struct Options {
        // Holds the crash marker.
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
    struct Watchdog;
    Options options_;
    std::shared_ptr<std::function<void(const DiagnosticReport&)>> diagnostics_;
    std::unique_ptr<Watchdog> watchdog_;
};

}  // namespace lumivex
