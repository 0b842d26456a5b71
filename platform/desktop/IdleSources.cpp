#include "platform/desktop/IdleSources.h"

#include "platform/Log.h"
#include "platform/desktop/GnomeIdleSource.h"
#include "platform/desktop/ScreenSaverIdleSource.h"
#include "platform/desktop/WaylandIdleSource.h"
#include "platform/desktop/X11IdleSource.h"

#include <functional>
#include <vector>

namespace lumivex::IdleSources {
namespace {

class NoIdleSource final : public IdleSource {
public:
    bool isAvailable() const override { return false; }
    QString name() const override { return QStringLiteral("none"); }
    double secondsSinceLastInput(InputState) const override { return 0; }
    bool anyMouseButtonPressed() const override { return false; }
    double secondsSinceMouseUp(MouseButton) const override { return 1.0e9; }
    bool isTrustedForInputMonitoring(bool) override { return false; }
    Subscription monitorInputEvents(MonitorScope, std::function<void()>) override { return {}; }
};

}  // namespace

std::shared_ptr<IdleSource> make(std::shared_ptr<Clock> clock, const Options& options) {
    using Maker = std::function<std::shared_ptr<IdleSource>()>;
    const Maker x11 = [&] { return std::make_shared<X11IdleSource>(clock, options.x11Display); };
    const Maker gnome = [&] { return std::make_shared<GnomeIdleSource>(options.sessionBus, clock); };
    const Maker wayland = [&] {
        return std::make_shared<WaylandIdleSource>(clock, WaylandIdleSource::Options{options.waylandDisplay, {}});
    };
    const Maker screenSaver = [&] { return std::make_shared<ScreenSaverIdleSource>(options.sessionBus, clock); };
    const std::vector<Maker> candidates = options.waylandSession ? std::vector<Maker>{gnome, wayland, screenSaver}
                                                                 : std::vector<Maker>{x11, gnome, screenSaver};
    // Made one at a time: each asks its service, and the first that answers ends the search.
    for (const Maker& make : candidates) {
        auto candidate = make();
        if (!candidate->isAvailable()) continue;
        log::line(QStringLiteral("Idle time: from %1").arg(candidate->name()));
        return candidate;
    }
    log::line(options.waylandSession
                  ? QStringLiteral("Idle time: no source on this Wayland desktop, so no idle detection")
                  : QStringLiteral("Idle time: no source on this desktop, so no idle detection"));
    return std::make_shared<NoIdleSource>();
}

}  // namespace lumivex::IdleSources
