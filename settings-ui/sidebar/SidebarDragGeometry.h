#pragma once

#include <optional>

namespace lumivex {

// The frozen geometry of one break drag, in the list's coordinates (y grows downwards): the
// centre of the first break row, the distance between row centres, the number of break rows,
// where the pointer held the dragged row and the scroll offset at the press.
struct SidebarDragGeometry {
    static constexpr double hysteresis = 4.0;
    // Each row's frame in the list already takes in the 2 px between rows.
    static constexpr double rowGap = 0.0;

    double topCenter = 0;
    double rowSpacing = 0;
    int count = 0;
    // The dragged row's centre minus the pointer, at the press.
    double pointerOffset = 0;
    double initialScrollOffset = 0;

    // From the dragged row's frame at the press (top and height), its index among the break rows,
    // the pointer's y then, and the scroll offset then.
    static SidebarDragGeometry make(double frameTop, double frameHeight, int draggedIndex, int count,
                                    double pointerY, double scrollOffset);

    // The index the dragged row moves to for a pointer at y (list coordinates) with the list now
    // scrolled to scrollOffset, starting from its current index; none when the pointer is outside
    // the band of the break rows (half a row plus the hysteresis beyond either end) or over the
    // header (y below headerHeight in the hosting view's coordinates, given as pointerInHost).
    std::optional<int> index(double pointerY, double pointerInHost, double scrollOffset, int currentIndex,
                             double headerHeight) const;
};

}  // namespace lumivex
