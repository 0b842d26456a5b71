/*
 * Maps a pointer position during a break drag to a row index, using the layout frozen at the press
 * so that rows changing places do not affect it.
 */
#include "settings-ui/sidebar/SidebarDragGeometry.h"

namespace lumivex {

SidebarDragGeometry SidebarDragGeometry::make(double frameTop, double frameHeight, int draggedIndex, int count,
                                              double pointerY, double scrollOffset) {
    SidebarDragGeometry g;
    g.rowSpacing = frameHeight + rowGap;
    // For a frame at 60 with height 30 and index 2, the centre is 75 and the first row's centre 75
    // - 30 * 2 = 15.
    const double center = frameTop + frameHeight / 2;
    // Rows stack downwards from the first break row.
    g.topCenter = center - g.rowSpacing * draggedIndex;
    g.count = count;
    g.pointerOffset = center - pointerY;
    g.initialScrollOffset = scrollOffset;
    return g;
}

std::optional<int> SidebarDragGeometry::index(double pointerY, double pointerInHost, double scrollOffset,
                                               int currentIndex, double headerHeight) const {
    if (pointerInHost < headerHeight || count <= 0) return std::nullopt;
    // Content scrolled up by d moves the rows up by d on screen: add it back.
    const double y = pointerY + (scrollOffset - initialScrollOffset);
    const double first = topCenter - rowSpacing / 2 - hysteresis;
    const double last = topCenter + rowSpacing * (count - 1) + rowSpacing / 2 + hysteresis;
    if (y < first || y > last) return std::nullopt;
    // The row's centre decides, not the pointer, so it makes no difference where the row was
    // gripped.
    const double c = y + pointerOffset;
    // With topCenter 15 and spacing 30, row 0 becomes 1 beyond 34, but returns to 0 only below 26.
    // This gap stops flicker at the border, and the loops let a quick move cross several rows.
    int i = currentIndex;
    while (i + 1 < count && c > topCenter + rowSpacing * i + rowSpacing / 2 + hysteresis) ++i;
    while (i >= 1 && c < topCenter + rowSpacing * i - rowSpacing / 2 - hysteresis) --i;
    return i;
}

}  // namespace lumivex
