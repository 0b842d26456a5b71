/*
 * Ties the generic action bridge to the sound volume action, adding just a class name to what it
 * inherits.
 */
#pragma once

#include "model/break/BreakAction.h"
#include "model/break/SoundVolumeAction.h"

namespace lumivex {

class BreakSoundVolumeAction : public BreakKindAction<Break::SoundVolumeAction> {
public:
    using BreakKindAction::BreakKindAction;
    static QString bridgeClassName() { return QStringLiteral("BreakSoundVolumeAction"); }
};

}  // namespace lumivex
