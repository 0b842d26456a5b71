// What the control panel of a session shows: its buttons, their titles and the panel's height.
#include "breakhelper/BreakSession.h"

#include "model/break/BreakWord.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"

#include <algorithm>

namespace lumivex {

// A preview has none, so controlPanelHeight() reserves no space for them there. Outside a preview
// only actions of the whenButtonClicked stage pass; their order is kept.
std::vector<std::shared_ptr<Break::Action>> BreakSession::manualActions() const {
    std::vector<std::shared_ptr<Break::Action>> actions;
    if (isPreview_) return actions;
    for (const auto& action : breakItem_->actions())
        if (action->stage() == Break::Action::Stage::whenButtonClicked) actions.push_back(action);
    return actions;
}

// Postpone settings count only for a break that was not manually scheduled: one with only
// showPostpone1 on has no buttons when started by hand. readyToEndBreak_ plays no part, so the
// panel keeps its height when the postpone buttons go.
bool BreakSession::showsControlButtons() const {
    if (mode_ == Mode::preview) return false;
    const auto& c = *breakItem_->controls();
    return (!manuallyScheduled() && (c.showPostpone1() || c.showPostpone2())) || c.showSkip() || c.showEndEarly() ||
           c.showEndWhenDone();
}

bool BreakSession::showsDeferCounters() const {
    return showsControlButtons() && breakItem_->controls()->showDeferCounters();
}

std::optional<QString> BreakSession::startButtonTitle() const {
    switch (mode_) {
    case Mode::normal: return std::nullopt;
    case Mode::preview: return QStringLiteral("Stop Preview");
    case Mode::waitingToStart: return QStringLiteral("Start %1").arg(withBreakWord(breakItem_->info()->name(), QStringLiteral("Break")));
    }
    return std::nullopt;
}

// Postponing ends once the break is ready to end, even though the control settings still allow it.
bool BreakSession::showsPostpone1() const {
    if (mode_ == Mode::preview || readyToEndBreak_ || manuallyScheduled()) return false;
    return breakItem_->controls()->showPostpone1();
}

bool BreakSession::showsPostpone2() const {
    if (mode_ == Mode::preview || readyToEndBreak_ || manuallyScheduled()) return false;
    return breakItem_->controls()->showPostpone2();
}

QString BreakSession::postponeButtonTitle(qint64 minutes) {
    if (minutes == 1) return QStringLiteral("Postpone 1 Minute");
    return QStringLiteral("Postpone %1 Minutes").arg(minutes);
}

// A preview has no end button, only the stop title from startButtonTitle(). "End Break" needs both
// showEndWhenDone and full progress: ready at progress 0.6 still gives "End Break Early". Before
// the break is ready, skip wins over end early.
std::optional<QString> BreakSession::endButtonTitle() const {
    if (mode_ == Mode::preview) return std::nullopt;
    const auto& c = *breakItem_->controls();
    if (readyToEndBreak_) {
        if (c.showEndWhenDone() && progress_ >= 1.0) return QStringLiteral("End Break");
        return QStringLiteral("End Break Early");
    }
    if (c.showSkip()) return QStringLiteral("Skip Break");
    if (!c.showEndEarly()) return std::nullopt;
    // With both postpone buttons beside it, the title is the short one.
    if (showsPostpone1() && showsPostpone2()) return QStringLiteral("End Early");
    return QStringLiteral("End Break Early");
}

// Being ready to end overrides everything else. Before that only a skip can be enabled, so a break
// offering just end early shows its button disabled until then.
bool BreakSession::endButtonEnabled() const {
    if (readyToEndBreak_) return true;
    const auto& c = *breakItem_->controls();
    if (!c.showSkip()) return false;
    if (!controlsEnabled_) return false;
    // skipsRemaining() matters only under limitSkip; without a limit, 0 left still allows a skip.
    if (!c.limitSkip()) return true;
    return breakItem_->skipsRemaining() > 0;
}

// An acknowledged message keeps its 70 even while it is being dismissed; otherwise the area drops
// to 0 as soon as dismissing starts.
double BreakSession::messageAreaHeight() const {
    if (message_ && !messageDismissing_) return 70.0;
    return messageAcknowledged_ ? 70.0 : 0.0;
}

// The parts add up: with counters and no overflow, a message and actions 300 high, it is 139 + 70
// + (240 + 17) = 466. Action content beyond 240 adds no height.
double BreakSession::controlPanelHeight() const {
    double base = 82.0;
    if (mode_ != Mode::preview && showsControlButtons())
        base = showsDeferCounters() ? 139.0 + countersOverflowHeight_ : 118.0;
    const double actions = manualActions().empty() ? 0.0 : std::min(manualActionsContentHeight_, 240.0) + 17.0;
    return base + messageAreaHeight() + actions;
}

}  // namespace lumivex
