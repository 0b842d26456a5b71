/*
 * Places a row-wrapping set of items in two passes: the first assigns positions from the top left
 * and breaks rows, the second shifts each row to the centre. Sizing and placement both go through
 * the same static calculation, fed by a fresh list of the items that are not empty, so the height
 * reported for a width matches the frames later applied at that width. The layout owns its items
 * and deletes those still held when it is destroyed.
 */
#include "breakhelper/windows/ActionButtonsLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lumivex {

// With width 100, spacing 10 and three children of 40 by 20, the first two get x 0 and 50; the
// third would end at 140, so it wraps to y 30. Centring then moves the first row by 5 and the
// second by 30.
std::vector<QRectF> ActionButtonsLayout::frames(double width, double spacing, const std::vector<Child>& children) {
    std::vector<QRectF> result;
    double x = 0, y = 0, rowHeight = 0;
    for (const Child& child : children) {
        const double w = std::min(width, child.idealSize().width());
        const QSizeF size = child.sizeForWidth(w);
        // The first child of a row never wraps, so one wider than the row sits alone on it.
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.emplace_back(x, y, size.width(), size.height());
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // Frames of one row hold the same copied y, so exact comparison finds where the row ends.
    for (size_t first = 0; first < result.size();) {
        size_t last = first;
        while (last + 1 < result.size() && result[last + 1].y() == result[first].y()) ++last;
        const double offset = std::max(0.0, (width - result[last].right()) * 0.5);
        for (size_t i = first; i <= last; ++i) result[i].translate(offset, 0);
        first = last + 1;
    }
    return result;
}

double ActionButtonsLayout::height(const std::vector<QRectF>& frames) {
    double bottom = 0;
    for (const QRectF& frame : frames) bottom = std::max(bottom, frame.bottom());
    return bottom;
}

ActionButtonsLayout::ActionButtonsLayout(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

ActionButtonsLayout::~ActionButtonsLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ActionButtonsLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* ActionButtonsLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ActionButtonsLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// The callbacks keep raw item pointers, so the list must be used before an item is removed.
std::vector<ActionButtonsLayout::Child> ActionButtonsLayout::children() const {
    std::vector<Child> result;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        result.push_back({[item] { return QSizeF(item->sizeHint()); },
                          [item](double width) {
                              // Rounded down so the item is never asked to fit more than the
                              // offered width.
                              const int w = static_cast<int>(std::floor(width));
                              const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
                              return QSizeF(std::min<double>(w, item->sizeHint().width()), h);
                          }});
    }
    return result;
}

int ActionButtonsLayout::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(height(frames(width, spacing_, children()))));
}

QSize ActionButtonsLayout::sizeHint() const {
    return QSize(static_cast<int>(openWidth), heightForWidth(static_cast<int>(openWidth)));
}

QSize ActionButtonsLayout::minimumSize() const { return QSize(0, 0); }

void ActionButtonsLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto placed = frames(rect.width(), spacing_, children());
    size_t i = 0;
    for (QLayoutItem* item : items_) {
        // Must skip exactly what children() skips, or the index into the frames would drift.
        if (item->isEmpty()) continue;
        const QRectF& f = placed[i++];
        item->setGeometry(QRectF(rect.left() + f.x(), rect.top() + f.y(), f.width(), f.height()).toRect());
    }
}

}  // namespace lumivex
