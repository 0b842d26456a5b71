/*
 * Holds the page's state and carries edits into the break's controls. The setters for buttons pass
 * a change to edit, which applies it and calls maintain, so that the pane or the page refreshes;
 * without a break they change nothing. The More Options flag takes another path: it is kept in the
 * defaults and has its own signal.
 */
#include "settings-ui/controls/ControlsPageModel.h"

#include "model/break/BreakBridge.h"
#include "model/break/BreakDisplay.h"
#include "platform/UserDefaults.h"
#include "settings-ui/base/AbstractPageController.h"

#include <cmath>

namespace lumivex {

const QStringList& ControlsPageModel::moreOptionsPaths() {
    static const QStringList paths = [] {
        QStringList list;
        for (const char* leaf : {"panelVisibility", "ending", "guardrails", "showEndWhenDone", "deferDelay",
                                 "showDeferCounters", "limitPostpone", "limitSkip"})
            list << QStringLiteral("break.selected.controls.") + QLatin1String(leaf);
        return list;
    }();
    return paths;
}

ControlsPageModel::ControlsPageModel(AbstractPageController* controller, std::shared_ptr<UserDefaults> defaults)
    : controller_(controller), defaults_(std::move(defaults)) {
    // Goes through the setter, so the value just read is also written back; without defaults the
    // flag stays false.
    setShowsMoreOptions(defaults_ && defaults_->boolForKey(showsMoreOptionsKey));
}

void ControlsPageModel::setBreakItem(const std::shared_ptr<BreakBridge>& item) {
    // Compares the pointers, not the contents, so edits inside the same break need bumpRevision to
    // be noticed.
    if (breakItem_ == item) return;
    breakItem_ = item;
    emit changed();
}

void ControlsPageModel::bumpRevision() {
    ++revision_;
    emit changed();
}

void ControlsPageModel::setShowsMoreOptions(bool value) {
    const bool changedValue = value != showsMoreOptions_;
    showsMoreOptions_ = value;
    if (defaults_) defaults_->setBool(value, showsMoreOptionsKey);
    // Emitted last, so a slot that reads the flag or the defaults finds the new value.
    if (changedValue) emit showsMoreOptionsChanged(value);
}

void ControlsPageModel::highlightRequested(const QString& path) {
    if (moreOptionsPaths().contains(path)) setShowsMoreOptions(true);
}

Break::Controls* ControlsPageModel::controls() const {
    return breakItem_ ? breakItem_->document()->controls().get() : nullptr;
}

void ControlsPageModel::setButtonShown(Button button, bool shown) {
    edit([button, shown](Break::Controls& c) {
        switch (button) {
        case Button::postpone1: c.setShowPostpone1(shown); break;
        case Button::postpone2: c.setShowPostpone2(shown); break;
        case Button::skip: c.setShowSkip(shown); break;
        }
        // Checked after the switch above, so it sees the button's new state. Showing a button
        // again does not bring the counters back.
        if (!c.showPostpone1() && !c.showPostpone2() && !c.showSkip()) c.setShowDeferCounters(false);
    });
}

void ControlsPageModel::setShowEndEarly(bool shown) {
    const double duration = breakItem_ ? breakItem_->durationTimeInterval() : 0;
    edit([shown, duration](Break::Controls& c) {
        c.setShowEndEarly(shown);
        // Hiding the button leaves the interval as it was, ready for the next time it is shown.
        if (!shown) return;
        if (const auto fitted = fittedEndEarlyInterval(duration, *c.endEarlyInterval()))
            c.setEndEarlyInterval(std::make_shared<Interval>(*fitted));
    });
}

void ControlsPageModel::maintain() {
    // Through the pane when the page is in one (it refreshes the page and saves the break).
    if (controller_ && controller_->maintainControls()) return;
    if (controller_) controller_->maintainPageControls();
    else bumpRevision();
}

bool ControlsPageModel::hasThemedDisplay() const {
    if (!breakItem_) return false;
    for (const auto& display : breakItem_->displays()) {
        const QString theme = display->themeName();
        if (!theme.isEmpty() && theme != QLatin1String("[NONE]")) return true;
    }
    return false;
}

std::optional<Interval> ControlsPageModel::fittedEndEarlyInterval(double durationSeconds, const Interval& endEarly) {
    // An interval equal to the duration does not fit either: a 300 second break with 5 minutes
    // gives half, 150 seconds, cut to 2 minutes. A 90 second break gives 45 seconds, and a 1
    // second break is raised from 0 to 1.
    if (!(durationSeconds <= endEarly.timeInterval())) return std::nullopt;
    const double half = durationSeconds / 2;
    if (half < 60) return Interval(std::max<qint64>(1, qint64(std::trunc(half))), Interval::Units::second);
    return Interval(qint64(std::trunc(half / 60)), Interval::Units::minute);
}

}  // namespace lumivex
