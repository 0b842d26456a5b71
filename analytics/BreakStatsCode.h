#pragma once

#include "model/break/Break.h"
#include "platform/Date.h"

#include <QString>

#include <functional>

namespace lumivex {

// A short code of letters and numbers describing one break's configuration and whether it is
// paused or enabled, e.g. "Bd300f3600aAiPr0rYs0p5p10sYtIcon.a2.pNeY". A length that is not a
// finite number of seconds (the unit "forever") is written as nonFiniteSecondsText.
inline const QString nonFiniteSecondsText = QStringLiteral("-1");

// `isUsersOwnTheme`, when given, says whether a theme name is one the user made; such a name is
// written as "custom", so no text the user typed leaves in the usage ping.
QString breakStatsCode(const Break& breakModel, Date now,
                       const std::function<bool(const QString&)>& isUsersOwnTheme = {});

}  // namespace lumivex
