#include "platform/desktop/IdleSources.h"

#include "platform/Log.h"
#include "platform/desktop/ApplicationInput.h"
#include "platform/desktop/GnomeIdleSource.h"
#include "platform/desktop/ScreenSaverIdleSource.h"
#include "platform/desktop/WaylandIdleSource.h"
#include "platform/desktop/X11IdleSource.h"

#include <functional>
#include <vector>

namespace lumivex::IdleSources {
namespace {

// Its values all read as an active user: no idle seconds and no button held, with the last mouse
// release far in the past (1.0e9 seconds) so that nothing waits on a recent click.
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

// Holds the candidates in their order while a service on the bus has not answered its first
// question yet; the first that answers, all before it having failed, is the one followed.
class ChoosingIdleSource final : public IdleSource {
public:
    explicit ChoosingIdleSource(bool waylandSession) : waylandSession_(waylandSession) {}

    void add(std::shared_ptr<IdleSource> candidate) { candidates_.push_back(std::move(candidate)); }

    // Whether the choice is made (and said in the log).
    bool choose() {
        // A decision is final: later bus answers change nothing and the log line is written once.
        if (decided_) return true;
        for (const auto& candidate : candidates_) {
            // An unanswered bus candidate stops the search even if a later one is ready; skipping
            // it would let the lower preference win by being faster.
            if (const auto* bus = dynamic_cast<const DBusIdleSource*>(candidate.get()); bus && bus->isProbing()) return false;
            if (!candidate->isAvailable()) continue;
            chosen_ = candidate;
            break;
        }
        decided_ = true;
        if (chosen_) {
            log::line(QStringLiteral("Idle time: from %1").arg(chosen_->name()));
        } else {
            log::line(waylandSession_ ? QStringLiteral("Idle time: no source on this Wayland desktop, so no idle detection")
                                      : QStringLiteral("Idle time: no source on this desktop, so no idle detection"));
        }
        // Those not chosen stop asking.
        const auto chosen = chosen_;
        // Dropping the list releases this object's hold on the losers; the chosen one stays held
        // by chosen_ as well.
        candidates_.clear();
        if (chosen) candidates_.push_back(chosen);
        return true;
    }
    std::shared_ptr<IdleSource> chosen() const { return chosen_; }

    // Counts as available while undecided, so a caller does not give up on idle detection before
    // the bus has answered.
    bool isAvailable() const override { return chosen_ ? chosen_->isAvailable() : !decided_; }
    QString name() const override {
        if (chosen_) return chosen_->name();
        return decided_ ? QStringLiteral("none") : QStringLiteral("not chosen yet");
    }
    double secondsSinceLastInput(InputState state) const override {
        return chosen_ ? chosen_->secondsSinceLastInput(state) : 0;
    }
    bool anyMouseButtonPressed() const override { return chosen_ && chosen_->anyMouseButtonPressed(); }
    double secondsSinceMouseUp(MouseButton button) const override {
        return chosen_ ? chosen_->secondsSinceMouseUp(button) : 1.0e9;
    }
    bool isTrustedForInputMonitoring(bool prompt) override {
        return chosen_ && chosen_->isTrustedForInputMonitoring(prompt);
    }
    Subscription monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) override {
        // Our own program's input is followed by every back end alike.
        if (chosen_ || scope == MonitorScope::thisApplication)
            return chosen_ ? chosen_->monitorInputEvents(scope, std::move(onEvent))
                           : monitorApplicationInput(std::move(onEvent));
        return {};
    }

private:
    // Affects the wording of the log line, not the choice.
    const bool waylandSession_;
    std::vector<std::shared_ptr<IdleSource>> candidates_;
    std::shared_ptr<IdleSource> chosen_;
    bool decided_ = false;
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
    // Made one at a time until the choice is made: a back end of the X server or the compositor
    // answers at once, one on the bus later.
    auto choosing = std::make_shared<ChoosingIdleSource>(options.waylandSession);
    // For example, on Wayland with GNOME's answer pending and the compositor's source available,
    // choose() refuses, the screen saver source is made too, and the chooser is returned. If GNOME
    // then fails, its handler calls choose() and the compositor's source wins.
    for (const Maker& make : candidates) {
        auto candidate = make();
        choosing->add(candidate);
        if (auto* bus = dynamic_cast<DBusIdleSource*>(candidate.get())) {
            // The chooser owns the candidate and the candidate owns this handler, so a strong
            // pointer here would keep both alive for good.
            bus->setProbedHandler([weak = std::weak_ptr<ChoosingIdleSource>(choosing)] {
                if (const auto self = weak.lock()) self->choose();
            });
        }
        // Calling choose() just for an available candidate keeps this loop from settling on none
        // while later candidates are still to be made.
        if (candidate->isAvailable() && choosing->choose()) break;
    }
    // Reached with the full list or after the break; in the latter case choose() returns true at
    // once.
    if (choosing->choose()) {
        if (const auto chosen = choosing->chosen()) return chosen;
        return std::make_shared<NoIdleSource>();
    }
    return choosing;
}

std::shared_ptr<IdleSource> backEnd(const std::shared_ptr<IdleSource>& source) {
    // A null source fails the cast and comes back as null.
    if (const auto* choosing = dynamic_cast<const ChoosingIdleSource*>(source.get())) return choosing->chosen();
    return source;
}

}  // namespace lumivex::IdleSources
