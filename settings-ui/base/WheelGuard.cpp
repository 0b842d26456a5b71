#include "settings-ui/base/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace lumivex {

WheelGuard::WheelGuard(QWidget* root) {
    // Not the root's child, and no mark on it: either is an event to the root's own filters, which
    // may ask for the view while it is still being made. Gone with the root at once: a view
    // destroyed as the program quits has no event loop left to run a later deletion.
    connect(root, &QObject::destroyed, this, [this] { delete this; });
    watch(root);
}

void WheelGuard::install(QWidget* root) {
    if (root) new WheelGuard(root);
}

bool WheelGuard::changesByWheel(const QObject* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

bool WheelGuard::isScrollingBox(const QObject* widget) { return qobject_cast<const QScrollArea*>(widget) != nullptr; }

namespace {

void keepFocusForControls(QWidget* widget) {
    if (WheelGuard::changesByWheel(widget) && widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
    if (WheelGuard::isScrollingBox(widget) && widget->focusPolicy() != Qt::NoFocus) widget->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

void WheelGuard::watch(QObject* object) {
    if (!object->isWidgetType()) return;
    object->installEventFilter(this);
    auto* widget = static_cast<QWidget*>(object);
    keepFocusForControls(widget);
    for (QObject* child : object->children()) watch(child);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A widget is still being made when it is added: its kind is known at its polish.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) watch(child);
        break;
    case QEvent::Polish:
        keepFocusForControls(static_cast<QWidget*>(watched));
        break;
    case QEvent::Wheel:
        // Not taken: Qt hands the wheel on to the parents, up to the scroll area.
        if (auto* widget = static_cast<QWidget*>(watched); changesByWheel(widget) && !widget->hasFocus()) {
            event->ignore();
            return true;
        }
        break;
    default: break;
    }
    return false;
}

}  // namespace lumivex
