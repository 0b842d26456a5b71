#pragma once

#include <QList>

namespace lumivex {

// Where a dragged row header goes, from the header centres taken when the drag began. y grows
// downwards here (widget coordinates), so later rows have larger centres.
struct ActionDragGeometry {
    struct Slot {
        qsizetype index = 0;
        double center = 0;
    };
    static constexpr double defaultHysteresis = 4;

    // In list order; rows without a header on screen have none.
    QList<Slot> dragSlots;
    // The dragged header's centre minus the pointer's y, at the press.
    double pointerOffset = 0;
    // The list's scroll offset at the press.
    double initialScrollOffset = 0;
    double hysteresis = defaultHysteresis;

    // The index the dragged row moves to: one place at a time, only once its centre has passed the
    // midpoint to the neighbouring slot by more than the hysteresis; scrolling since the press does
    // not move it.
    qsizetype targetIndex(qsizetype current, double pointerY, double scrollOffset) const;
};

}  // namespace lumivex
