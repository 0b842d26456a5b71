#pragma once

#include "breakhelper/FlashScreenPresenter.h"
#include "breakhelper/windows/Animation.h"
#include "breakhelper/windows/BreakWindow.h"
#include "breakhelper/windows/WindowServices.h"

#include <functional>
#include <memory>
#include <vector>

namespace lumivex {

// One flash: a window per screen that rises to the flash colour's alpha over half the length,
// falls back to 0 over the other half, and closes. The windows never take the mouse.
class FlashScreenPresentation {
public:
    FlashScreenPresentation(const WindowServices& services, const FlashScreenOptions& options);

    void present(std::function<void()> done);
    void animate(double alpha, std::function<void()> done);

    const std::vector<std::unique_ptr<BreakWindow>>& windows() const { return windows_; }
    double duration() const { return duration_; }
    double alpha() const { return alpha_; }
    bool isOver() const { return over_; }

private:
    WindowServices services_;
    std::vector<std::unique_ptr<BreakWindow>> windows_;
    double duration_;
    double alpha_;
    std::unique_ptr<Animation> animation_;
    bool over_ = false;
};

// Shows each requested flash with its own presentation; several may run at once.
class WidgetFlashScreenPresenter final : public FlashScreenPresenter {
public:
    explicit WidgetFlashScreenPresenter(WindowServices services) : services_(std::move(services)) {}
    void present(const FlashScreenOptions& options, std::function<void()> done) override;
    const std::vector<std::unique_ptr<FlashScreenPresentation>>& presentations() const { return presentations_; }

private:
    WindowServices services_;
    std::vector<std::unique_ptr<FlashScreenPresentation>> presentations_;
};

}  // namespace lumivex
