/*
 * Stands in for the windows by logging and by waiting as long as a fade or flash would last. Each
 * fade and flash becomes a Wait kept in its owner's list, whose end calls the completion;
 * destroying the owner cancels those still running.
 */
#include "breakhelper/StandInWindows.h"

#include "breakhelper/BreakSession.h"
#include "platform/Log.h"

#include <algorithm>

namespace lumivex {
namespace {

// Drops the waits that are over, so a long-running program does not collect them.
void prune(std::vector<std::unique_ptr<Wait>>& waits) {
    waits.erase(std::remove_if(waits.begin(), waits.end(), [](const auto& wait) { return wait->isFinished(); }),
                waits.end());
}

}  // namespace

StandInWindowCoordinator::StandInWindowCoordinator(HelperServices services, const std::shared_ptr<BreakSession>& session)
    : services_(std::move(services)), session_(session) {}

// The session is held weakly, so a coordinator that outlives it logs nothing.
void StandInWindowCoordinator::note(const QString& what) const {
    const auto session = session_.lock();
    if (session && session->logsChanges()) log::line(QStringLiteral("Windows (none shown in this build): %1").arg(what));
}

void StandInWindowCoordinator::show() { note(QStringLiteral("show")); }
void StandInWindowCoordinator::makeBreakWindows() { note(QStringLiteral("make break windows")); }
void StandInWindowCoordinator::fadeOutBreakWindows() { note(QStringLiteral("fade out break windows")); }
void StandInWindowCoordinator::hideBreakWindows() { note(QStringLiteral("hide break windows")); }
void StandInWindowCoordinator::closeControlPanels() { note(QStringLiteral("close control panels")); }

void StandInWindowCoordinator::tearDown() {
    note(QStringLiteral("tear down"));
    // Destroying the waits cancels them: completions of fades still running are never called.
    fades_.clear();
}

void StandInWindowCoordinator::animatePanels(double alpha, double duration, std::function<void()> completion) {
    note(QStringLiteral("panels to %1 over %2 s").arg(alpha).arg(duration));
    // A completion may start the next fade from inside its own Wait. That one already counts as
    // finished and is destroyed here, which Wait permits.
    prune(fades_);
    fades_.push_back(std::make_unique<Wait>(services_, duration, std::move(completion)));
}

void StandInFlashScreenPresenter::present(const FlashScreenOptions& options, std::function<void()> done) {
    log::line(QStringLiteral("Flash (none shown in this build) for %1 s").arg(options.duration()));
    prune(flashes_);
    // A wait of its own for each flash lets overlapping flashes end independently.
    flashes_.push_back(std::make_unique<Wait>(services_, options.duration(), std::move(done)));
}

}  // namespace lumivex
