#pragma once

#include <QString>

#include <optional>

namespace lumivex {

// How a screen flash or a display presents itself. It belongs to a break's display settings;
// the display class names it `Effect` (an alias of this type), and the flash action stores it.
enum class DisplayEffect { fixed, random, blur };

QString displayEffectRawValue(DisplayEffect effect);
// nullopt for a text that names no effect: callers fail their decoding on it.
std::optional<DisplayEffect> displayEffectFromRawValue(const QString& text);

}  // namespace lumivex
