/*
 * Turns a notification action into a request to the notification server, playing a named sound
 * itself. Each request gets a fresh identifier, and while its answer is outstanding an entry in
 * the waiting table links the action to it. The server's answer removes that entry and completes
 * the action; dropIfNotBegun uses the same entry to withdraw a request whose break has ended.
 */
#include "actions/NotificationActionPerformer.h"

#include "model/break/BreakNotificationAction.h"
#include "model/break/SoundAction.h"
#include "platform/Log.h"

namespace lumivex {

NotificationActionPerformer::NotificationActionPerformer(std::shared_ptr<UserNotifications> notifications,
                                                         std::shared_ptr<SoundPlayer> player, UuidSource uuids)
    : notifications_(std::move(notifications)), player_(std::move(player)), uuids_(std::move(uuids)) {}

void NotificationActionPerformer::performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) {
    const auto notification = std::dynamic_pointer_cast<BreakNotificationAction>(action);
    if (!notification) {
        // An action of another type counts as done, without an error.
        completion(std::nullopt);
        return;
    }
    UserNotificationRequest request;
    request.identifier = uuids_().toString(QUuid::WithoutBraces).toUpper();
    request.title = notification->title();
    request.body = notification->message();
    const auto soundName = notification->soundName();
    // Three cases: no name gives none, an empty name gives defaultSound, and a name such as "Bell"
    // gives none here because the block below plays it.
    request.sound = soundName && soundName->isEmpty() ? UserNotificationRequest::Sound::defaultSound
                                                      : UserNotificationRequest::Sound::none;
    if (soundName && !soundName->isEmpty()) {
        // The member holds one sound, so an earlier one is stopped before its place is taken.
        if (sound_) sound_->stop();
        // A sound chosen from the desktop's sound folders (its path inside one), else a sound
        // theme's name.
        const auto file = Break::SoundAction::systemSoundPath(*soundName);
        sound_ = file ? player_->soundWithContentsOfFile(*file, 1.0, false) : player_->soundNamed(*soundName);
        // A sound that fails to start is let go; the notification is still sent.
        if (sound_ && !sound_->play()) sound_.reset();
    }
    const QString actionIdentifier = notification->identifier();
    // Entered before add(), so that an answer arriving during that call finds it. The completion
    // is copied here because the handler below takes the original. An action without an identifier
    // is not entered and so cannot be dropped later.
    if (!actionIdentifier.isEmpty()) waiting_->insert(actionIdentifier, Waiting{request.identifier, request.title, completion});
    // The handler shares the table instead of capturing this, so it does not depend on the
    // performer's lifetime.
    notifications_->add(request, [waiting = waiting_, actionIdentifier, requestIdentifier = request.identifier,
                                  completion = std::move(completion)](std::optional<QString> error) {
        // The same action may have been asked for again, replacing the entry; comparing request
        // identifiers keeps an old answer from removing the newer one. For a missing key value()
        // gives an empty Waiting, which does not match.
        if (waiting->value(actionIdentifier).requestIdentifier == requestIdentifier) waiting->remove(actionIdentifier);
        if (!error) {
            completion(std::nullopt);
            return;
        }
        log::line(QStringLiteral("Unable to display notification action: %1").arg(*error));
        completion(ActionError{QStringLiteral("UserNotifications"), 1, *error});
    });
}

bool NotificationActionPerformer::dropIfNotBegun(const QString& actionIdentifier, const QString& breakName) {
    const auto it = waiting_->constFind(actionIdentifier);
    // withdraw() comes last, so it is tried only for a known entry; if it refuses, the entry stays
    // for the server's answer.
    if (actionIdentifier.isEmpty() || it == waiting_->cend() || !notifications_->withdraw(it->requestIdentifier)) return false;
    // Copied because remove() invalidates the iterator, while the title and completion are still
    // needed.
    const Waiting dropped = *it;
    waiting_->remove(actionIdentifier);
    // Shown after its break it would tell of a moment that has passed.
    log::line(QStringLiteral("Display Notification \"%1\" not shown: its break %2 ended before the notification server answered")
                  .arg(dropped.title, breakName));
    dropped.completion(std::nullopt);
    return true;
}

}  // namespace lumivex
