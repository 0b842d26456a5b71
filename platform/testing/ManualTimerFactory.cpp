/*
 * Builds timers out of delayed blocks on the main side of a ManualQueue, so they fire only when
 * the test runs that queue. Each timer keeps its data in a shared State; the queued block holds it
 * weakly, so destroying or invalidating a timer turns its queued block into a no-op instead of
 * removing it. A counter shared by the factory and its timers follows how many are still valid.
 */
#include "platform/testing/ManualTimerFactory.h"

#include <atomic>

namespace lumivex::testkit {

struct ManualTimerFactory::Shared {
    std::atomic<int> active{0};
};

namespace {

class ManualTimer final : public Timer {
public:
    struct State {
        double interval = 0;
        bool repeats = false;
        bool valid = true;
        std::shared_ptr<TimerFactory::Block> block;
        // Cleared by the destructor, so call never passes a destroyed timer to the block.
        ManualTimer* self = nullptr;
        std::weak_ptr<ManualQueue> queue;
        std::shared_ptr<std::atomic<int>> active;

        // The exchange lets only the first call lower the counter, so an invalidated timer can be
        // destroyed without being counted twice.
        void invalidate() {
            if (!std::exchange(valid, false)) return;
            --*active;
        }
    };

    ManualTimer(const std::shared_ptr<ManualQueue>& queue, std::shared_ptr<std::atomic<int>> active, double interval,
                bool repeats, TimerFactory::Block block)
        : state_(std::make_shared<State>()) {
        state_->interval = interval;
        state_->repeats = repeats;
        state_->block = std::make_shared<TimerFactory::Block>(std::move(block));
        state_->self = this;
        state_->queue = queue;
        state_->active = std::move(active);
        ++*state_->active;
        schedule(state_);
    }

    ~ManualTimer() override {
        state_->self = nullptr;
        state_->invalidate();
    }

    void invalidate() override { state_->invalidate(); }
    bool isValid() const override { return state_->valid; }
    double timeInterval() const override { return state_->interval; }
    bool repeats() const override { return state_->repeats; }
    void fire() override { call(state_); }

private:
    static double effectiveInterval(const State& state) {
        // Written so that zero, negative and NaN intervals all fall to the minimum; timeInterval
        // still reports the value given.
        return state.interval > TimerFactory::minimumInterval ? state.interval : TimerFactory::minimumInterval;
    }

    static void schedule(const std::shared_ptr<State>& state) {
        auto queue = state->queue.lock();
        if (!queue) return;
        std::weak_ptr<State> weak = state;
        queue->asyncAfter(effectiveInterval(*state), [weak] {
            auto s = weak.lock();
            if (!s || !s->valid) return;
            // The next fire is due one interval after this one, whatever the block does.
            if (s->repeats) schedule(s);
            call(s);
        });
    }

    // Taking the pointer by value keeps the state alive when the block destroys its timer, as it
    // is read again afterwards.
    static void call(std::shared_ptr<State> state) {
        if (!state->valid || !state->self) return;
        const auto block = state->block;  // survives the block destroying its own timer
        (*block)(*state->self);
        // A one-shot timer is still valid inside its block. Calling fire early uses it up, so the
        // queued block then does nothing; a repeating timer keeps its schedule.
        if (!state->repeats) state->invalidate();
    }

    std::shared_ptr<State> state_;
};

}  // namespace

ManualTimerFactory::ManualTimerFactory(std::shared_ptr<ManualQueue> queue)
    : queue_(std::move(queue)), shared_(std::make_shared<Shared>()) {}

std::unique_ptr<Timer> ManualTimerFactory::scheduledTimer(double interval, bool repeats, Block block) {
    // The counter is shared with the timers, which may outlive this factory.
    std::shared_ptr<std::atomic<int>> active(shared_, &shared_->active);
    return std::make_unique<ManualTimer>(queue_, std::move(active), interval, repeats, std::move(block));
}

int ManualTimerFactory::activeTimerCount() const { return shared_->active.load(); }

}  // namespace lumivex::testkit
