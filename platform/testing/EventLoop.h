#pragma once

#include <functional>

namespace lumivex::testkit {

// Runs the thread's Qt event loop until the condition holds or the timeout passes.
// Returns whether the condition held.
bool runEventLoopUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the thread's Qt event loop for the given time.
void runEventLoopFor(int ms);

}  // namespace lumivex::testkit
