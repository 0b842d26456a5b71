#pragma once

#include <QtGlobal>

#include <memory>

namespace lumivex {

// Random numbers for the scheduler (random break frequencies); injected so tests choose the draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed integer from 0 to `upperBound`, both included.
    virtual quint64 uniform(quint64 upperBound) = 0;

    // The system's cryptographically seeded generator (QRandomGenerator::system).
    static std::shared_ptr<RandomSource> system();
};

}  // namespace lumivex
