#pragma once

// What the scheduler asks of the application shell: the File menu, the settings window, the tray
// item and the label images of breaks. Declared here, since the shell includes the scheduler;
// app/ implements it.

#include <QVariant>

#include <memory>
#include <vector>

namespace lumivex {

class Break;
class BreakBridge;

// The tray item with its popup; made by the shell when the scheduler first asks for it.
class StatusItemController {
public:
    virtual ~StatusItemController() = default;
    virtual void showHide(bool show) = 0;
    // Title, image and tool tip from the next due break.
    virtual void updateForBreaks(const std::vector<std::shared_ptr<BreakBridge>>& breaks) = 0;
};

class AppShell {
public:
    virtual ~AppShell() = default;
    // Rebuilds the breaks part of the File menu ("No Breaks" when there are none).
    virtual void rebuildFileMenu() = 0;
    // Shows the settings window (the setup assistant while that is waiting).
    virtual void showSettings() = 0;
    // The one tray item controller; the same object on every call.
    virtual std::shared_ptr<StatusItemController> statusItemController() = 0;
    // The 16 by 16 pie image of the break's label colour (a QImage in the variant); never empty.
    virtual QVariant pieImage(const Break& breakModel) = 0;
};

}  // namespace lumivex
