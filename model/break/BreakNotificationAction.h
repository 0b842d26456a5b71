/*
 * Gives a break's notification action a set of getters and setters that work directly on the
 * model's fields, reached through model() on each call, so the bridge keeps no copy of the text
 * itself.
 */
#pragma once

#include "model/break/BreakAction.h"
#include "model/break/NotificationAction.h"

#include <optional>

namespace lumivex {

class BreakNotificationAction : public BreakKindAction<Break::NotificationAction> {
public:
    using BreakKindAction::BreakKindAction;
    static QString bridgeClassName() { return QStringLiteral("BreakNotificationAction"); }

    QString title() const { return model().title; }
    void setTitle(const QString& value) { model().title = value; }
    QString message() const { return model().message; }
    void setMessage(const QString& value) { model().message = value; }
    // No sound name and an empty one stay distinct, since the optional passes through unchanged
    // both ways.
    std::optional<QString> soundName() const { return model().soundName; }
    void setSoundName(const std::optional<QString>& value) { model().soundName = value; }
};

}  // namespace lumivex
