/*
 * Creates the Schedule page's model and view and decides when the page reads its break again. Two
 * subscriptions made in buildView() feed the model: reschedules lead to a refresh, and highlight
 * requests are passed on by path. A reschedule that arrives while the page is hidden only sets
 * stale_, and viewDidLayout() later does the refresh it stands for.
 */
#include "settings-ui/schedule/SchedulePageController.h"

#include "scheduler/Scheduler.h"
#include "settings-ui/base/SettingsDestinationManager.h"
#include "settings-ui/schedule/SchedulePageModel.h"
#include "settings-ui/schedule/ScheduleView.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lumivex {

SchedulePageController::SchedulePageController(std::shared_ptr<SettingsContext> context,
                                               std::shared_ptr<Scheduler> scheduler,
                                               std::shared_ptr<CalendarManager> calendar, QObject* parent)
    : AbstractPageController(std::move(context), parent), scheduler_(std::move(scheduler)),
      calendar_(std::move(calendar)) {}

SchedulePageController::~SchedulePageController() = default;

// model_ and view_ are null until this has run, so the methods that can come earlier check model_.
// The model is a child of this controller, while the view belongs to the widget passed in.
void SchedulePageController::buildView(QWidget* view) {
    model_ = new SchedulePageModel(scheduler_, calendar_, context()->center, context()->defaults, this);
    model_->setController(this);
    model_->setQueue(context()->queue);
    view_ = new ScheduleView(model_, context()->highlighter, view);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    // The callbacks hold a guarded pointer, which turns null once the controller is destroyed.
    QPointer<SchedulePageController> self = this;
    // A reschedule of any break refreshes the page; its object is not looked at. A pass that
    // reschedules every break refreshes it once, and a page nobody sees when it is next shown.
    rescheduled_ = context()->center->addObserver(Scheduler::breakRescheduledNotification, [self](const Notification&) {
        if (!self || !self->model_) return;
        if (!self->view()->isVisible()) {
            self->stale_ = true;
            return;
        }
        // The pointers are checked again when the closure runs, and breakItem() is read then too,
        // so a selection changed in between is respected.
        self->scheduler_->coalesce(self.data(), [self] {
            if (self && self->model_) self->model_->refresh(self->breakItem());
        });
    });
    highlight_ = context()->center->addObserver(
        SettingsDestinationManager::highlightDestinationNotification, [self](const Notification& notification) {
            // The pointer form of any_cast gives null for an object of another type instead of
            // throwing.
            const auto* path = std::any_cast<QString>(&notification.object);
            if (self && self->model_ && path) self->model_->handleHighlightRequest(*path);
        });
}

void SchedulePageController::viewDidLoad() {
    AbstractPageController::viewDidLoad();
    reload();
}

void SchedulePageController::viewDidLayout() {
    AbstractPageController::viewDidLayout();
    if (!stale_ || !model_) return;
    // Cleared before the refresh, so that a reschedule arriving during it can mark the page again.
    stale_ = false;
    model_->refresh(breakItem());
}

bool SchedulePageController::maintainPageControls() {
    if (model_) model_->refresh(breakItem());
    return AbstractPageController::maintainPageControls();
}

}  // namespace lumivex
