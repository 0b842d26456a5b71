/*
 * Holds the two callbacks passed to start() and calls them directly from deliver(), on the
 * caller's thread and before it returns. stop() empties both, so a report delivered afterwards is
 * dropped without an error.
 */
#pragma once

#include "platform/DiagnosticSource.h"

namespace lumivex::testkit {

// Delivers the reports a test hands it, while started.
class ScriptedDiagnosticSource final : public DiagnosticSource {
public:
    bool available = true;
    // Counts calls of start(), also repeated ones; stop() does not reset it.
    int starts = 0;

    bool isAvailable() const override { return available; }
    void start(std::function<void(const DiagnosticReport&)> diagnostics, std::function<void(const MetricReport&)> metrics) override {
        ++starts;
        diagnostics_ = std::move(diagnostics);
        metrics_ = std::move(metrics);
    }
    void stop() override {
        diagnostics_ = nullptr;
        metrics_ = nullptr;
    }
    bool isStarted() const { return static_cast<bool>(diagnostics_); }
    void deliver(const DiagnosticReport& report) {
        if (diagnostics_) diagnostics_(report);
    }
    void deliver(const MetricReport& report) {
        if (metrics_) metrics_(report);
    }

private:
    std::function<void(const DiagnosticReport&)> diagnostics_;
    std::function<void(const MetricReport&)> metrics_;
};

}  // namespace lumivex::testkit
