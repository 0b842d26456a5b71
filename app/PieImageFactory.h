#pragma once

#include <QColor>
#include <QImage>

namespace lumivex {

class Break;
class ColorComponents;

// Draws a break's label: a disc in its label colour and, for a pie label, sectors for today's
// taken, skipped and postponed shares. Stateless; the scheduler caches the images.
class PieImageFactory {
public:
    // The image's size in points.
    static constexpr int side = 16;

    static PieImageFactory& shared();

    // A new 16 by 16 point image at the device pixel ratio (pixels = points x ratio).
    QImage imageFor(const Break& breakModel, qreal devicePixelRatio = 1.0) const;

    static QColor labelColor(const ColorComponents& label);
    // Saturation 0.2 down and brightness 0.2 up, each kept within 0-1; hue and alpha kept.
    static QColor lighterLabelColor(const ColorComponents& label);
};

}  // namespace lumivex
