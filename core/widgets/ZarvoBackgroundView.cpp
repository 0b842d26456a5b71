/*
 * Paints a filled, bordered rectangle and turns a left-button drag into a window move. Setters
 * schedule a repaint, and those that affect the background also refresh the opaque-paint
 * attribute, which has to agree with what paintEvent fills. A press either hands the move to the
 * window system or stores an offset, which the move handler applies until the release clears it.
 */
#include "core/widgets/ZarvoBackgroundView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWindow>

namespace lumivex {

ZarvoBackgroundView::ZarvoBackgroundView(QWidget* parent) : QWidget(parent) {
    updateOpaqueness();
}

void ZarvoBackgroundView::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    updateOpaqueness();
    update();
}

void ZarvoBackgroundView::setDrawsBorder(bool draws) {
    drawsBorder_ = draws;
    update();
}

QColor ZarvoBackgroundView::backgroundColor() {
    if (!backgroundColor_) backgroundColor_ = defaultBackgroundColor();
    return *backgroundColor_;
}

void ZarvoBackgroundView::setBackgroundColor(const std::optional<QColor>& color) {
    backgroundColor_ = color;
    updateOpaqueness();
    update();
}

QColor ZarvoBackgroundView::borderColor() {
    if (!borderColor_) borderColor_ = defaultBorderColor();
    return *borderColor_;
}

void ZarvoBackgroundView::setBorderColor(const std::optional<QColor>& color) {
    borderColor_ = color;
    update();
}

bool ZarvoBackgroundView::isOpaque() {
    return drawsBackground_ && backgroundColor().alphaF() == 1.0f;
}

void ZarvoBackgroundView::updateOpaqueness() {
    // Lets Qt skip painting what lies behind a view that covers it fully. Reads the colour without
    // storing the default, which only the getter does.
    const QColor background = backgroundColor_.value_or(defaultBackgroundColor());
    setAttribute(Qt::WA_OpaquePaintEvent, drawsBackground_ && background.alphaF() == 1.0f);
}

void ZarvoBackgroundView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (drawsBackground_) painter.fillRect(event->rect(), backgroundColor());
    if (drawsBorder_) {
        painter.setPen(QPen(borderColor(), 1.0));
        painter.setBrush(Qt::NoBrush);
        // With a one-pixel pen, drawRect reaches one pixel past the width and height it is given.
        // A 20 by 10 view therefore passes 19 by 9, and the stroke lands on columns 0 and 19 and
        // rows 0 and 9.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ZarvoBackgroundView::mousePressEvent(QMouseEvent* event) {
    if (!allowMouseDownToMoveWindow_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The window manager moves the window where it can; elsewhere the view moves it itself.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) return;
    // A window at (100,100) pressed at global (120,120) stores (20,20); moving the pointer to
    // (150,160) then puts the window at (130,140).
    dragOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void ZarvoBackgroundView::mouseMoveEvent(QMouseEvent* event) {
    // The offset is empty when the system took over the move or the press was not allowed to drag.
    if (!dragOffset_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    window()->move(event->globalPosition().toPoint() - *dragOffset_);
}

void ZarvoBackgroundView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragOffset_ && event->button() == Qt::LeftButton) {
        dragOffset_.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace lumivex
