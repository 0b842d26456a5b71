#pragma once

#include "actions/ActionPerformer.h"
#include "platform/media/SoundPlayer.h"
#include "platform/media/UserNotifications.h"

#include <QUuid>

#include <functional>
#include <memory>

namespace lumivex {

// Shows the desktop notification of a "Display Notification" action. An empty sound name asks for
// the notification's default sound; a named sound is played at once by the program and the
// notification stays silent; no sound name gives silence.
class NotificationActionPerformer final : public CompletionActionPerformer {
public:
    using UuidSource = std::function<QUuid()>;

    NotificationActionPerformer(std::shared_ptr<UserNotifications> notifications, std::shared_ptr<SoundPlayer> player,
                                UuidSource uuids = [] { return QUuid::createUuid(); });

    using CompletionActionPerformer::performAction;
    void performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) override;

private:
    std::shared_ptr<UserNotifications> notifications_;
    std::shared_ptr<SoundPlayer> player_;
    UuidSource uuids_;
    // The named sound last played, held while it plays.
    std::shared_ptr<Sound> sound_;
};

}  // namespace lumivex
