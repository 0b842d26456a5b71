#pragma once

#include "breakhelper/BreakWindowCoordinator.h"
#include "breakhelper/FlashScreenPresenter.h"
#include "breakhelper/HelperServices.h"

#include <memory>
#include <vector>

namespace lumivex {

// Until the break windows and the flash windows are built, the program runs with these: they show
// nothing, log what they were asked when the break logs its changes, and take the time a fade or
// a flash would take, so the break's timing and reports are those of the real thing.
class StandInWindowCoordinator final : public BreakWindowCoordinator {
public:
    StandInWindowCoordinator(HelperServices services, const std::shared_ptr<BreakSession>& session);

    void show() override;
    void makeBreakWindows() override;
    void fadeOutBreakWindows() override;
    void hideBreakWindows() override;
    void tearDown() override;
    void animatePanels(double alpha, double duration, std::function<void()> completion) override;
    void startPanelVisibilityTracking() override {}
    void resizeControlPanels() override {}
    void closeControlPanels() override;

private:
    void note(const QString& what) const;

    HelperServices services_;
    std::weak_ptr<BreakSession> session_;
    std::vector<std::unique_ptr<Wait>> fades_;
};

class StandInFlashScreenPresenter final : public FlashScreenPresenter {
public:
    explicit StandInFlashScreenPresenter(HelperServices services) : services_(std::move(services)) {}
    void present(const FlashScreenOptions& options, std::function<void()> done) override;

private:
    HelperServices services_;
    std::vector<std::unique_ptr<Wait>> flashes_;
};

}  // namespace lumivex
