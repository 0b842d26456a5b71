#pragma once

#include "actions/ActionPerformer.h"
#include "platform/media/SoundPlayer.h"
#include "platform/media/UserNotifications.h"

#include <QHash>
#include <QString>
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
    // A notification the server has not shown yet (the bus hangs) is not shown after its break.
    bool dropIfNotBegun(const QString& actionIdentifier, const QString& breakName) override;

private:
    // A notification asked for and not answered yet, by its action's identifier.
    struct Waiting {
        QString requestIdentifier;
        QString title;
        ActionCompletion completion;
    };
    const std::shared_ptr<QHash<QString, Waiting>> waiting_ = std::make_shared<QHash<QString, Waiting>>();

    std::shared_ptr<UserNotifications> notifications_;
    std::shared_ptr<SoundPlayer> player_;
    UuidSource uuids_;
    // The named sound last played, held while it plays.
    std::shared_ptr<Sound> sound_;
};

}  // namespace lumivex
