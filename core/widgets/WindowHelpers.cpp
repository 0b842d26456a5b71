#include "core/widgets/WindowHelpers.h"

#include "core/widgets/Autoresizing.h"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

void callStep(QObject* target, const QByteArray& selector, const QVariant& object) {
    const QMetaObject* meta = target->metaObject();
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != selector || method.methodType() == QMetaMethod::Signal) continue;
        if (method.parameterCount() == 1 && method.parameterMetaType(0) == QMetaType::fromType<QVariant>()) {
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
        if (window->focusWidget() == view) return;
    }
    if (QWidget* focused = window->focusWidget()) focused->clearFocus();
}

void zarvo_fadeTo(QWidget* window, double percent) {
    window->setWindowOpacity(std::clamp(percent, 0.0, 100.0) / 100.0);
    window->repaint();
}

void zarvo_fadeIn(QWidget* window, bool fadeIn, double forInterval, const Clock& clock) {
    zarvo_fadeIn(window, fadeIn, forInterval, nullptr, QByteArray(), QVariant(), clock);
}

void zarvo_fadeIn(QWidget* window, bool fadeIn, double forInterval, QObject* target, const QByteArray& selector,
                  const QVariant& withObject, const Clock& clock) {
    const double start = clock.uptime();
    double elapsed = 0.0;
    do {
        elapsed = clock.uptime() - start;
        const double percent = forInterval > 0.0 ? elapsed * 100.0 / forInterval : 100.0;
        zarvo_fadeTo(window, fadeIn ? percent : 100.0 - percent);
        if (target && !selector.isEmpty()) callStep(target, selector, withObject);
    } while (elapsed < forInterval);
    zarvo_fadeTo(window, fadeIn ? 100.0 : 0.0);
}

void zarvo_setFrameSoView(QWidget* window, QWidget* view, QSizeF hasSize, bool centerHorizontalPostion) {
    if (!view) return;
    const int dw = int(std::lround(hasSize.width())) - view->width();
    const int dh = int(std::lround(hasSize.height())) - view->height();
    QRect frame = window->geometry();
    // The top edge stays: in Qt's downward coordinates only the height grows.
    frame.setWidth(frame.width() + dw);
    frame.setHeight(frame.height() + dh);
    if (centerHorizontalPostion) frame.moveLeft(frame.left() - dw / 2);
    window->setGeometry(frame);
    resizeSubviews(window);
    if (window->isVisible()) window->repaint();
}

}  // namespace lumivex
