/*
 * Runs one screen's break window from creation through fade-in and fade-out to teardown.
 * Construction picks the tint, places the window and starts loading a theme page if one applies;
 * the tint remains as the fallback when there is no page or it fails. Showing and fading out share
 * one animation slot, so starting either cancels the other along with its completion step.
 * Teardown stops the animation before it hides the window, detaches the page and closes.
 */
#include "breakhelper/windows/BreakScreenWindowController.h"

#include "breakhelper/BreakSession.h"
#include "model/break/Controls.h"
#include "platform/Log.h"

#include <algorithm>

namespace lumivex {

QColor tintColor(const ColorComponents& background, std::optional<double> hue) {
    // QColor accepts HSV components only from 0 to 1, so values outside that range are clamped, a
    // supplied hue included.
    const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromHsvF(static_cast<float>(unit(hue.value_or(background.hue()))),
                            static_cast<float>(unit(background.saturation())),
                            static_cast<float>(unit(background.brightness())),
                            static_cast<float>(unit(background.alpha())));
}

BreakScreenWindowController::BreakScreenWindowController(const WindowServices& services, const ConnectedScreen& screen,
                                                         std::shared_ptr<BreakSession> session,
                                                         std::shared_ptr<Break::Display> display)
    : services_(services), session_(std::move(session)), display_(std::move(display)) {
    std::optional<double> hue;
    // Without the random effect or a hue source, this stays empty and tintColor keeps the
    // background's own hue.
    if (display_->effect() == Break::Display::Effect::random && services_.randomHue) hue = services_.randomHue();
    tint_ = tintColor(display_->background(), hue);
    window_ = std::make_unique<BreakWindow>(tint_, services_.animatesOpacity);
    window_->setAsksNoFocus(services_.focusUnderPointerOnly);
    window_->placeOn(screen.screen, screen.frame);

    if (display_->themeName() != Break::Display::blankTheme && services_.themes) {
        // The factory may return null, in which case the window shows just its tint.
        themeController_ = services_.themes(session_->breakItem(), session_->settings(), display_, true);
        if (themeController_) {
            window_->setContent(themeController_->webView());
            // A page that failed would show the web engine's own error page (or nothing): the tint
            // stays instead, with a sentence of ours.
            themeController_->setLoadFinishedHandler([this](bool ok) {
                // A page that moved on from a failed load to one that worked is shown after all.
                if (ok) return window_->setNotice({});
                // Hidden rather than removed, so the controller keeps its view until dropTheme.
                if (QWidget* view = themeController_ ? themeController_->webView() : nullptr) view->hide();
                window_->setNotice(themeFailureSentence(display_->themeName()));
                log::line(QStringLiteral("The page of the '%1' theme could not be shown").arg(display_->themeName()));
            });
            themeController_->loadTheme();
        }
    }
    // Blur behind a window exists only on some compositors; the tint stands in for it everywhere.
    if (session_->logsChanges()) {
        log::line(QStringLiteral("break window: %1; background color: %2; alpha: %3")
                      .arg(screen.description.name, tint_.name(QColor::HexArgb))
                      .arg(display_->background().alpha(), 0, 'f', 6));
        // QString's arg() gives braces no special meaning, so the doubled ones are printed as
        // written.
        const QRect& f = screen.frame;
        log::line(QStringLiteral("frame: {{%1, %2}, {%3, %4}}").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
    }
}

BreakScreenWindowController::~BreakScreenWindowController() = default;

void BreakScreenWindowController::show() {
    window_->orderFront();
    // Starting from the current alpha avoids a jump if the window is already partly shown. From 0
    // to 0.8, half the time gives an eased progress of 0.75 and an alpha of 0.6.
    const double from = window_->alpha();
    const double to = display_->background().alpha();
    fade_ = std::make_unique<Animation>(
        services_.helper, static_cast<double>(session_->breakItem()->controls()->beginningSeconds()), curve::easeOut,
        [this, from, to](double e) { window_->setAlpha(from + e * (to - from)); },
        [this, to] {
            if (to > 0) window_->setIgnoresMouseEvents(false);
        });
}

void BreakScreenWindowController::fadeOut() {
    // An interrupted fade-in continues down from the alpha it had reached. From 0.8, half the time
    // gives an eased progress of 0.25 and an alpha of 0.6.
    const double from = window_->alpha();
    // Where no fade can be drawn the window would stay fully shown for the whole fade: it goes
    // at once, as the break has ended.
    const double duration = services_.animatesOpacity ? static_cast<double>(session_->breakItem()->controls()->endingSeconds()) : 0.0;
    // Even with a duration of 0, the closing happens on a later turn of the event loop, not inside
    // this call.
    fade_ = std::make_unique<Animation>(
        services_.helper, duration, curve::easeIn,
        [this, from](double e) { window_->setAlpha(from * (1.0 - e)); }, [this] { window_->closeWindow(); });
}

void BreakScreenWindowController::tearDownLater() {
    tearDown_ = std::make_unique<Wait>(services_.helper, 1.0, [this] {
        if (session_->logsChanges()) log::line(QStringLiteral("Tearing down view hierarchy"));
        tearDownNow();
    });
}

QString themeFailureSentence(const QString& themeName) {
    return QStringLiteral("The \u201C%1\u201D theme cannot be shown: its page did not load.").arg(themeName);
}

// The handler is cleared first because it captures this controller and writes to the window, while
// the theme controller is shared and may outlive both. The window lets go of the view before the
// reference to its controller is released.
void BreakScreenWindowController::dropTheme() {
    if (themeController_) {
        themeController_->setLoadFinishedHandler({});
        themeController_->tearDown();
    }
    window_->setContent(nullptr);
    themeController_.reset();
}

void BreakScreenWindowController::tearDownNow() {
    tearDown_.reset();
    // A fade left running could still change the alpha, and with it the window's visibility,
    // during teardown.
    fade_.reset();
    window_->orderOut();
    dropTheme();
    window_->closeWindow();
}

}  // namespace lumivex
