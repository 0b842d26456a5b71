#pragma once

#include "core/ColorComponents.h"
#include "model/break/DisplayEffect.h"

#include <QByteArray>

#include <optional>

namespace lumivex {

// What a flash request asks for: the colour, the whole length and how the colour is shown. Read
// from the flash action's JSON, of which only these three keys matter.
struct FlashScreenOptions {
    ColorComponents flash{0, 1, 1, 1};
    qint64 milliseconds = 0;
    DisplayEffect effect = DisplayEffect::fixed;

    // "flash", "milliseconds" and "effect" are all required; none when one is missing or wrong.
    static std::optional<FlashScreenOptions> decode(const QByteArray& json);

    // The length of the whole flash in seconds: the milliseconds clamped to 1...60000.
    double duration() const;
};

}  // namespace lumivex
