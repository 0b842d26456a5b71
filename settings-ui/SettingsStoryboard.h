#pragma once

#include "core/widgets/Storyboard.h"
#include "settings-ui/SettingsServices.h"

#include <memory>

namespace lumivex {

// The "Settings" storyboard: every pane and page of the settings window under its identifier.
// Panes and pages of other parts of the program register theirs here as they join.
std::shared_ptr<Storyboard> makeSettingsStoryboard(const SettingsServices& services);

}  // namespace lumivex
