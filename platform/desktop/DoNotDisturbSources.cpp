/*
 * Chooses between two back ends anew at each question, so the one followed can change while the
 * program runs. Both are held for the object's whole life and both report here, but a change is
 * passed on only when it comes from the back end followed at that moment. A switch between them
 * reaches the handler only when it alters the state.
 */
#include "platform/desktop/DoNotDisturbSources.h"

#include "platform/Log.h"
#include "platform/desktop/GnomeDoNotDisturb.h"
#include "platform/desktop/NotificationServerDoNotDisturb.h"

#include <optional>

namespace lumivex::DoNotDisturbSources {
namespace {

// Follows the notification server while it answers, else GNOME's settings, else off.
class Following final : public DoNotDisturbSource {
public:
    explicit Following(std::shared_ptr<SessionBus> bus)
        : server_(std::make_shared<NotificationServerDoNotDisturb>(std::move(bus))),
          gnome_(std::make_shared<GnomeDoNotDisturb>()) {
        server_->setAvailabilityHandler([this](bool) { chosenChanged(); });
        say();
    }

    QString name() const override { return chosen() ? chosen()->name() : QStringLiteral("none"); }
    bool isAvailable() const override { return true; }
    bool isOn() const override { return chosen() && chosen()->isOn(); }
    void setChangeHandler(ChangeHandler handler) override {
        handler_ = std::move(handler);
        // Both are hooked, also the one not followed now, because the choice can move to it later
        // without this method being called again.
        server_->setChangeHandler([this](bool on) { changed(server_.get(), on); });
        gnome_->setChangeHandler([this](bool on) { changed(gnome_.get(), on); });
    }

private:
    const DoNotDisturbSource* chosen() const {
        if (server_->isAvailable()) return server_.get();
        if (gnome_->isAvailable()) return gnome_.get();
        return nullptr;
    }

    void changed(const DoNotDisturbSource* source, bool on) {
        if (chosen() != source) return;
        on_ = on;
        if (handler_) handler_(on);
    }

    void chosenChanged() {
        // Taken before say() overwrites on_. If GNOME's settings said on and a server takes over
        // that says off, wasOn is true and isOn() false, so the handler gets false.
        const bool wasOn = on_;
        say();
        if (handler_ && wasOn != isOn()) handler_(isOn());
    }

    void say() {
        on_ = isOn();
        // An empty said_ differs from one holding nullptr, so the first call logs even when there
        // is no source; later calls log only when the choice has moved.
        if (said_ == chosen()) return;
        said_ = chosen();
        if (*said_) log::line(QStringLiteral("Do not disturb: following %1").arg((*said_)->name()));
        else log::line(QStringLiteral("Do not disturb: no source on this desktop, taken as off"));
    }

    const std::shared_ptr<NotificationServerDoNotDisturb> server_;
    const std::shared_ptr<GnomeDoNotDisturb> gnome_;
    ChangeHandler handler_;
    // What the log said last, and the state then.
    std::optional<const DoNotDisturbSource*> said_;
    bool on_ = false;
};

}  // namespace

std::shared_ptr<DoNotDisturbSource> make(std::shared_ptr<SessionBus> bus) { return std::make_shared<Following>(std::move(bus)); }

}  // namespace lumivex::DoNotDisturbSources
