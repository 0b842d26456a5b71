#pragma once

#include <functional>
#include <memory>

namespace lumivex {

// A timer on the main thread. Destroying it invalidates it.
class Timer {
public:
    virtual ~Timer() = default;

    // Stops the timer for good; its block is not called again. Safe inside the block.
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    virtual double timeInterval() const = 0;
    virtual bool repeats() const = 0;
    // Calls the block now. A one-shot timer is then invalidated; a repeating one keeps its schedule.
    virtual void fire() = 0;
};

class TimerFactory {
public:
    // The block gets the timer that fired, so it can invalidate it.
    using Block = std::function<void(Timer&)>;

    // Shortest interval of a repeating timer, as a zero or negative interval would spin.
    static constexpr double minimumInterval = 0.0001;

    virtual ~TimerFactory() = default;

    // Starts a timer that calls the block after `interval` seconds, and again every `interval`
    // seconds while `repeats`. Call on the main thread; the block runs there.
    [[nodiscard]] virtual std::unique_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block) = 0;

    // Timers of the Qt event loop (QTimer).
    static std::shared_ptr<TimerFactory> system();
};

}  // namespace lumivex
