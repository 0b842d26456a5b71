#pragma once

#include "messages/DeliveredMessageStore.h"
#include "messages/MessageCatalog.h"

#include <QList>

#include <optional>

namespace lumivex {

// Whether a group's buttons sit in one row: forced by its layout, else only for at most three
// actions without subtitles whose titles are short (24 user-perceived characters at most).
bool prefersHorizontalLayout(const MessageActionGroup& group);

// The freshest record of the message in the list, else the one given.
DeliveredMessage currentMessage(const DeliveredMessage& message, const QList<DeliveredMessage>& delivered);

// The first of the group's actions, in catalog order, that the record lists as chosen.
std::optional<MessageAction> selectedAction(const MessageActionGroup& group, const DeliveredMessage& record);

// Single-choice and confirmation groups turn into an answered line once chosen.
bool showsAnsweredLine(const MessageActionGroup& group, const DeliveredMessage& record);

}  // namespace lumivex
