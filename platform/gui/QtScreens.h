#pragma once

#include "platform/Screens.h"
#include "platform/gui/WaylandOutputs.h"

#include <functional>
#include <mutex>

class QScreen;

namespace lumivex {

// The screens of the running QGuiApplication. Without one (a program with no GUI) there are none.
// On a Wayland desktop each screen carries the compositor's name, make and model for its output,
// whether this program runs as a Wayland client or through XWayland.
class QtScreens final : public Screens {
public:
    // `outputs`: the compositor's outputs (tests give their own); by default asked over Wayland.
    explicit QtScreens(std::function<QList<WaylandOutput>()> outputs = {});

    QList<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> mainScreen() const override;

    static ScreenDescription describe(const QScreen& screen);
    // Gives each screen the name, make and model of the compositor's output at its place (its
    // top-left corner, which Qt keeps in the compositor's coordinates at any scale factor); a
    // screen no output matches keeps its own. An output left alone and a screen left alone are
    // taken to be the same.
    static void nameAfterOutputs(QList<ScreenDescription>& screens, const QList<WaylandOutput>& outputs);

private:
    QList<WaylandOutput> outputsFor(const QList<ScreenDescription>& screens) const;

    std::function<QList<WaylandOutput>()> outputs_;
    // The compositor is asked again only when the screens change.
    mutable std::mutex cacheLock_;
    mutable QList<ScreenDescription> cachedFor_;
    mutable QList<WaylandOutput> cachedOutputs_;
};

}  // namespace lumivex
