/*
 * Flashes the connected screens by fading a tinted window on each. The constructor builds the
 * windows, then present() orders them front and chains two runs of animate(), the second starting
 * from the first one's completion. When that ends, the windows close, over_ is set and the
 * caller's done runs.
 */
#include "breakhelper/windows/FlashScreenPresentation.h"

#include "breakhelper/windows/BreakScreenWindowController.h"

#include <algorithm>

namespace lumivex {

FlashScreenPresentation::FlashScreenPresentation(const WindowServices& services, const FlashScreenOptions& options)
    : services_(services), duration_(options.duration()), alpha_(options.flash.alpha()) {
    // One hue per flash, the same on every screen.
    std::optional<double> hue;
    // Without a random effect or a hue source, hue stays empty and tintColor gets no override.
    if (options.effect == DisplayEffect::random && services_.randomHue) hue = services_.randomHue();
    const QColor colour = tintColor(options.flash, hue);
    for (const auto& screen : connectedScreens(*services_.screens)) {
        auto window = std::make_unique<BreakWindow>(colour, services_.animatesOpacity);
        window->placeOn(screen.screen, screen.frame);
        windows_.push_back(std::move(window));
    }
}

void FlashScreenPresentation::animate(double alpha, std::function<void()> done) {
    std::vector<double> starts;
    for (const auto& w : windows_) starts.push_back(w->alpha());
    animation_ = std::make_unique<Animation>(
        services_.helper, duration_ * 0.5, alpha > 0 ? curve::easeOut : curve::easeIn,
        [this, starts, alpha](double e) {
            // Each window blends from its own starting alpha: from 0.4 towards 0, e = 0.5 gives
            // 0.2.
            for (size_t i = 0; i < starts.size(); ++i) windows_[i]->setAlpha(starts[i] + e * (alpha - starts[i]));
        },
        std::move(done));
}

void FlashScreenPresentation::present(std::function<void()> done) {
    for (const auto& w : windows_) w->orderFront();
    animate(alpha_, [this, done = std::move(done)]() mutable {
        animate(0.0, [this, done = std::move(done)] {
            for (const auto& w : windows_) w->closeWindow();
            over_ = true;
            done();
        });
    });
}

void WidgetFlashScreenPresenter::present(const FlashScreenOptions& options, std::function<void()> done) {
    // Finished presentations are dropped only here, so the last one stays in the list until
    // another flash is requested.
    std::erase_if(presentations_, [](const auto& p) { return p->isOver(); });
    presentations_.push_back(std::make_unique<FlashScreenPresentation>(services_, options));
    presentations_.back()->present(std::move(done));
}

}  // namespace lumivex
