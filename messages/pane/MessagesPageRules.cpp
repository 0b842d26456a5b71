/*
 * Decides what the pane lists, shows and offers from the manager's current state, and follows
 * swipes back event by event. The list and menu functions keep nothing between calls, while the
 * tracker carries its state and travelled share through one gesture.
 */
#include "messages/pane/MessagesPageRules.h"

#include "messages/MessagesManager.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

QList<DeliveredMessage> filteredMessages(const MessagesManager& manager) {
    const QString& query = manager.searchQuery();
    if (query.isEmpty()) return manager.deliveredMessages();
    QList<DeliveredMessage> listed;
    for (const DeliveredMessage& record : manager.deliveredMessages())
        if (MessagesManager::messageMatchesSearch(query, record.publication)) listed.append(record);
    return listed;
}

bool isMessageShown(const MessagesManager& manager) {
    const auto selected = manager.selectedMessageID();
    return selected && manager.deliveredMessageForID(*selected).has_value();
}

QList<MessagesMenuItem> messagesOptionsMenu(const MessagesManager& manager) {
    const bool receives = manager.receivesMessages();
    // makeOptionsMenu pairs these entries with its actions by position, the separator included.
    // The last two are enabled only while messages are received.
    return {
        {QStringLiteral("Mark All as Read"), false, false, manager.unreadCount() >= 1},
        {},
        {QStringLiteral("Receive Messages from Zarvo"), true, receives, true},
        {QStringLiteral("Show Messages During Breaks"), true, manager.showsBreakMessages(), receives},
        {QStringLiteral("Include Promotional Messages"), true, manager.showsPromotionalMessages(), receives},
    };
}

bool SwipeBackTracker::handle(Qt::ScrollPhase phase, QPointF pixelDelta, bool inverted, double width,
                              const std::function<void()>& back) {
    if (phase == Qt::NoScrollPhase) return false;
    const double dx = inverted ? -pixelDelta.x() : pixelDelta.x();
    const double dy = pixelDelta.y();
    if (phase == Qt::ScrollBegin) {
        state_ = State::armed;
        amount_ = 0;
    }
    if (state_ == State::armed) {
        // A gesture may begin without movement; it stays armed until an event has a direction to
        // judge.
        if (dx == 0 && dy == 0) return false;
        if (phase == Qt::ScrollEnd || phase == Qt::ScrollMomentum || std::abs(dy) >= std::abs(dx) || dx >= 0) {
            state_ = State::ignoring;
            return false;
        }
        state_ = State::tracking;
    }
    if (state_ != State::tracking) {
        if (phase == Qt::ScrollEnd) state_ = State::idle;
        return false;
    }
    // Travel is a share of the width: at 400 wide, two steps of -100 add up to -0.5, enough to go
    // back when the gesture ends. Moving forward again reduces it, never past 0.
    amount_ = std::clamp(amount_ + dx / std::max(width, 1.0), -1.0, 0.0);
    const bool ended = phase == Qt::ScrollEnd || phase == Qt::ScrollMomentum;
    if (amount_ <= -1.0 || (ended && amount_ <= -0.5)) {
        // Set before the callback runs, so later events of this gesture cannot go back twice.
        state_ = State::ignoring;
        if (back) back();
    } else if (ended) {
        state_ = State::idle;
    }
    return true;
}

}  // namespace lumivex
