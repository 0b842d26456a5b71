#pragma once

#include "core/widgets/Storyboard.h"
#include "settings-ui/SettingsServices.h"

#include <QString>

#include <functional>
#include <memory>

namespace lumivex {

// The "Settings" storyboard: every pane and page of the settings window under its identifier.
// Panes and pages of other parts of the program register theirs here as they join.
std::shared_ptr<Storyboard> makeSettingsStoryboard(const SettingsServices& services);

// The rule-script browser's add: only a "Rules/" file name reaches the Rules pane's `add`; any
// other is refused (false), so the browser stays open.
std::function<bool(const QString&)> rulesScriptBrowserAdd(std::function<bool(const QString&)> add);

}  // namespace lumivex
