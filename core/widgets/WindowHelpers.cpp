/*
 * Ends editing, fades windows, resizes a window around one of its views and places windows on a
 * screen. Fading is a blocking loop driven by the given clock, with an optional method of a target
 * object called at each step. Both placement functions estimate the size of the window including
 * its frame, choose a screen area and pass the wanted corner through zarvo_topLeftInsideArea, so
 * the rule for staying on screen is in one function.
 */
#include "core/widgets/WindowHelpers.h"

#include "core/widgets/Autoresizing.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

void callStep(QObject* target, const QByteArray& selector, const QVariant& object) {
    const QMetaObject* meta = target->metaObject();
    // Counting down meets the methods of the most derived class before inherited ones. The name is
    // matched without parameters; a method taking one QVariant or nothing is called, other
    // overloads are passed over, and without a match nothing happens.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != selector || method.methodType() == QMetaMethod::Signal) continue;
        if (method.parameterCount() == 1 && method.parameterMetaType(0) == QMetaType::fromType<QVariant>()) {
            // A direct connection runs the method before invoke returns, so a step is finished
            // before the fade goes on.
            method.invoke(target, Qt::DirectConnection, Q_ARG(QVariant, object));
            return;
        }
        if (method.parameterCount() == 0) {
            method.invoke(target, Qt::DirectConnection);
            return;
        }
    }
}

}  // namespace

void zarvo_forceEndEditingForView(QWidget* window, QWidget* view) {
    if (view && view->isEnabled() && view->focusPolicy() != Qt::NoFocus) {
        view->setFocus(Qt::OtherFocusReason);
        // Once the view has taken the focus, the widget that had it before has lost it. If the
        // focus did not move there, the line below takes it away from whichever widget holds it.
        if (window->focusWidget() == view) return;
    }
    if (QWidget* focused = window->focusWidget()) focused->clearFocus();
}

void zarvo_fadeTo(QWidget* window, double percent) {
    // The fade loop can overshoot, for example to 105 or -5 percent, so the value is limited
    // before it becomes an opacity from 0 to 1.
    window->setWindowOpacity(std::clamp(percent, 0.0, 100.0) / 100.0);
    // repaint() draws at once; update() would wait for the event loop, which the fade loop does
    // not return to.
    window->repaint();
}

void zarvo_fadeIn(QWidget* window, bool fadeIn, double forInterval, const Clock& clock) {
    zarvo_fadeIn(window, fadeIn, forInterval, nullptr, QByteArray(), QVariant(), clock);
}

void zarvo_fadeIn(QWidget* window, bool fadeIn, double forInterval, QObject* target, const QByteArray& selector,
                  const QVariant& withObject, const Clock& clock) {
    const double start = clock.uptime();
    double elapsed = 0.0;
    // The loop holds the calling thread until the clock has passed the interval, so the clock must
    // advance by itself. The body runs at least once, even for a zero interval.
    do {
        elapsed = clock.uptime() - start;
        // After 0.5 of an interval of 2 this gives 25, so a fade in shows 25 percent and a fade
        // out 75. An interval of zero or less goes straight to 100, which also avoids dividing by
        // zero.
        const double percent = forInterval > 0.0 ? elapsed * 100.0 / forInterval : 100.0;
        zarvo_fadeTo(window, fadeIn ? percent : 100.0 - percent);
        if (target && !selector.isEmpty()) callStep(target, selector, withObject);
    } while (elapsed < forInterval);
    zarvo_fadeTo(window, fadeIn ? 100.0 : 0.0);
}

void zarvo_setFrameSoView(QWidget* window, QWidget* view, QSizeF hasSize, bool centerHorizontalPostion) {
    if (!view) return;
    // The window changes by what the view lacks: a view of 300 x 200 that should be 350 x 260
    // makes a window of 600 x 400 into 650 x 460. resizeSubviews then shares the change out among
    // the children.
    const int dw = int(std::lround(hasSize.width())) - view->width();
    const int dh = int(std::lround(hasSize.height())) - view->height();
    QRect frame = window->geometry();
    // The top edge stays: in Qt's downward coordinates only the height grows.
    frame.setWidth(frame.width() + dw);
    frame.setHeight(frame.height() + dh);
    // Half of the added width goes to the left, so 50 more pixels move the left edge by 25 and the
    // centre stays.
    if (centerHorizontalPostion) frame.moveLeft(frame.left() - dw / 2);
    window->setGeometry(frame);
    resizeSubviews(window);
    if (window->isVisible()) window->repaint();
}

QPoint zarvo_topLeftInsideArea(QPoint wanted, QSize frameSize, const QRect& area) {
    if (!area.isValid()) return wanted;
    QPoint at = wanted;
    // The far edges are applied first and the near ones last, so a window too large for the area
    // keeps its top-left corner visible. In an area from 0 to 1000, a frame 400 wide wanted at 700
    // goes to 600, and one 1200 wide goes first to -200 and then to 0.
    at.setX(std::min(at.x(), area.x() + area.width() - frameSize.width()));
    at.setY(std::min(at.y(), area.y() + area.height() - frameSize.height()));
    at.setX(std::max(at.x(), area.x()));
    at.setY(std::max(at.y(), area.y()));
    return at;
}

namespace {

// The window's frame around its content: its own once shown, else guessed from the window it
// belongs to (the same window manager draws both).
QMargins frameMargins(const QWidget* window, const QWidget* like) {
    const auto margins = [](const QWidget* w) {
        const QRect frame = w->frameGeometry(), content = w->geometry();
        return QMargins(content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
                        frame.bottom() - content.bottom());
    };
    if (window->isVisible()) return margins(window);
    // With neither window visible there is nothing to measure, and the frame counts as having no
    // width.
    return like && like->isVisible() ? margins(like) : QMargins();
}

QRect availableArea(const QWidget* anchor, QPoint fallback) {
    // The anchor's screen comes first, then the one under the point, then the primary one. With no
    // screen the result is an invalid rectangle, for which zarvo_topLeftInsideArea returns the
    // wanted point unchanged.
    const QScreen* screen = anchor ? anchor->window()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::screenAt(fallback);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void zarvo_centerOnParentScreen(QWidget* window, const QWidget* parent) {
    if (!window || !parent) return;
    const QWidget* owner = parent->window();
    const QMargins margins = frameMargins(window, owner);
    // The size has to include the frame, because move() places the frame's corner: 400 x 300 with
    // margins of 1, 30, 1 and 1 counts as 402 x 331.
    const QSize frame = window->size().grownBy(margins);
    const QPoint wanted = owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    // move() places the frame's corner on a top-level window.
    window->move(zarvo_topLeftInsideArea(wanted, frame, availableArea(owner, owner->frameGeometry().center())));
}

void zarvo_moveOnScreen(QWidget* window, QPoint topLeft, const QWidget* anchor) {
    if (!window) return;
    const QSize frame = window->size().grownBy(frameMargins(window, anchor ? anchor->window() : nullptr));
    // The anchor decides the screen even if the point lies on another one, and the window is then
    // pulled onto the anchor's screen.
    window->move(zarvo_topLeftInsideArea(topLeft, frame, availableArea(anchor, topLeft)));
}

}  // namespace lumivex
