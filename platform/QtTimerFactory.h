#pragma once

#include "platform/TimerFactory.h"

namespace lumivex {

// Timers on the Qt event loop of the calling (main) thread, backed by QTimer.
class QtTimerFactory final : public TimerFactory {
public:
    [[nodiscard]] std::unique_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block) override;
};

}  // namespace lumivex
