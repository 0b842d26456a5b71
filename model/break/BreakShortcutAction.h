/*
 * Ties the generic action bridge to the shortcut action, adding just a class name to what it
 * inherits.
 */
#pragma once

#include "model/break/BreakAction.h"
#include "model/break/ShortcutAction.h"

namespace lumivex {

class BreakShortcutAction : public BreakKindAction<Break::ShortcutAction> {
public:
    using BreakKindAction::BreakKindAction;
    static QString bridgeClassName() { return QStringLiteral("BreakShortcutAction"); }
};

}  // namespace lumivex
