#pragma once

#include <functional>
#include <memory>

namespace lumivex {

class BreakSession;

// The windows of one break: a break window per screen and a control panel per screen. The session
// drives them through this interface; a coordinator lives from one start request to the next.
// Main thread only.
class BreakWindowCoordinator {
public:
    virtual ~BreakWindowCoordinator() = default;

    // Puts up the control panels and, unless the break waits for its user, the break windows.
    virtual void show() = 0;
    // The break windows of a break that waited for its user (made once; a second call does nothing).
    virtual void makeBreakWindows() = 0;
    virtual void fadeOutBreakWindows() = 0;
    // After the ended report.
    virtual void hideBreakWindows() = 0;
    // Before a new break replaces this one: closes every window at once.
    virtual void tearDown() = 0;

    // Animates the control panels to `alpha` over `duration` seconds, then calls `completion` once,
    // also when the panels already had that alpha.
    virtual void animatePanels(double alpha, double duration, std::function<void()> completion) = 0;
    // Shows and hides the panels as the pointer moves or rests.
    virtual void startPanelVisibilityTracking() = 0;
    // Lays the panels out again for new content.
    virtual void resizeControlPanels() = 0;
    // Closes the panels, saving their positions.
    virtual void closeControlPanels() = 0;
};

// Makes the coordinator of a new session.
using BreakWindowCoordinatorFactory =
    std::function<std::shared_ptr<BreakWindowCoordinator>(const std::shared_ptr<BreakSession>& session)>;

}  // namespace lumivex
