#pragma once

#include "model/break/Break.h"
#include "model/settings/Settings.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace lumivex {

// The theme page of one break window: a web view with its script bridge, made for a break, its
// settings and one display. The break windows host its view and tear it down; how the page is
// loaded and answered belongs to the theme library. Main thread only.
class ThemeContentController {
public:
    virtual ~ThemeContentController() = default;

    // The view that shows the page; made with the controller and living as long as it.
    virtual QWidget* webView() = 0;
    // The names under which the page's script-message handlers are registered.
    virtual QStringList messageNames() const = 0;
    // Loads the display's theme; a theme that cannot be loaded shows the controller's error page.
    virtual void loadTheme() = 0;
    // Stops loading, removes every script-message handler and takes the view out of its parent.
    virtual void tearDown() = 0;
    // The message of the last error page shown; none until one is shown.
    virtual std::optional<QString> loadingError() const = 0;
    // Called when the page (or error page) has loaded, with false when it failed or no page could
    // be shown at all.
    virtual void setLoadFinishedHandler(std::function<void(bool ok)> handler) = 0;
    // The break's control panel over this page (a top-level window): a page of ours lays its text
    // out clear of it, wherever it is and however it grows. Null for none.
    virtual void keepClearOf(QWidget* panelWindow) { (void)panelWindow; }
};

// Makes the controller of one break window (with `storesThemeSequence`, the page's theme-sequence
// reports are stored). Empty while no theme library is loaded: the windows then show their tint.
using ThemeContentControllerFactory = std::function<std::shared_ptr<ThemeContentController>(
    const std::shared_ptr<Break>& breakItem, const std::shared_ptr<Settings>& settings,
    const std::shared_ptr<Break::Display>& display, bool storesThemeSequence)>;

}  // namespace lumivex
