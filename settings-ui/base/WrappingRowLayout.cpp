/*
 * Sets its items in rows from left to right and starts a new row when the next item no longer
 * fits. The work is done in arrange(), which either measures or, when told to apply, also moves
 * the items; the height queries and setGeometry() share it, so the height promised is the height
 * used. The minimum size and the size hint are worked out from the items alone. Items that report
 * themselves empty, such as hidden widgets, take no room and no spacing. The layout owns its items
 * and deletes them at its end.
 */
#include "settings-ui/base/WrappingRowLayout.h"

#include <QWidget>

#include <algorithm>

namespace lumivex {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    // Without this QLayout would take its default margins from the style, and the row would stand
    // in from its neighbours.
    setContentsMargins(0, 0, 0, 0);
}

// takeAt() gives null once the list is empty, which ends the loop. Deleting a widget's item leaves
// the widget itself alone.
WrappingRowLayout::~WrappingRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int WrappingRowLayout::count() const { return int(items_.size()); }

// QLayout's callers step through the items until they get null, so an index out of range must give
// null; value() does that.
QLayoutItem* WrappingRowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    // QList::takeAt() requires a valid index, hence the check before it.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrappingRowLayout::expandingDirections() const { return {}; }

bool WrappingRowLayout::hasHeightForWidth() const { return true; }

// The height of the rectangle does not matter: arrange() reads only its top, left and width.
int WrappingRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrappingRowLayout::minimumSize() const {
    // As narrow as the widest control; as tall as the single line this width allows at least.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrappingRowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0;
    int height = 0;
    bool first = true;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // Spacing goes before every item but the first: widths 80, 60 and 40 with a spacing of 8
        // give 80 + 68 + 48 = 196.
        width += hint.width() + (first ? 0 : spacing_);
        height = std::max(height, hint.height());
        first = false;
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    // The base class keeps the rectangle, which geometry() then reports.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::firstLineHeight(int width) const {
    int first = 0;
    arrange(QRect(0, 0, width, 0), false, &first);
    // Counts the top margin but not the bottom one; with no visible item the result is the top
    // margin alone.
    return first + contentsMargins().top();
}

// Breaks the items into lines first, then settles widths, heights and positions line by line.
// Returns the full height with margins. Only an applying call moves items or updates lines_, so
// measuring for some other width leaves no trace.
int WrappingRowLayout::arrange(const QRect& rect, bool apply, int* firstLine) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    QList<QList<Placed>> lines;
    int x = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The maximum is applied last, so it wins over a larger hint.
        QSize size = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
        // A control wider than the whole row gets the row's width, down to its minimum.
        size.setWidth(std::max(std::min(size.width(), area.width()), item->minimumSize().width()));
        const int start = lines.isEmpty() || lines.last().isEmpty() ? 0 : x + spacing_;
        // With a width of 200 and a spacing of 8, items of 120 and 60 end at 188; a third of 50
        // would end at 246 and opens a new line. An item ending exactly at 200 stays. A line takes
        // its first item however wide it is, so no line is ever empty.
        if (lines.isEmpty() || (start + size.width() > area.width() && !lines.last().isEmpty())) {
            lines.append(QList<Placed>());
            x = 0;
        } else {
            x = start;
        }
        lines.last().append({item, size});
        x += size.width();
    }
    int y = area.top();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        auto& line = lines[index];
        // What the line leaves free goes to the controls that grow (a text field), shared out.
        int used = -spacing_;
        int growing = 0;
        for (const Placed& p : line) {
            // The count starts one spacing below zero because n items have n - 1 gaps: 60 and 70
            // with a spacing of 8 give -8 + 68 + 78 = 138.
            used += p.size.width() + spacing_;
            if (p.item->expandingDirections() & Qt::Horizontal) ++growing;
        }
        // An item whose minimum is wider than the row makes this negative, and nothing may shrink
        // for it.
        int spare = std::max(0, area.width() - used);
        for (Placed& p : line) {
            if (!growing || !(p.item->expandingDirections() & Qt::Horizontal)) continue;
            // Dividing by the growers still to come loses no pixel to rounding: 100 among three
            // gives 33, 33 and 34.
            const int share = spare / growing--;
            // What a maximum width cuts off is not offered to the other items; it stays blank at
            // the end of the line.
            p.size.setWidth(std::min(p.size.width() + share, p.item->maximumSize().width()));
            spare -= share;
        }
        // A wrapping text is as tall as its width makes it.
        for (Placed& p : line)
            if (p.item->hasHeightForWidth()) p.size.setHeight(p.item->heightForWidth(p.size.width()));
        int height = 0;
        for (const Placed& p : line) height = std::max(height, p.size.height());
        if (firstLine && index == 0) *firstLine = height;
        if (apply) {
            int left = area.left();
            for (const Placed& p : line) {
                // Centres the item in its line: one 20 high in a line of 30 starts 5 lower.
                p.item->setGeometry(QRect(QPoint(left, y + (height - p.size.height()) / 2), p.size));
                left += p.size.width() + spacing_;
            }
        }
        y += height + lineSpacing_;
    }
    // Takes back the spacing added after the last line: lines of 30 and 20 with 6 between them
    // give 36 + 26 - 6 = 56.
    if (!lines.isEmpty()) y -= lineSpacing_;
    if (apply) lines_ = int(lines.size());
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

}  // namespace lumivex
