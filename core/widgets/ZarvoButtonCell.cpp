/*
 * Draws a button title through the view's style, centred in the frame, and measures it with the
 * same flags, so the measured rectangle matches the text drawn.
 */
#include "core/widgets/ZarvoButtonCell.h"

#include <QStyle>

namespace lumivex {

namespace {
// TextShowMnemonic makes "&" mark the next character as the shortcut instead of being drawn.
constexpr int titleFlags = Qt::AlignCenter | Qt::TextShowMnemonic;
}

QRect ZarvoButtonCell::drawBaseTitle(QPainter& painter, const QString& title, const QRect& frame,
                                     const QWidget* view) {
    QStyle* style = view->style();
    style->drawItemText(&painter, frame, titleFlags, view->palette(), view->isEnabled(), title,
                        QPalette::ButtonText);
    return style->itemTextRect(view->fontMetrics(), frame, titleFlags, view->isEnabled(), title);
}

QRect ZarvoButtonCell::drawTitle(QPainter& painter, const QString& title, const QRect& withFrame,
                                 const QWidget* inView) {
    drawBaseTitle(painter, title, withFrame, inView);
    return withFrame;
}

}  // namespace lumivex
