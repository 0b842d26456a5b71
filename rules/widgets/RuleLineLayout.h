#pragma once

#include "settings-ui/base/ElidedLabel.h"
#include "settings-ui/base/FlowLayout.h"

namespace lumivex {

// One rule's line in the rules list: the lead (checkbox and "If") and the trailing remove button
// stay on the first line; the rule's own controls follow the lead and, when the width runs out,
// wrap onto further lines that start under the first of them and keep to the right, so the
// actions stand in one column and a rule never needs more width than its widest control.
class RuleLineLayout final : public FlowLayout {
public:
    static constexpr int spacing = 3;
    static constexpr int lineSpacing = 4;
    static constexpr int trailingGap = 10;

    explicit RuleLineLayout(QWidget* parent = nullptr) : FlowLayout(parent, spacing, lineSpacing) {
        setTrailingSpacing(trailingGap);
        setWrappedLinesToTheRight(true);
    }
};

}  // namespace lumivex
