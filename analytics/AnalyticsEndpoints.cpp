#include "analytics/AnalyticsEndpoints.h"

namespace lumivex {

namespace {
// Made on first use, so a static initializer of another file may set it.
std::function<AnalyticsEndpoints()>& testingEndpoints() {
    static std::function<AnalyticsEndpoints()> make;
    return make;
}
}  // namespace

AnalyticsEndpoints AnalyticsEndpoints::current() {
    if (const auto& make = testingEndpoints()) return make();
    return {};
}

void AnalyticsEndpoints::replaceForTesting(std::function<AnalyticsEndpoints()> make) { testingEndpoints() = std::move(make); }

}  // namespace lumivex
