#pragma once
// Bounds the automation intents take, shared by the program and lumivexctl.

#include <QtGlobal>

namespace lumivex::intentlimits {

// The longest pause, postponement or wait the intents take: 365 days.
inline constexpr qint64 maximumMinutes = 525600;

}  // namespace lumivex::intentlimits
