#pragma once
// Draws a button title the way the view's style does, but reports the whole frame it was given
// as the drawn area rather than the rectangle the text itself took.

#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>

namespace lumivex {

class ZarvoButtonCell {
public:
    virtual ~ZarvoButtonCell() = default;

    // The rectangle the style's text drawing of the title takes within the frame.
    static QRect drawBaseTitle(QPainter& painter, const QString& title, const QRect& frame, const QWidget* view);

    virtual QRect drawTitle(QPainter& painter, const QString& title, const QRect& withFrame, const QWidget* inView);
};

}  // namespace lumivex
