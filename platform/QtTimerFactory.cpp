#include "platform/QtTimerFactory.h"

#include <QTimer>

#include <chrono>
#include <cmath>

namespace lumivex {
namespace {

class QtTimer final : public Timer {
public:
    QtTimer(double interval, bool repeats, TimerFactory::Block block)
        : state_(std::make_shared<State>()), timer_(new QTimer) {
        state_->interval = interval;
        state_->repeats = repeats;
        state_->block = std::make_shared<TimerFactory::Block>(std::move(block));
        state_->self = this;
        // QTimer counts in whole milliseconds (int): round up so it never fires early, at least 1 ms
        // so a tiny interval does not spin, and at most what an int holds (about 24 days).
        const double seconds = interval > TimerFactory::minimumInterval ? interval : TimerFactory::minimumInterval;
        const double ms = std::clamp(std::ceil(seconds * 1000.0), 1.0, 2147483647.0);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(!repeats);
        timer_->setInterval(std::chrono::milliseconds(static_cast<qint64>(ms)));
        QObject::connect(timer_, &QTimer::timeout, timer_, [state = state_] { fireState(state); });
        timer_->start();
    }

    ~QtTimer() override {
        state_->self = nullptr;
        invalidate();
        // Deleting the QTimer inside its own timeout handler is not safe; let the loop do it.
        if (state_->firing) {
            timer_->deleteLater();
        } else {
            delete timer_;
        }
    }

    void invalidate() override {
        state_->valid = false;
        timer_->stop();
    }
    bool isValid() const override { return state_->valid; }
    double timeInterval() const override { return state_->interval; }
    bool repeats() const override { return state_->repeats; }
    void fire() override { fireState(state_); }

private:
    struct State {
        double interval = 0;
        bool repeats = false;
        bool valid = true;
        bool firing = false;
        std::shared_ptr<TimerFactory::Block> block;
        QtTimer* self = nullptr;
    };

    static void fireState(std::shared_ptr<State> state) {
        if (!state->valid || !state->self) return;
        // Keep the block and the state alive even if the block destroys its own timer.
        const auto block = state->block;
        const bool wasFiring = std::exchange(state->firing, true);
        (*block)(*state->self);
        state->firing = wasFiring;
        if (!state->repeats && state->self) state->self->invalidate();
    }

    std::shared_ptr<State> state_;
    QTimer* timer_;
};

}  // namespace

std::unique_ptr<Timer> QtTimerFactory::scheduledTimer(double interval, bool repeats, Block block) {
    return std::make_unique<QtTimer>(interval, repeats, std::move(block));
}

std::shared_ptr<TimerFactory> TimerFactory::system() {
    static const std::shared_ptr<TimerFactory> factory = std::make_shared<QtTimerFactory>();
    return factory;
}

}  // namespace lumivex
