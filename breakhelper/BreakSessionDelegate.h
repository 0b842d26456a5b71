#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class Break;
class BreakWindowCoordinator;

// How a break session reaches the program: its reports to the main program, the quit after the
// break, manual actions and the window coordinator of the current break.
class BreakSessionDelegate {
public:
    virtual ~BreakSessionDelegate() = default;

    virtual void notifyStartingBreak(const std::shared_ptr<Break>& breakItem) = 0;
    virtual void notifyBeginningBreak(const std::shared_ptr<Break>& breakItem) = 0;
    virtual void notifyEndingBreak(const std::shared_ptr<Break>& breakItem, bool finished) = 0;
    virtual void notifyEndedBreak(const std::shared_ptr<Break>& breakItem, qint64 deferMinutes) = 0;
    // The break's length has been served; it waits in overtime for the user to end it.
    virtual void notifyServedBreak(const std::shared_ptr<Break>& breakItem) { (void)breakItem; }
    virtual void scheduleTermination() = 0;
    // Runs a manual action in the main program; `completion` gets the error text, none on success,
    // exactly once, on the main thread.
    virtual void requestManualAction(const QString& actionIdentifier,
                                     std::function<void(std::optional<QString> error)> completion) = 0;
    virtual void notifyMessageClicked(const QString& messageIdentifier) = 0;
    virtual void notifyMessageDismissed(const QString& messageIdentifier) = 0;
    // An announcement for assistive technologies.
    virtual void announce(const QString& text) = 0;
    // The window coordinator of the current break; may be none.
    virtual BreakWindowCoordinator* windowCoordinator() = 0;
};

}  // namespace lumivex
