#pragma once
// Menu items and buttons of the older panes name the object a click goes to (the target), the
// method it calls there (the action, a method name such as "openBreak") and carry an integer tag.
// Qt actions and buttons have none of these, so they are kept with the control here.
//
// A control is a QAction (fires on triggered) or a QAbstractButton (fires on clicked). The action
// method is looked up on the target's meta-object when the control fires: a method taking the
// sender (any QObject pointer type the control converts to) is preferred over one taking nothing.

#include <QByteArray>
#include <QObject>

namespace lumivex {

// Replaces the control's target and action; a null target or an empty action fires nothing.
// The target is watched: once destroyed it reads as nullptr and nothing is called.
void setControlTarget(QObject* control, QObject* target, const QByteArray& action);
QObject* controlTarget(const QObject* control);
QByteArray controlAction(const QObject* control);

// 0 for a control that was never given one.
qint64 controlTag(const QObject* control);
void setControlTag(QObject* control, qint64 tag);

// Calls the method named `action` on the target, with the sender when the method takes one.
// False when the target has no such method or it could not be called.
bool sendAction(QObject* target, const QByteArray& action, QObject* sender);

}  // namespace lumivex
