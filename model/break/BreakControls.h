#pragma once

#include "core/Interval.h"
#include "model/break/BreakPartBridge.h"

#include <memory>

namespace lumivex {

// The selector-based layer's face of a break's controls. Every call goes through the break's
// current controls object. Limit periods cross as indexes (day 0, hour 1, break 2; anything else
// becomes day). The panel visibility is not offered here.
class BreakControls : public BreakPartBridge {
public:
    using BreakPartBridge::BreakPartBridge;

    qint64 beginningSeconds() const;
    void setBeginningSeconds(qint64 value);
    qint64 endingSeconds() const;
    void setEndingSeconds(qint64 value);
    bool showPostpone1() const;
    void setShowPostpone1(bool value);
    bool showPostpone2() const;
    void setShowPostpone2(bool value);
    bool showSkip() const;
    void setShowSkip(bool value);
    bool showEndEarly() const;
    void setShowEndEarly(bool value);
    bool showEndWhenDone() const;
    void setShowEndWhenDone(bool value);
    qint64 postponeMinutes1() const;
    void setPostponeMinutes1(qint64 value);
    qint64 postponeMinutes2() const;
    void setPostponeMinutes2(qint64 value);
    // A new bridge around the controls' own interval object on every call.
    std::shared_ptr<IntervalBridge> endEarlyInterval() const;
    // Stores the bridge's interval object itself, shared from then on.
    void setEndEarlyInterval(const IntervalBridge& interval);
    bool deferDelay() const;
    void setDeferDelay(bool value);
    qint64 deferDelaySeconds() const;
    void setDeferDelaySeconds(qint64 value);
    bool showDeferCounters() const;
    void setShowDeferCounters(bool value);
    bool shareToHealthKit() const;
    void setShareToHealthKit(bool value);
    bool limitPostpone() const;
    void setLimitPostpone(bool value);
    bool limitSkip() const;
    void setLimitSkip(bool value);
    qint64 postponeLimit() const;
    void setPostponeLimit(qint64 value);
    qint64 skipLimit() const;
    void setSkipLimit(qint64 value);
    qint64 postponeLimitKind() const;
    void setPostponeLimitKind(qint64 index);
    qint64 skipLimitKind() const;
    void setSkipLimitKind(qint64 index);
};

}  // namespace lumivex
