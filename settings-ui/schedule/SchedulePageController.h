#pragma once

#include "platform/Subscription.h"
#include "settings-ui/base/AbstractPageController.h"

#include <memory>

namespace lumivex {

class CalendarManager;
class Scheduler;
class SchedulePageModel;
class ScheduleView;

// The Break pane's Schedule page: when the selected break is due, how long it lasts, and what
// follows from each edit. It refreshes on every pane refresh and on every reschedule of any break
// (once per pass, and only while it can be seen).
class SchedulePageController final : public AbstractPageController {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("breakSchedulePage"); }

    SchedulePageController(std::shared_ptr<SettingsContext> context, std::shared_ptr<Scheduler> scheduler,
                           std::shared_ptr<CalendarManager> calendar, QObject* parent = nullptr);
    ~SchedulePageController() override;

    SchedulePageModel* model() const { return model_; }
    ScheduleView* scheduleView() const { return view_; }
    bool maintainPageControls() override;

protected:
    void buildView(QWidget* view) override;
    void viewDidLoad() override;
    void viewDidLayout() override;

private:
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<CalendarManager> calendar_;
    SchedulePageModel* model_ = nullptr;
    ScheduleView* view_ = nullptr;
    Subscription rescheduled_;
    Subscription highlight_;
    // A reschedule came while the page was hidden.
    bool stale_ = false;
};

}  // namespace lumivex
