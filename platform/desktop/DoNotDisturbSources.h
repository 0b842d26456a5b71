#pragma once

#include "platform/DoNotDisturbSource.h"

#include <memory>

namespace lumivex {
class SessionBus;
}

namespace lumivex::DoNotDisturbSources {

// The first available back end (the notification server's state, then GNOME's settings), or off
// when neither is; says in the log which one is followed. The notification server answers over the
// bus, later and again after the bus came back: until then GNOME's settings (or off) stand in, and
// the log says so when the server takes over or goes.
std::shared_ptr<DoNotDisturbSource> make(std::shared_ptr<SessionBus> bus);

}  // namespace lumivex::DoNotDisturbSources
