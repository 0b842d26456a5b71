#pragma once

#include "platform/TimerFactory.h"
#include "platform/testing/ManualQueue.h"

#include <memory>

namespace lumivex::testkit {

// Timers that fire when the test advances the ManualQueue's clock. A repeating timer keeps a
// fixed grid: its next fire is due one interval after the due time of the last one.
class ManualTimerFactory final : public TimerFactory {
public:
    explicit ManualTimerFactory(std::shared_ptr<ManualQueue> queue);

    [[nodiscard]] std::unique_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block) override;

    // Timers made here that are still valid.
    int activeTimerCount() const;

private:
    struct Shared;
    std::shared_ptr<ManualQueue> queue_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace lumivex::testkit
