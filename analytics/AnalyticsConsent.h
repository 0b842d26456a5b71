#pragma once

// What the Advanced pane tells the analytics: the user changed the consent to share usage reports.

namespace lumivex {

class AnalyticsConsent {
public:
    virtual ~AnalyticsConsent() = default;
    // Re-reads the consent from the settings.
    virtual void analyticsEnabledDidChange() = 0;
};

}  // namespace lumivex
