/*
 * Turns a pointer position into a list index by walking the recorded slots from the current one,
 * first down, then up.
 */
#include "settings-ui/actions/ActionDragGeometry.h"

namespace lumivex {

qsizetype ActionDragGeometry::targetIndex(qsizetype current, double pointerY, double scrollOffset) const {
    // The header's centre in the frame of the press: content scrolled up moves it down there.
    const double center = pointerY + pointerOffset + (scrollOffset - initialScrollOffset);
    const auto slotOf = [this](qsizetype index) -> const Slot* {
        for (const Slot& slot : dragSlots)
            if (slot.index == index) return &slot;
        return nullptr;
    };
    qsizetype c = current;
    for (;;) {
        const Slot* here = slotOf(c);
        // A row with no slot of its own has no midpoint to compare with and keeps its index.
        if (!here) break;
        const Slot* next = nullptr;
        for (const Slot& slot : dragSlots)
            if (slot.index > c) {
                next = &slot;
                break;
            }
        // With centres 20 and 60 and a hysteresis of 4, the row moves down once its centre is past
        // 44 and back up once it is below 36. Between the two it stays, so a resting pointer does
        // not make it flicker.
        if (!next || !(center > (here->center + next->center) / 2 + hysteresis)) break;
        c = next->index;
    }
    for (;;) {
        const Slot* here = slotOf(c);
        if (!here) break;
        const Slot* previous = nullptr;
        for (auto it = dragSlots.crbegin(); it != dragSlots.crend(); ++it)
            if (it->index < c) {
                previous = &*it;
                break;
            }
        if (!previous || !(center < (here->center + previous->center) / 2 - hysteresis)) break;
        c = previous->index;
    }
    return c;
}

}  // namespace lumivex
