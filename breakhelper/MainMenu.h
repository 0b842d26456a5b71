#pragma once

#include <QMenuBar>

#include <memory>

namespace lumivex::MainMenu {

// The helper's menu: "Lumivex" with "About Lumivex", a separator and "Quit Lumivex" (no shortcut).
std::unique_ptr<QMenuBar> make();
// Hides or shows the Quit item and its separator, found by their names; a menu of another shape
// stays as it is.
void updateQuitMenuItems(QMenuBar* menuBar, bool hidden);

inline constexpr const char* quitIdentifier = "BreakHelperQuit";
inline constexpr const char* quitSeparatorIdentifier = "BreakHelperQuitSeparator";

}  // namespace lumivex::MainMenu
