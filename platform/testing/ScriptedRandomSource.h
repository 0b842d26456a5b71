#pragma once

#include "platform/RandomSource.h"

#include <deque>

namespace lumivex::testkit {

// Draws given by the test as fractions of the range (0 the lowest value, 1 the highest); when they
// run out, every draw is the middle of the range.
class ScriptedRandomSource final : public RandomSource {
public:
    quint64 uniform(quint64 upperBound) override {
        double f = 0.5;
        if (!fractions_.empty()) {
            f = fractions_.front();
            fractions_.pop_front();
        }
        ++draws_;
        if (f >= 1.0) return upperBound;
        return static_cast<quint64>(static_cast<long double>(upperBound) * static_cast<long double>(f));
    }
    void push(double fraction) { fractions_.push_back(fraction); }
    int draws() const { return draws_; }

private:
    std::deque<double> fractions_;
    int draws_ = 0;
};

}  // namespace lumivex::testkit
