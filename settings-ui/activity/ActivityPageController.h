#pragma once

#include "activity/widgets/ActivityOutlineDelegate.h"
#include "platform/Subscription.h"
#include "settings-ui/base/AbstractPageController.h"
#include "settings-ui/base/DelayedCall.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

namespace lumivex {

class ActivityManager;
class ActivityRecorder;

// The Activity page: the activity outline with its zoom (slider and pinch) and the tracking
// options menu; an empty view while today has no activity.
class ActivityPageController final : public AbstractPageController {
    Q_OBJECT
public:
    ActivityPageController(std::shared_ptr<SettingsContext> context, std::shared_ptr<ActivityRecorder> recorder,
                           std::shared_ptr<ActivityManager> manager, QObject* parent = nullptr);

    bool wantAddButton() const override { return true; }
    bool wantSlider() const override { return true; }
    void performAddButton(QObject* sender) override;
    void performSlider(QObject* sender) override;
    void reload() override;

    void toggleTrackBreaks();
    void toggleTrackApps();
    void toggleEnabled(const std::function<void()>& change);
    void clearActivity();
    void activityAdded();
    // A pinch: `total` is the gesture's magnification so far; `changed` while it goes on.
    void zoomGesture(double total, bool changed);
    bool scrolledNearBottom() const;
    // The days' headings ("Today", "Yesterday", a date) read again when the date shown as today is
    // no longer the clock's: at the next local midnight, and when the clock or the zone was set.
    void followDate();
    void scrollToBottom();
    void updateZoomLabel();
    void hideZoomLabel();

    double magnification() const { return magnification_; }
    QTreeView* outlineView() const { return outline_; }
    QWidget* noneView() const { return none_; }
    QMenu* trackMenu() const { return trackMenu_; }
    ActivityOutlineDelegate* outlineDelegate() const { return outlineDelegate_; }

protected:
    void buildView(QWidget* view) override;
    void viewDidLayout() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<Settings::Activity> activitySettings() const;
    Settings::Activity::Scale scale() const;
    bool trackingEnabled() const;

    std::shared_ptr<ActivityRecorder> recorder_;
    std::shared_ptr<ActivityManager> manager_;
    QTreeView* outline_ = nullptr;
    QLabel* none_ = nullptr;
    QMenu* trackMenu_ = nullptr;
    QAction* trackBreaksItem_ = nullptr;
    QAction* trackAppsItem_ = nullptr;
    ActivityOutlineDelegate* outlineDelegate_ = nullptr;
    bool shouldReload_ = true;
    double magnification_ = 0;
    double gestureStart_ = 0;
    double gestureTotal_ = 0;
    void armDateTimer();

    DelayedCall hideLabel_;
    std::vector<Subscription> observers_;
    Subscription clockSet_;
    // The date the headings were read on, and the one pending wake-up at the next midnight.
    QDate shownDate_;
    quint64 dateTimerSerial_ = 0;
};

}  // namespace lumivex
