/*
 * Shows recorded activity as an outline of days that can be zoomed, and lets the user choose what
 * is tracked or clear it all. New activity, a change of date, a new scale and a clear end in
 * reload, which refreshes the delegate's model and then switches between the outline and the empty
 * label. The scale is kept in the settings document; magnification_ is its finer counterpart for
 * pinches, and the slider mirrors it. The view must be built before reload runs, since reload uses
 * the outline and its delegate unchecked.
 */
#include "settings-ui/activity/ActivityPageController.h"

#include "activity/ActivityManager.h"
#include "activity/ActivityNotification.h"
#include "activity/ActivityRecorder.h"
#include "core/CalendarContext.h"
#include "core/widgets/ButtonHelpers.h"
#include "model/settings/SettingsBridge.h"
#include "scheduler/Scheduler.h"
#include "settings-ui/activity/ActivityDetailController.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsPath.h"

#include <QMessageBox>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumivex {

namespace {
// The highest scale index, as indexes start at 0; it is also the slider's maximum.
constexpr int scaleSteps = Settings::Activity::scaleCount - 1;
}

// The context parameter has been moved into the base by the time hideLabel_ is initialised, so the
// queue is read through this->context(). The bare name would mean the emptied parameter.
ActivityPageController::ActivityPageController(std::shared_ptr<SettingsContext> context,
                                               std::shared_ptr<ActivityRecorder> recorder,
                                               std::shared_ptr<ActivityManager> manager, QObject* parent)
    : AbstractPageController(std::move(context), parent),
      recorder_(std::move(recorder)),
      manager_(std::move(manager)),
      hideLabel_(this->context()->queue) {
    setObjectName(QStringLiteral("activityActivityPage"));
}

// Null while there is no settings bridge; callers check for it and fall back to a default or do
// nothing.
std::shared_ptr<Settings::Activity> ActivityPageController::activitySettings() const {
    const auto bridge = settings();
    return bridge ? bridge->document()->activity() : nullptr;
}

Settings::Activity::Scale ActivityPageController::scale() const {
    const auto activity = activitySettings();
    return activity ? activity->scale() : Settings::Activity::Scale::fifteenMinutes;
}

// Either kind of tracking is enough. Without settings the answer is false, so toggleEnabled sees
// no start or stop.
bool ActivityPageController::trackingEnabled() const {
    const auto activity = activitySettings();
    return activity && (activity->trackBreaks() || activity->trackApps());
}

void ActivityPageController::buildView(QWidget* view) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    outline_ = new QTreeView(view);
    outline_->setObjectName(QStringLiteral("outlineView"));
    outline_->setHeaderHidden(true);
    outline_->setRootIsDecorated(false);
    outline_->setIndentation(0);
    // With uniform heights Qt would measure one row and use its height for the rest.
    outline_->setUniformRowHeights(false);
    // Scroll bar values are then pixels instead of rows, which the margin of 50 in
    // scrolledNearBottom relies on.
    outline_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    outline_->setSelectionMode(QAbstractItemView::NoSelection);
    outline_->setMouseTracking(true);
    // The delegate gets a function, not a value, so it can ask for the scale in force at that
    // moment and needs no notice when the slider or a pinch changes it.
    outlineDelegate_ = new ActivityOutlineDelegate(recorder_, context()->clock, [this] { return scale(); }, this);
    outline_->setModel(outlineDelegate_);
    outline_->setItemDelegate(new ActivityOutlineItemDelegate(outline_));
    // A day's row opens and closes with a click: the rows have no branch arrows of their own.
    connect(outline_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (outlineDelegate_->dayAt(index)) outline_->setExpanded(index, !outline_->isExpanded(index));
    });
    // The viewport, not the tree view itself, is the object eventFilter compares with when a
    // native gesture arrives.
    outline_->viewport()->installEventFilter(this);
    outline_->grabGesture(Qt::PinchGesture);
    layout->addWidget(outline_, 1);
    none_ = new QLabel(QStringLiteral("No Activity"), view);
    none_->setObjectName(QStringLiteral("noneView"));
    none_->setAlignment(Qt::AlignCenter);
    none_->hide();
    layout->addWidget(none_, 1);

    trackMenu_ = new QMenu(view);
    trackMenu_->setObjectName(QStringLiteral("trackMenu"));
    trackBreaksItem_ = trackMenu_->addAction(QStringLiteral("Track Breaks"), this, &ActivityPageController::toggleTrackBreaks);
    trackBreaksItem_->setCheckable(true);
    trackAppsItem_ = trackMenu_->addAction(QStringLiteral("Track Apps"), this, &ActivityPageController::toggleTrackApps);
    trackAppsItem_->setCheckable(true);
    trackMenu_->addSeparator();
    trackMenu_->addAction(QStringLiteral("Clear Activity…"), this, &ActivityPageController::clearActivity);

    // Ten units of magnification stand for one step of the scale: a stored scale with index 3
    // starts at 30, and the first pinch goes on from there.
    magnification_ = static_cast<double>(scale()) * 10;
    if (const auto views = activityAccessoryViews(*this); views && views->zoomSlider) {
        // Setting the range or the value can emit valueChanged; blocking it keeps this first
        // synchronisation from looking like a move by the user.
        const QSignalBlocker blocker(views->zoomSlider.data());
        views->zoomSlider->setRange(0, scaleSteps);
        views->zoomSlider->setValue(static_cast<int>(scale()));
    }
    const auto center = context()->center;
    if (center) {
        // The guarded pointer turns null when the controller is destroyed, so a notification that
        // still arrives does nothing.
        QPointer<ActivityPageController> self = this;
        const auto added = [self](const Notification&) {
            if (self) self->activityAdded();
        };
        observers_.push_back(center->addObserver(ActivityNotification::loaded(), added));
        observers_.push_back(center->addObserver(ActivityNotification::added(), added));
        // The scheduler reschedules when it has followed a change of the clock or of the zone.
        observers_.push_back(center->addObserver(Scheduler::breakRescheduledNotification, [self](const Notification&) {
            if (self) self->followDate();
        }));
    }
    if (context()->clock) {
        QPointer<ActivityPageController> self = this;
        clockSet_ = context()->clock->observeWallClockSet([self] {
            if (self) self->followDate();
        });
    }
    // The first load waits for viewDidLayout, where the outline can also be scrolled to its end.
    // Until then followDate leaves the rows alone and only arms the timer.
    shouldReload_ = true;
}

// Schedules one call of followDate just after the next local midnight. At 22:00, the day's start
// plus 26 hours is 02:00 tomorrow on a 24-hour day, whose own start is 00:00, so the delay is
// 7200.05 seconds. The extra 0.05 puts the wake-up past the boundary.
void ActivityPageController::armDateTimer() {
    const auto& clock = context()->clock;
    if (!clock || !context()->queue) return;
    const Date now = clock->now();
    const CalendarContext calendar = CalendarContext::current();
    // The first moment of the next day: a day is 23 to 25 hours long, so 26 hours on from its start
    // is always in the next one.
    const Date next = calendar.startOfDay(calendar.startOfDay(now).addingTimeInterval(26 * 3600));
    // Queued calls are not cancelled. Each arming takes a new number, and a call holding an older
    // one does nothing, so only the latest wake-up acts.
    const quint64 serial = ++dateTimerSerial_;
    QPointer<ActivityPageController> self = this;
    // The queue counts its delay on the uptime clock: a clock set meanwhile re-arms it through
    // followDate, and one that fires early finds the same date and waits again.
    context()->queue->asyncAfter(std::max(0.0, next.timeIntervalSince(now)) + 0.05, [self, serial] {
        if (self && self->dateTimerSerial_ == serial) self->followDate();
    });
}

// Rereads the rows only if the date has changed, but re-arms the timer in either case, because a
// clock or zone that was set moves the next midnight even when the date stays the same.
void ActivityPageController::followDate() {
    const auto& clock = context()->clock;
    if (!clock) return;
    if (CalendarContext::current().day(clock->now()) != shownDate_ && outline_ && !shouldReload_) activityAdded();
    armDateTimer();
}

void ActivityPageController::viewDidLayout() {
    if (context()->highlighter) {
        QList<QWidget*> controls{outline_};
        // The accessory controls may be missing, so only those that exist join the outline as
        // highlight targets.
        if (const auto views = activityAccessoryViews(*this)) {
            if (views->activityButton) controls.append(views->activityButton);
            if (views->zoomSlider) controls.append(views->zoomSlider);
        }
        context()->highlighter->registerTargetInView(view(), controls, SettingsPath::settingsActivityTracking());
    }
    // Layout can happen many times, but loading and the jump to the bottom happen once per built
    // view; later layouts keep the user's scroll position.
    if (shouldReload_) {
        shouldReload_ = false;
        reload();
        scrollToBottom();
    }
}

// Refreshes the model first, so that expanding the days and hasActivity work on the new rows. With
// no activity the slider is disabled and the label takes the outline's place.
void ActivityPageController::reload() {
    if (context()->clock) {
        const QDate today = CalendarContext::current().day(context()->clock->now());
        // shownDate_ starts as a null date, so the first reload always arms the midnight timer;
        // later ones do so only when the date has moved on.
        if (std::exchange(shownDate_, today) != today) armDateTimer();
    }
    outlineDelegate_->reload();
    outlineDelegate_->expandDaysWithOutlineView(outline_);
    const bool activity = outlineDelegate_->hasActivity();
    if (const auto views = activityAccessoryViews(*this); views && views->zoomSlider) views->zoomSlider->setEnabled(activity);
    outline_->setVisible(activity);
    none_->setVisible(!activity);
    AbstractPageController::reload();
}

// True within 50 pixels of the end: with a maximum of 400, a value of 350 counts and 349 does not.
// A list too short to scroll has value and maximum 0 and counts as well.
bool ActivityPageController::scrolledNearBottom() const {
    const QScrollBar* bar = outline_->verticalScrollBar();
    return bar->value() >= bar->maximum() - 50;
}

void ActivityPageController::scrollToBottom() { outlineDelegate_->scrollToBottomWithOutlineView(outline_); }

// Follows new rows only if the user was already near the end; otherwise the old position is put
// back. Both readings come before reload, which can change the scroll bar's range and value.
void ActivityPageController::activityAdded() {
    const bool nearBottom = scrolledNearBottom();
    const int position = outline_->verticalScrollBar()->value();
    reload();
    if (nearBottom)
        scrollToBottom();
    else
        outline_->verticalScrollBar()->setValue(position);
}

// The check marks are read from the settings each time the menu opens. setChecked does not emit
// triggered, so this does not run the toggle methods.
void ActivityPageController::performAddButton(QObject* sender) {
    const auto activity = activitySettings();
    trackBreaksItem_->setChecked(activity && activity->trackBreaks());
    trackAppsItem_->setChecked(activity && activity->trackApps());
    if (auto* button = qobject_cast<QAbstractButton*>(sender)) zarvo_displayMenu(button, trackMenu_, 3.0);
}

// A checkable item has flipped its check mark when it fires: it now shows the new value.
void ActivityPageController::toggleTrackBreaks() {
    const bool on = trackBreaksItem_->isChecked();
    toggleEnabled([this, on] {
        if (const auto activity = activitySettings()) activity->setTrackBreaks(on);
    });
}

void ActivityPageController::toggleTrackApps() {
    const bool on = trackAppsItem_->isChecked();
    toggleEnabled([this, on] {
        if (const auto activity = activitySettings()) activity->setTrackApps(on);
    });
}

// Compares tracking as a whole before and after the change, so the manager hears only of real
// starts and stops. Turning on apps while breaks are tracked calls neither method; turning off the
// last of the two calls stoppingTracking. The new setting is stored before the manager is told.
void ActivityPageController::toggleEnabled(const std::function<void()>& change) {
    const bool wasEnabled = trackingEnabled();
    change();
    maintainControls();
    const bool enabled = trackingEnabled();
    if (!manager_) return;
    if (!wasEnabled && enabled) manager_->startingTracking();
    if (wasEnabled && !enabled) manager_->stoppingTracking();
}

void ActivityPageController::clearActivity() {
    auto* alert = new QMessageBox(QMessageBox::Critical, QString(), QStringLiteral("Are you sure you wish to clear all of the activity?"),
                                  QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("clearActivityAlert"));
    alert->setInformativeText(QStringLiteral("This can not be undone."));
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* clear = alert->addButton(QStringLiteral("Clear"), QMessageBox::DestructiveRole);
    // open() returns at once and the answer comes later through buttonClicked. The alert deletes
    // itself on closing, so it must not be kept or used afterwards.
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ActivityPageController> self = this;
    connect(alert, &QMessageBox::buttonClicked, this, [self, clear](QAbstractButton* button) {
        // Only the Clear button goes on; Cancel leaves the activity untouched.
        if (!self || button != clear) return;
        if (self->manager_) self->manager_->clearAllActivity();
        self->reload();
    });
    alert->open();
}

void ActivityPageController::performSlider(QObject* sender) {
    auto* slider = qobject_cast<QSlider*>(sender);
    if (!slider) return;
    const int value = slider->value();
    // Comes before the early return, so the label's hiding is scheduled even when the slider rests
    // on the current scale.
    hideZoomLabel();
    const auto activity = activitySettings();
    if (!activity || value == static_cast<int>(activity->scale())) return;
    // The scale is stored before the label and the rows are updated, as both read it back through
    // scale().
    if (const auto chosen = Settings::Activity::scaleAtIndex(value)) activity->setScale(*chosen);
    // Keeps pinches in step with the slider: after a move to 4, the next pinch starts from 40.
    magnification_ = value * 10.0;
    updateZoomLabel();
    maintainControls();
    reload();
}

// Every call schedules the label's hiding, but only a running pinch changes the scale. The total
// is added to the value saved at the gesture's start, not to the last result, so repeated events
// do not count earlier movement twice.
void ActivityPageController::zoomGesture(double total, bool changed) {
    hideZoomLabel();
    if (!changed) return;
    magnification_ = std::clamp(gestureStart_ + total, 0.0, scaleSteps * 10.0);
    // std::round takes a half away from zero.
    const int index = static_cast<int>(std::round(magnification_ / scaleSteps));
    const auto activity = activitySettings();
    // Many small pinch events land on the same index; leaving here spares a reload for each of
    // them.
    if (!activity || index == static_cast<int>(activity->scale())) return;
    if (const auto chosen = Settings::Activity::scaleAtIndex(index)) activity->setScale(*chosen);
    if (const auto views = activityAccessoryViews(*this); views && views->zoomSlider) {
        // Without the blocker, moving the slider to match the pinch would report a change as if
        // the user had dragged it.
        const QSignalBlocker blocker(views->zoomSlider.data());
        views->zoomSlider->setValue(index);
    }
    updateZoomLabel();
    maintainControls();
    reload();
}

bool ActivityPageController::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the filter also sees the events of the outline's own tear-down, when it can no
    // longer be asked for its viewport.
    if (event->type() == QEvent::NativeGesture && outline_ && watched == outline_->viewport()) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            gestureTotal_ = 0;
            gestureStart_ = magnification_;
            zoomGesture(gestureTotal_, false);
            return true;
        case Qt::ZoomNativeGesture:
            // Each zoom event carries only its own increment, so the sum is kept here and reset
            // when a gesture begins.
            gestureTotal_ += gesture->value();
            zoomGesture(gestureTotal_, true);
            return true;
        case Qt::EndNativeGesture:
            // Passing false changes no scale; it only schedules the label's hiding again from the
            // end of the pinch.
            zoomGesture(gestureTotal_, false);
            return true;
        default: break;
        }
    }
    return AbstractPageController::eventFilter(watched, event);
}

// Reads the stored scale, so call it after setScale. It only shows the label; hideZoomLabel has to
// be called as well for it to disappear.
void ActivityPageController::updateZoomLabel() {
    const auto views = activityAccessoryViews(*this);
    if (!views || !views->zoomLabel) return;
    views->zoomLabel->setText(Settings::Activity::scaleDescription(scale()));
    views->zoomLabel->show();
}

// Schedules the hiding one second ahead. The accessory views are looked up when the call fires, as
// they may have changed or gone by then.
void ActivityPageController::hideZoomLabel() {
    QPointer<ActivityPageController> self = this;
    hideLabel_.schedule(1.0, [self] {
        if (!self) return;
        if (const auto views = activityAccessoryViews(*self); views && views->zoomLabel) views->zoomLabel->hide();
    });
}

}  // namespace lumivex
