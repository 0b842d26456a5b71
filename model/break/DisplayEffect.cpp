/*
 * Turns display effects into their raw texts and back, with both directions relying on the one
 * switch so that they cannot disagree.
 */
#include "model/break/DisplayEffect.h"

namespace lumivex {

QString displayEffectRawValue(DisplayEffect effect) {
    switch (effect) {
    case DisplayEffect::fixed: return QStringLiteral("fixed");
    case DisplayEffect::random: return QStringLiteral("random");
    case DisplayEffect::blur: return QStringLiteral("blur");
    }
    return QStringLiteral("fixed");
}

std::optional<DisplayEffect> displayEffectFromRawValue(const QString& text) {
    // A new effect must be listed here too, or its text reads as nullopt.
    for (DisplayEffect e : {DisplayEffect::fixed, DisplayEffect::random, DisplayEffect::blur})
        if (displayEffectRawValue(e) == text) return e;
    return std::nullopt;
}

}  // namespace lumivex
