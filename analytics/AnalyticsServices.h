#pragma once

// What the scheduler asks of the analytics at start-up.

namespace lumivex {

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Restarts the analytics task and synchronises the diagnostics consent.
    virtual void prepare() = 0;
};

}  // namespace lumivex
