#pragma once

#include "platform/DoNotDisturbSource.h"

#include <memory>

namespace lumivex::DoNotDisturbSources {

// The first available back end (the notification server's state, then GNOME's settings), or one
// that always answers off; says in the log which one was taken.
std::shared_ptr<DoNotDisturbSource> make();

}  // namespace lumivex::DoNotDisturbSources
