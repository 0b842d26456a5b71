/*
 * Gives out process-wide change numbers and keeps the callbacks of observable objects. A token
 * refers to its registrar's state weakly and by id, so it can outlive the registrar and then
 * cancels nothing.
 */
#include "platform/Observation.h"

#include <atomic>
#include <vector>

namespace lumivex {

namespace {
std::atomic<quint64> lastStamp{0};
}

// fetch_add returns the count before the addition, so the first number given out is 1.
quint64 ChangeStamp::next() { return lastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }
quint64 ChangeStamp::current() { return lastStamp.load(std::memory_order_relaxed); }

ObservationRegistrar::Token& ObservationRegistrar::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        // The subscription this token held ends before it takes over the other one.
        cancel();
        state_ = std::move(other.state_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void ObservationRegistrar::Token::cancel() {
    if (auto state = state_.lock()) state->callbacks.erase(id_);
    state_.reset();
    id_ = 0;
}

ObservationRegistrar::ObservationRegistrar() : state_(std::make_shared<State>()) {}
ObservationRegistrar::ObservationRegistrar(const ObservationRegistrar&) : state_(std::make_shared<State>()) {}

ObservationRegistrar::Token ObservationRegistrar::observe(Callback callback) {
    const int id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    return Token(state_, id);
}

void ObservationRegistrar::notify(const QString& property) const {
    // Copy first: a callback may subscribe or cancel while we iterate.
    std::vector<Callback> callbacks;
    callbacks.reserve(state_->callbacks.size());
    for (const auto& [id, cb] : state_->callbacks) callbacks.push_back(cb);
    // The copies run in subscription order; one cancelled by an earlier callback is still called
    // this time.
    for (const Callback& cb : callbacks) cb(property);
}

int ObservationRegistrar::observerCount() const { return static_cast<int>(state_->callbacks.size()); }

}  // namespace lumivex
