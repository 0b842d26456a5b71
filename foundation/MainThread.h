#pragma once

#include "foundation/Export.h"

#include <functional>

namespace zarvo {

// Queues the task on the application's main thread and returns at once; the task runs from the
// event loop after the current main-thread work, even when called on the main thread itself.
// Without a QCoreApplication there is no main thread to run it: the task is dropped with a warning.
ZARVO_FOUNDATION_EXPORT void postToMainThread(std::function<void()> task);

}  // namespace zarvo
