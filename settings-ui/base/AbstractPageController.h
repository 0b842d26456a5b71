#pragma once

#include "core/widgets/ViewController.h"
#include "settings-ui/base/DelayedCall.h"
#include "settings-ui/base/SettingsContext.h"

#include <any>
#include <memory>

namespace lumivex {

class AbstractDetailController;
class BreakBridge;
class SettingsBridge;

// A page that a pane switches between inside itself (the Break pane's Name page, say). The
// page shows the pane's break, keeps its own controls in maintainPageControls (which the pane runs
// from its maintainControls), and saves like a pane. Main thread only.
class AbstractPageController : public ViewController {
    Q_OBJECT
public:
    explicit AbstractPageController(std::shared_ptr<SettingsContext> context, QObject* parent = nullptr);
    ~AbstractPageController() override;

    const std::shared_ptr<SettingsContext>& context() const { return context_; }
    std::shared_ptr<BreakBridge> breakItem() const { return breakItem_.lock(); }
    void setBreakItem(const std::shared_ptr<BreakBridge>& item) { breakItem_ = item; }
    const std::any& accessoryViews() const { return accessoryViews_; }
    void setAccessoryViews(std::any views) { accessoryViews_ = std::move(views); }
    bool isReloadPending() const { return delayedReload_.isPending(); }

    // The pane that hosts the page: the parent of its container.
    AbstractDetailController* detailController() const;
    QWidget* window();
    virtual std::shared_ptr<SettingsBridge> settings() const;

    // The pane's maintainControls; false when the page is in no pane.
    bool maintainControls();
    virtual bool maintainPageControls() { return true; }
    virtual bool validate();
    virtual bool wantAddButton() const { return false; }
    virtual bool wantShareButton() const { return false; }
    virtual bool wantSlider() const { return false; }
    virtual void performAddButton(QObject* sender) { (void)sender; }
    virtual void performShareButton(QObject* sender) { (void)sender; }
    virtual void performSlider(QObject* sender) { (void)sender; }
    // Cancels a delayed reload and brings the pane's controls up to date.
    virtual void reload();
    // One reload, `seconds` after the last request.
    void reloadAfterDelay(double seconds);
    virtual void saveSettings();
    virtual void delayedSaveSettings();

protected:
    virtual void buildView(QWidget* view) { (void)view; }
    QWidget* loadView() override;
    virtual void viewDidLayout() {}
    virtual void viewDidDisappear();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<SettingsContext> context_;
    std::weak_ptr<BreakBridge> breakItem_;
    std::any accessoryViews_;
    DelayedCall delayedReload_;
};

}  // namespace lumivex
