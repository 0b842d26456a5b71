#pragma once

#include "platform/Subscription.h"

#include <functional>

namespace lumivex {

// Calls `onEvent` for every key, pointer, wheel, tablet, touch or gesture event that reaches this
// program's own windows (modifier keys alone excepted), on the main thread. Every idle back end
// watches its own program this way; only other programs' input needs the desktop's help.
[[nodiscard]] Subscription monitorApplicationInput(std::function<void()> onEvent);

}  // namespace lumivex
