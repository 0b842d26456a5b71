#include "platform/desktop/DoNotDisturbSources.h"

#include "platform/Log.h"
#include "platform/desktop/GnomeDoNotDisturb.h"
#include "platform/desktop/NotificationServerDoNotDisturb.h"

namespace lumivex::DoNotDisturbSources {
namespace {

class Off final : public DoNotDisturbSource {
public:
    QString name() const override { return QStringLiteral("none"); }
    bool isAvailable() const override { return true; }
    bool isOn() const override { return false; }
    void setChangeHandler(ChangeHandler) override {}
};

}  // namespace

std::shared_ptr<DoNotDisturbSource> make() {
    std::shared_ptr<DoNotDisturbSource> candidates[] = {std::make_shared<NotificationServerDoNotDisturb>(),
                                                        std::make_shared<GnomeDoNotDisturb>()};
    for (auto& candidate : candidates) {
        if (!candidate->isAvailable()) continue;
        log::line(QStringLiteral("Do not disturb: following %1").arg(candidate->name()));
        return candidate;
    }
    log::line(QStringLiteral("Do not disturb: no source on this desktop, taken as off"));
    return std::make_shared<Off>();
}

}  // namespace lumivex::DoNotDisturbSources
