/*
 * Draws a label's text cut with an ellipsis to the present width, while the text itself and the
 * preferred size stay whole.
 */
#include "settings-ui/base/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace lumivex {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent) : QLabel(text, parent), mode_(mode) {
    // Markup characters are measured and drawn as they stand, since the eliding works on the raw
    // string.
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text(), mode_, contentsRect().width()); }

QSize ElidedLabel::minimumSizeHint() const {
    // About a dozen characters: a name shortened further would no longer say which it is.
    const QMargins m = contentsMargins();
    // With characters averaging 7 pixels and no margins the limit is 84; a text that needs only 50
    // asks for 50.
    return {std::min(sizeHint().width(), fontMetrics().averageCharWidth() * 12 + m.left() + m.right()),
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

}  // namespace lumivex
