#pragma once

#include "messages/DeliveredMessageStore.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

namespace lumivex {

class MessagesManager;

// The listed messages: all in the engine's order for an empty search, else those whose title,
// subtitle or preview contains the text (case and accents ignored), in the same order.
QList<DeliveredMessage> filteredMessages(const MessagesManager& manager);

// A message counts as shown only while the selected identifier names a record the engine holds;
// anything else is the index, whatever a caller was told.
bool isMessageShown(const MessagesManager& manager);

// One entry of the options menu (a separator has an empty title).
struct MessagesMenuItem {
    QString title;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    bool operator==(const MessagesMenuItem&) const = default;
};
QList<MessagesMenuItem> messagesOptionsMenu(const MessagesManager& manager);

// Turns a horizontal two-finger swipe towards the leading edge into a way back. Events come with
// their scroll phase where the desktop gives one; plain wheel clicks (no phase) are never taken.
// A gesture is taken when its first moving event is mostly horizontal and goes back; it returns
// once it has gone half the width and ends, or the whole width.
class SwipeBackTracker {
public:
    // True when the event belongs to a taken gesture (and is not passed on).
    bool handle(Qt::ScrollPhase phase, QPointF pixelDelta, bool inverted, double width, const std::function<void()>& back);
    bool isTracking() const { return state_ == State::tracking; }
    double amount() const { return amount_; }

private:
    enum class State { idle, armed, tracking, ignoring };
    State state_ = State::idle;
    double amount_ = 0;
};

}  // namespace lumivex
