/*
 * Packs an action's identifier into a notice as its object and reads it back, so that observers
 * can tell whose start or stop it reports.
 */
#include "actions/ActionPerformer.h"

namespace lumivex {

void postActionNotice(NotificationCenter& center, const QString& name, const QString& actionIdentifier, bool failed) {
    QVariantMap userInfo;
    if (failed) userInfo.insert(actionFailedKey, true);
    center.post(Notification{name, std::any(actionIdentifier), nullptr, userInfo});
}

QString actionNoticeIdentifier(const Notification& notification) {
    if (const auto* text = std::any_cast<QString>(&notification.object)) return *text;
    return {};
}

}  // namespace lumivex
