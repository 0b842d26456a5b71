#pragma once

#include "breakhelper/windows/Animation.h"
#include "breakhelper/windows/BreakWindow.h"
#include "breakhelper/windows/WindowServices.h"
#include "model/break/Display.h"

#include <memory>

namespace lumivex {

class BreakSession;

// The break window of one screen: tinted with the display's background, showing its theme page
// when there is one, faded in and out with the break. Main thread only.
class BreakScreenWindowController {
public:
    BreakScreenWindowController(const WindowServices& services, const ConnectedScreen& screen,
                                std::shared_ptr<BreakSession> session, std::shared_ptr<Break::Display> display);
    ~BreakScreenWindowController();

    // Orders the window in and fades it to the background's alpha over the break's beginning
    // seconds; afterwards it takes the mouse unless that alpha is 0.
    void show();
    // Fades to 0 over the break's ending seconds, then closes the window.
    void fadeOut();
    // One second after the window was ordered out: tears the theme page down and closes the window.
    void tearDownLater();
    // At once: the theme page goes, the window closes.
    void tearDownNow();

    BreakWindow& window() const { return *window_; }
    const std::shared_ptr<Break::Display>& display() const { return display_; }
    const std::shared_ptr<ThemeContentController>& themeController() const { return themeController_; }
    QColor tint() const { return tint_; }

private:
    void dropTheme();

    WindowServices services_;
    std::shared_ptr<BreakSession> session_;
    std::shared_ptr<Break::Display> display_;
    QColor tint_;
    std::unique_ptr<BreakWindow> window_;
    std::shared_ptr<ThemeContentController> themeController_;
    std::unique_ptr<Animation> fade_;
    std::unique_ptr<Wait> tearDown_;
};

// What a break window says when its theme's page cannot be shown.
QString themeFailureSentence(const QString& themeName);

// The colour of a display's background; with the random effect, `hue` replaces its hue.
QColor tintColor(const ColorComponents& background, std::optional<double> hue);

}  // namespace lumivex
