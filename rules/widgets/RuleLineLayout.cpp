/*
 * Places a rule's controls on one or more lines and provides a label that shortens its text to
 * fit. Each entry carries a role, and arrange() does all the work: with apply off it only
 * measures, for heightForWidth(), and with apply on it also places the items, for setGeometry().
 * As both take the same path, the height promised to Qt is the one used. Roles decide whether a
 * control stays on the first line, wraps, or takes up spare width.
 */
#include "rules/widgets/RuleLineLayout.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace lumivex {

RuleLineLayout::RuleLineLayout(QWidget* parent) : QLayout(parent) {}

// Deletes the layout items only; a QWidgetItem does not own its widget, which stays with its
// parent. takeAt() returns null once the list is empty, and that ends the loop.
RuleLineLayout::~RuleLineLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

// The widget has to become a child of the layout's parent before its item is added, or it would
// not appear there.
void RuleLineLayout::addWidget(QWidget* widget, Role role) {
    addChildWidget(widget);
    entries_.append({new QWidgetItem(widget), role});
    invalidate();
}

// Qt's general way in, which knows no roles, so the item counts as an ordinary body control. The
// layout takes ownership.
void RuleLineLayout::addItem(QLayoutItem* item) {
    entries_.append({item, Role::body});
    invalidate();
}

int RuleLineLayout::count() const { return int(entries_.size()); }

QLayoutItem* RuleLineLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

// Ownership of the item passes to the caller. Null for an index out of range is how Qt's loops
// over a layout find the end.
QLayoutItem* RuleLineLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size()) return nullptr;
    QLayoutItem* item = entries_.takeAt(index).item;
    invalidate();
    return item;
}

// The rectangle's zero height does no harm, since arrange() reads only its width and top.
int RuleLineLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize RuleLineLayout::minimumSize() const {
    // The lead, the widest of the rule's controls and the trailing button side by side.
    int lead = 0, body = 0, trailing = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        // A stretch or fill control may shrink to its minimum, while the others keep their
        // preferred width. With a lead of 60, bodies of 80 and 120 and a trailing button of 20,
        // the width is 63 + 120 + 30 = 213 plus margins.
        const int hint = entry.role == Role::stretch || entry.role == Role::fill
                             ? entry.item->minimumSize().width()
                             : std::max(entry.item->sizeHint().width(), entry.item->minimumSize().width());
        if (entry.role == Role::lead) lead += hint + spacing;
        else if (entry.role == Role::trailing) trailing += hint + trailingGap;
        else body = std::max(body, hint);
    }
    const QMargins m = contentsMargins();
    // Its height follows the width it gets (heightForWidth); the least is one line's.
    return {m.left() + lead + body + trailing + m.right(), heightForWidth(sizeHint().width())};
}

// The width that puts everything on one line, with a gap counted for every control, the last one
// included.
QSize RuleLineLayout::sizeHint() const {
    int width = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        width += entry.item->sizeHint().width() + (entry.role == Role::trailing ? trailingGap : spacing);
    }
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return {width, heightForWidth(width)};
}

void RuleLineLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height needed at this width, margins included, and places the items if apply is set.
// The lead and trailing items are measured first, because the width left for the body depends on
// both, wherever they stand in the list.
int RuleLineLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        int width;
        bool stretch;
        int offset = 0;
    };
    QList<Placed> lead, trailing;
    QList<QList<Placed>> lines(1);
    int leadWidth = 0, trailingWidth = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const QSize hint = entry.item->sizeHint().expandedTo(entry.item->minimumSize());
        if (entry.role == Role::lead) {
            lead.append({entry.item, hint.width(), false});
            // Each lead width includes the gap after it, each trailing width the gap before it. In
            // a width of 400, a lead of 60 and a button of 20 leave the body 400 - 63 - 30 = 307,
            // starting at 63.
            leadWidth += hint.width() + spacing;
        } else if (entry.role == Role::trailing) {
            trailing.append({entry.item, hint.width(), false});
            trailingWidth += hint.width() + trailingGap;
        }
    }
    const int bodyLeft = area.left() + leadWidth;
    const int bodyWidth = std::max(0, area.width() - leadWidth - trailingWidth);
    int used = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty() || entry.role == Role::lead || entry.role == Role::trailing) continue;
        // Capped at the body width, so a control too wide for any line is narrowed instead of
        // running under the trailing button.
        const int least = std::min(entry.item->minimumSize().width(), bodyWidth);
        const int preferred = std::min(std::max(entry.item->sizeHint().width(), least), bodyWidth);
        const auto room = [&] { return bodyWidth - used - (lines.last().isEmpty() ? 0 : spacing); };
        // A stretch control is counted at its minimum so that it wraps as late as possible; it
        // grows again below. A fill control starts from its preferred width: with 104 left, one
        // that prefers 150 and needs 60 gets 104, but one that needs 120 moves to a new line at
        // 150.
        int width = entry.role == Role::stretch ? least : preferred;
        // A filling control takes what is left of its line when that is less than it would like.
        if (entry.role == Role::fill && width > room() && least <= room()) width = room();
        // An empty line accepts any control, so no blank line can arise.
        if (!lines.last().isEmpty() && width > room()) {
            lines.append(QList<Placed>());
            used = 0;
        }
        used += (lines.last().isEmpty() ? 0 : spacing) + width;
        lines.last().append({entry.item, width, entry.role == Role::stretch || entry.role == Role::fill});
    }
    // What a line leaves goes to its stretching controls, shared out evenly; a further line
    // without any keeps to the right, so the actions stand in one column.
    for (QList<Placed>& line : lines) {
        int taken = 0, stretches = 0;
        for (const Placed& placed : line) {
            taken += placed.width;
            if (placed.stretch) ++stretches;
        }
        taken += spacing * std::max<int>(0, int(line.size()) - 1);
        int spare = std::max(0, bodyWidth - taken);
        // With 307 available, a second line of 100 and 50 takes 153 with its gap and is moved
        // right by 154.
        if (stretches == 0 && !line.isEmpty() && &line != &lines.first()) line.first().offset = spare;
        for (Placed& placed : line) {
            if (!placed.stretch) continue;
            // Dividing what remains by the controls still to come loses no pixel to rounding: 10
            // over three gives 3, 3 and 4.
            const int share = spare / stretches--;
            placed.width += share;
            spare -= share;
        }
    }
    const auto heightOf = [](const QList<Placed>& items) {
        int height = 0;
        for (const Placed& placed : items) height = std::max(height, placed.item->sizeHint().height());
        return height;
    };
    int y = area.top();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<Placed>& line = lines[n];
        int height = heightOf(line);
        // The lead and trailing items stand on the first line only, so only that line has to be
        // tall enough for them.
        if (n == 0) height = std::max({height, heightOf(lead), heightOf(trailing)});
        if (n > 0 && line.isEmpty()) continue;
        if (n > 0) y += lineSpacing;
        if (apply) {
            const auto place = [&](const Placed& placed, int x) {
                const int h = std::min(height, placed.item->sizeHint().height());
                const int top = alignTop_ ? y : y + (height - h) / 2;
                placed.item->setGeometry(QRect(x, top, placed.width, h));
            };
            int x = bodyLeft;
            // Only a line's first item can have an offset, but x carries it on, so the whole line
            // moves.
            for (const Placed& placed : line) {
                x += placed.offset;
                place(placed, x);
                x += placed.width + spacing;
            }
            if (n == 0) {
                x = area.left();
                for (const Placed& placed : lead) {
                    place(placed, x);
                    x += placed.width + spacing;
                }
                // Adding one gap back cancels the one counted before the first trailing item: 400
                // - 30 + 10 = 380, and a button of 20 ends exactly at the right edge.
                x = area.left() + area.width() - trailingWidth + trailingGap;
                for (const Placed& placed : trailing) {
                    place(placed, x);
                    x += placed.width + trailingGap;
                }
            }
        }
        y += height;
    }
    // Measured from the top of the area, which has the margins taken off, so they are added back.
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(text, parent), mode_(mode) {
    // Keeps a name containing markup characters from being read as rich text, and so keeps the
    // drawn text equal to the measured one.
    setTextFormat(Qt::PlainText);
}

// Shortens the text to the width inside the margins. paintEvent() draws this same string, so it
// tells exactly what is visible.
QString ElidedLabel::shownText() const {
    const QRect box = contentsRect();
    return fontMetrics().elidedText(text(), mode_, box.width());
}

QSize ElidedLabel::minimumSizeHint() const {
    // About a dozen characters: a name shortened further would no longer say which it is.
    const QMargins m = contentsMargins();
    // A text that is already shorter keeps its own width and is not padded out to twelve
    // characters.
    return {std::min(sizeHint().width(), fontMetrics().averageCharWidth() * 12 + m.left() + m.right()),
            QLabel::minimumSizeHint().height()};
}

// Replaces QLabel's painting, which would draw the full text and cut it off at the edge.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

}  // namespace lumivex
