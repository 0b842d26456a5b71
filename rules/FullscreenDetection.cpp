/*
 * Decides from window rectangles whether one process fills a screen. It first drops windows that
 * cannot count, then for each screen unites the ones that fit its left edge and width, and tests
 * that union against the screen's edges.
 */
#include "rules/FullscreenDetection.h"

#include <cmath>

namespace lumivex::FullscreenDetection {
namespace {

constexpr double edgeTolerance = 2.0;
constexpr double widthTolerance = 8.0;
constexpr double topTolerance = 40.0;
constexpr int highestCountedLayer = 30;

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace

bool isFullscreen(qint64 processIdentifier, const QList<WindowInfo>& windows, const QList<QRectF>& screens) {
    QList<QRectF> kept;
    for (const auto& window : windows) {
        if (window.processIdentifier != processIdentifier) continue;
        // A window without a known layer is kept.
        if (window.layer && *window.layer > highestCountedLayer) continue;
        if (!(window.bounds.width() > 0 && window.bounds.height() > 0)) continue;
        kept.append(window.bounds);
    }
    if (kept.isEmpty()) return false;

    for (const auto& screen : screens) {
        QRectF united;
        bool any = false;
        for (const auto& bounds : kept) {
            if (!near(bounds.left(), screen.left(), edgeTolerance)) continue;
            if (!near(bounds.width(), screen.width(), widthTolerance)) continue;
            if (!bounds.intersects(screen)) continue;
            united = any ? united.united(bounds) : bounds;
            any = true;
        }
        if (!any) continue;
        // On a 1920×1080 screen at the origin, a union from 32 to 1080 passes, as 32 is within 40;
        // one ending at 1070 misses the bottom by more than 2.
        if (near(united.left(), screen.left(), edgeTolerance) && near(united.width(), screen.width(), widthTolerance) &&
            near(united.top(), screen.top(), topTolerance) && near(united.bottom(), screen.bottom(), edgeTolerance))
            return true;
    }
    return false;
}

}  // namespace lumivex::FullscreenDetection
