#pragma once

#include <memory>

namespace lumivex {

// Whether the desktop asks programs to keep animation to a minimum.
class ReducedMotion {
public:
    virtual ~ReducedMotion() = default;
    virtual bool shouldReduceMotion() const = 0;
};

// A fixed answer: where the desktop says nothing, and in tests.
class FixedReducedMotion final : public ReducedMotion {
public:
    explicit FixedReducedMotion(bool reduce = false) : reduce_(reduce) {}
    bool shouldReduceMotion() const override { return reduce_; }
    void setReduce(bool reduce) { reduce_ = reduce; }

private:
    bool reduce_;
};

}  // namespace lumivex
