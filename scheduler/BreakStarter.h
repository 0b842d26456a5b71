#pragma once

#include <QtGlobal>

#include <memory>

namespace lumivex {

class Break;

// The start of a break and its helper session, as the scheduler's core calls them. The break-start
// code (rule checks, the session with the break window program) implements it; without one, a
// start request only logs that nothing could start the break.
class BreakStarter {
public:
    virtual ~BreakStarter() = default;
    // A start asked for by the due check (not manual) or by a command (manual; a preview is manual).
    virtual void requestStart(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) = 0;
    // Whether a helper session is open for the running break.
    virtual bool hasSession() const = 0;
    // A break is on its way to its window (the window program is being reached): a start asked for
    // now would be ignored.
    virtual bool isReachingBreakWindow() const { return false; }
    // Asks the running session's helper to end the break with these defer minutes (its reports then
    // end the session); false when no helper answers.
    virtual bool sendStop(qint64 deferMinutes) = 0;
    // The session is ending: put back what the break changed on the desktop (the lock-down, the
    // program in front), before the session's fields are cleared.
    virtual void sessionEnding() {}
    // The session is over: stop the helper session. `ended` is true when the helper reported the end.
    virtual void stopSession(bool ended) = 0;
    // At launch: a break that an earlier copy of the program left in a break window still running
    // is ended, before any break of ours is sent there.
    virtual void endStaleBreak() {}
    // The wall clock was set forward (positive) or back by that many seconds while time ran on:
    // dates kept for the running session move with it.
    virtual void clockChanged(double seconds) { (void)seconds; }
    // How long the running session's break window program has been stopped (by a signal) so far:
    // it counts none of that time itself, so no watch over it may either.
    virtual double helperStoppedSeconds() const { return 0; }
    // The program is ending (before its last saves): a break whose length was served counts done.
    virtual void programEnding() {}
    // At launch, once the breaks are loaded: a break whose length was served when an earlier copy of
    // the program was killed or crashed (its mark still on disk) counts done, once.
    virtual void countBreaksServedBeforeLaunch() {}
};

}  // namespace lumivex
