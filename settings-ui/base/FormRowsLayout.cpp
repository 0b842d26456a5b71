/*
 * One routine, arrange(), walks the rows from top to bottom both to measure and to place them, so
 * the height that heightForWidth() promises is the one setGeometry() uses. Each walk first asks
 * stackedAt() which arrangement fits the width, then takes item heights from itemHeight() and
 * lines a label up through firstLineHeight(). Measured heights are kept by width, and the methods
 * that change rows call invalidate() to drop them. To QLayout the rows are a flat list of items,
 * each row's label before its field.
 */
#include "settings-ui/base/FormRowsLayout.h"

#include "settings-ui/base/FlowLayout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace lumivex {

namespace {

// Space between a label standing above its controls and the controls.
constexpr int stackedLabelSpacing = 4;

int itemHeight(const QLayoutItem* item, int width) {
    // A row that wraps is as tall as its lines at the width: its least height is that of its
    // narrowest shape, more lines than the width needs (a blank line below).
    if (item->hasHeightForWidth()) return std::min(item->heightForWidth(width), item->maximumSize().height());
    const int height = item->sizeHint().height();
    // The upper bound is raised to the minimum because std::clamp needs ordered bounds: with a
    // minimum of 30 and a maximum of 20 the height is 30.
    return std::clamp(height, item->minimumSize().height(), std::max(item->minimumSize().height(), item->maximumSize().height()));
}

// What a label beside the controls lines up with: their first line, when they wrap or stand in a
// column.
int firstLineHeight(const QLayoutItem* item, int width, int height) {
    // The layout may be inside a widget or be the item itself; the const_cast is there because
    // QLayoutItem::layout() is not const.
    const QWidget* widget = item->widget();
    const QLayout* layout = widget ? widget->layout() : const_cast<QLayoutItem*>(item)->layout();
    // FlowLayout has no Q_OBJECT, so qobject_cast can't be used for it.
    if (const auto* row = dynamic_cast<const FlowLayout*>(layout)) return std::min(height, row->firstLineHeight(width));
    if (const auto* column = qobject_cast<const QBoxLayout*>(layout);
        column && (column->direction() == QBoxLayout::TopToBottom)) {
        const QMargins m = column->contentsMargins();
        // Only the first item that isn't empty counts, and it may itself be a row or column, hence
        // the recursion. With a top margin of 4 and a first item 24 high, the label is centred on
        // 28.
        for (int i = 0; i < column->count(); ++i) {
            const QLayoutItem* first = column->itemAt(i);
            if (first->isEmpty()) continue;
            const int inner = width - m.left() - m.right();
            return std::min(height, m.top() + firstLineHeight(first, inner, itemHeight(first, inner)));
        }
    }
    return height;
}

}  // namespace

FormRowsLayout::FormRowsLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
    // Without this the style's default margins could apply.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns the items; deleting a QWidgetItem leaves its widget alone.
FormRowsLayout::~FormRowsLayout() {
    for (const Row& row : rows_) {
        delete row.label;
        delete row.field;
    }
}

// With both arguments null the row still counts in rowCount(), but it holds no item and takes no
// room.
void FormRowsLayout::addRow(QWidget* label, QWidget* field) {
    Row row;
    if (label) {
        addChildWidget(label);
        row.label = new QWidgetItem(label);
    }
    if (field) {
        addChildWidget(field);
        row.field = new QWidgetItem(field);
    }
    rows_.append(row);
    invalidate();
}

void FormRowsLayout::addSpanningRow(QWidget* widget) {
    addChildWidget(widget);
    addItem(new QWidgetItem(widget));
}

// Row numbers include hidden rows, and they shift down when takeAt() empties an earlier row.
void FormRowsLayout::setRowTopSpacing(int row, int spacing) {
    if (row < 0 || row >= rows_.size()) return;
    rows_[row].topSpacing = spacing;
    invalidate();
}

QWidget* FormRowsLayout::label(int row) const {
    return row >= 0 && row < rows_.size() && rows_[row].label ? rows_[row].label->widget() : nullptr;
}

QWidget* FormRowsLayout::field(int row) const {
    return row >= 0 && row < rows_.size() && rows_[row].field ? rows_[row].field->widget() : nullptr;
}

// An item that comes through the general QLayout interface has no label, so it becomes a spanning
// row.
void FormRowsLayout::addItem(QLayoutItem* item) {
    Row row;
    row.field = item;
    row.spans = true;
    rows_.append(row);
    invalidate();
}

int FormRowsLayout::count() const {
    int n = 0;
    for (const Row& row : rows_) n += (row.label ? 1 : 0) + (row.field ? 1 : 0);
    return n;
}

// Empty slots are skipped here as in count() and takeAt(), so an index means the same item in all
// three.
QLayoutItem* FormRowsLayout::itemAt(int index) const {
    for (const Row& row : rows_)
        for (QLayoutItem* item : {row.label, row.field}) {
            if (!item) continue;
            if (index == 0) return item;
            --index;
        }
    return nullptr;
}

QLayoutItem* FormRowsLayout::takeAt(int index) {
    for (qsizetype r = 0; r < rows_.size(); ++r)
        for (QLayoutItem** slot : {&rows_[r].label, &rows_[r].field}) {
            if (!*slot) continue;
            if (index-- > 0) continue;
            QLayoutItem* item = *slot;
            *slot = nullptr;
            // A row goes only once both its slots are empty; taking just the label leaves the
            // field in place. The loop ends right after, so removing the row doesn't upset it.
            if (!rows_[r].label && !rows_[r].field) rows_.removeAt(r);
            invalidate();
            return item;
        }
    return nullptr;
}

Qt::Orientations FormRowsLayout::expandingDirections() const { return Qt::Horizontal; }

bool FormRowsLayout::hasHeightForWidth() const { return true; }

int FormRowsLayout::heightForWidth(int width) const {
    if (const auto found = heights_.constFind(width); found != heights_.constEnd()) return *found;
    // A resize by dragging asks for many widths; the cache starts afresh at eight so that it stays
    // small.
    if (heights_.size() >= 8) heights_.clear();
    return *heights_.insert(width, arrange(QRect(0, 0, width, 0), false));
}

// The field decides for the whole row: when it is empty, its label claims neither height nor
// column width.
bool FormRowsLayout::shown(const Row& row) const { return row.field ? !row.field->isEmpty() : labelShown(row); }

// A QLabel without text counts as no label, so it adds no line of its own when stacked.
bool FormRowsLayout::labelShown(const Row& row) const {
    if (!row.label || row.label->isEmpty()) return false;
    const auto* text = qobject_cast<const QLabel*>(row.label->widget());
    return !text || !text->text().isEmpty();
}

int FormRowsLayout::labelColumnWidth() const {
    int width = 0;
    for (const Row& row : rows_)
        if (!row.spans && shown(row) && labelShown(row)) width = std::max(width, row.label->sizeHint().width());
    return width;
}

// The width is the one inside the margins. Fields count at their minimum: with a column of 120, a
// spacing of 8 and a field of at least 200, 328 keeps labels beside and 327 stacks them.
bool FormRowsLayout::stackedAt(int width) const {
    const int column = labelColumnWidth();
    int field = 0;
    for (const Row& row : rows_)
        if (!row.spans && row.field && shown(row)) field = std::max(field, row.field->minimumSize().width());
    return column + horizontalSpacing_ + field > width;
}

QSize FormRowsLayout::minimumSize() const {
    // Labels above their controls: as narrow as the widest of them all.
    int width = 0;
    for (const Row& row : rows_) {
        if (!shown(row)) continue;
        if (labelShown(row)) width = std::max(width, row.label->sizeHint().width());
        if (row.field) width = std::max(width, row.field->minimumSize().width());
    }
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    // The height is taken at the preferred width, since at the least width stacking and wrapping
    // can make the rows much taller.
    return {width, heightForWidth(sizeHint().width())};
}

QSize FormRowsLayout::sizeHint() const {
    int field = 0;
    int spanning = 0;
    for (const Row& row : rows_) {
        if (!shown(row) || !row.field) continue;
        int& widest = row.spans ? spanning : field;
        widest = std::max(widest, row.field->sizeHint().width());
    }
    const QMargins m = contentsMargins();
    const int width = std::max(labelColumnWidth() + horizontalSpacing_ + field, spanning) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

void FormRowsLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void FormRowsLayout::invalidate() {
    heights_.clear();
    QLayout::invalidate();
}

int FormRowsLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool stacked = stackedAt(area.width());
    // Measuring other widths must not change what isStacked() reports, so only a real placement
    // records it.
    if (apply) stacked_ = stacked;
    const int column = stacked ? 0 : labelColumnWidth();
    const int fieldLeft = stacked ? area.left() : area.left() + column + horizontalSpacing_;
    // QRect::right() is left plus width minus one, hence the added one. In an area 400 wide from
    // 0, a column of 120 and a spacing of 8 leave 272.
    const int fieldWidth = std::max(0, area.right() + 1 - fieldLeft);
    int y = area.top();
    bool first = true;
    for (const Row& row : rows_) {
        if (!shown(row)) continue;
        // The gap is added only between shown rows, so hidden ones leave no double gap.
        if (!first) y += verticalSpacing_;
        first = false;
        y += row.topSpacing;
        if (row.spans) {
            const int height = itemHeight(row.field, area.width());
            if (apply) row.field->setGeometry(QRect(area.left(), y, area.width(), height));
            y += height;
            continue;
        }
        const bool hasLabel = labelShown(row);
        const QSize labelSize = hasLabel ? row.label->sizeHint().boundedTo(QSize(stacked ? area.width() : column, QWIDGETSIZE_MAX))
                                         : QSize(0, 0);
        if (stacked && hasLabel) {
            if (apply) row.label->setGeometry(QRect(QPoint(area.left(), y), labelSize));
            // The label's height goes into y here, so rowHeight below covers the field alone.
            y += labelSize.height() + (row.field ? stackedLabelSpacing : 0);
        }
        const int height = row.field ? itemHeight(row.field, fieldWidth) : 0;
        int rowHeight = height;
        int fieldTop = y;
        if (!stacked && hasLabel) {
            const int line = row.field ? firstLineHeight(row.field, fieldWidth, height) : labelSize.height();
            // With a first line of 24, a label of 16 starts 4 below y. A label of 40 would start 8
            // above it, so the field moves down 8 instead.
            int labelTop = y + (line - labelSize.height()) / 2;
            if (labelTop < y) {
                // A label taller than the controls' first line: the controls come down to its middle.
                fieldTop = y + (labelSize.height() - line) / 2;
                labelTop = y;
            }
            rowHeight = std::max(labelTop + labelSize.height(), fieldTop + height) - y;
            // Right-aligned: a label 80 wide in a column of 120 starts 40 in.
            if (apply) row.label->setGeometry(QRect(QPoint(area.left() + column - labelSize.width(), labelTop), labelSize));
        }
        if (apply && row.field) row.field->setGeometry(QRect(fieldLeft, fieldTop, fieldWidth, height));
        y += rowHeight;
    }
    const QMargins m = contentsMargins();
    // The margins are added back because the walk started inside them; with no row shown they are
    // the whole height.
    return y - area.top() + m.top() + m.bottom();
}

}  // namespace lumivex
