/*
 * Reads and writes the duration directly in the action's model, so a new value is neither checked
 * nor announced here.
 */
#pragma once

#include "model/break/BreakAction.h"
#include "model/break/FadeAction.h"

namespace lumivex {

class BreakFadeAction : public BreakKindAction<Break::FadeAction> {
public:
    using BreakKindAction::BreakKindAction;
    static QString bridgeClassName() { return QStringLiteral("BreakFadeAction"); }

    qint64 duration() const { return model().duration; }
    void setDuration(qint64 value) { model().duration = value; }
};

}  // namespace lumivex
