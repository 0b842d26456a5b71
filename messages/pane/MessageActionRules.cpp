/*
 * Works out from plain values how an action group is laid out and whether it shows its answer,
 * without widgets or state of its own; currentMessage supplies the up-to-date record that the two
 * answer checks should be given.
 */
#include "messages/pane/MessageActionRules.h"

#include "messages/MessageValidation.h"

namespace lumivex {

bool prefersHorizontalLayout(const MessageActionGroup& group) {
    // A group that names no layout is treated as automatic, and only that case reaches the checks
    // below.
    switch (group.layout.value_or(MessageActionGroup::Layout::automatic)) {
    case MessageActionGroup::Layout::horizontal:
        return true;
    case MessageActionGroup::Layout::vertical:
        return false;
    case MessageActionGroup::Layout::automatic:
        break;
    }
    if (group.actions.size() > 3) return false;
    for (const MessageAction& action : group.actions)
        if (action.subtitle || graphemeCount(action.title) > 24) return false;
    return true;
}

DeliveredMessage currentMessage(const DeliveredMessage& message, const QList<DeliveredMessage>& delivered) {
    for (const DeliveredMessage& record : delivered)
        if (record.publication.id == message.publication.id) return record;
    return message;
}

std::optional<MessageAction> selectedAction(const MessageActionGroup& group, const DeliveredMessage& record) {
    for (const MessageAction& action : group.actions)
        if (record.selectedActionIDs.contains(action.id)) return action;
    return std::nullopt;
}

bool showsAnsweredLine(const MessageActionGroup& group, const DeliveredMessage& record) {
    // Other kinds keep their buttons even when the record already lists a choice.
    const bool answers =
        group.kind == MessageActionGroup::Kind::singleChoice || group.kind == MessageActionGroup::Kind::confirmation;
    return answers && selectedAction(group, record).has_value();
}

}  // namespace lumivex
