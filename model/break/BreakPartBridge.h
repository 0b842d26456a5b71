#pragma once

#include "model/break/Break.h"

#include <memory>

namespace lumivex {

// Base of the bridges of a break's parts for the selector-based layer. It holds only the owning
// break (keeping it alive) and reaches the part through it on every call, so a part the break has
// replaced is never worked on. Made only by the break's bridge: there is no plain constructor.
class BreakPartBridge {
public:
    explicit BreakPartBridge(std::shared_ptr<Break> breakModel) : breakModel_(std::move(breakModel)) {}
    virtual ~BreakPartBridge() = default;

    const std::shared_ptr<Break>& breakModel() const { return breakModel_; }

    // Those of the whole break.
    bool haveSeenChanges() const { return breakModel_->haveSeenChanges(); }
    bool hasChanges() const { return breakModel_->hasChanges(); }

private:
    std::shared_ptr<Break> breakModel_;
};

}  // namespace lumivex
