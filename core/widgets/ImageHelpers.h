#pragma once
// Image helpers on QImage; compositing operations are QPainter composition modes.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <optional>

namespace lumivex {

// Draws the whole image into the rectangle mirrored top to bottom, with the composition mode and
// opacity; the painter's state is as it was afterwards.
void zarvo_drawFlippedInRect(const QImage& image, QPainter& painter, const QRectF& rect,
                             QPainter::CompositionMode operation, double fraction);
void zarvo_drawFlippedInRect(const QImage& image, QPainter& painter, const QRectF& rect,
                             QPainter::CompositionMode operation);

// Draws the badge, scaled to the receiver's size times `scale`, into the receiver's bottom-right
// corner with the alpha as opacity. No badge, no change.
void zarvo_applyBadge(QImage& receiver, const std::optional<QImage>& badge, double withAlpha, double scale);

// A new image of the receiver's size: the receiver, then the whole image filled with the colour
// using the operation (source-atop keeps the receiver's shape).
QImage zarvo_tintedImageWithColor(const QImage& receiver, const QColor& color, QPainter::CompositionMode operation);
QImage zarvo_tintedImageWithColor(const QImage& receiver, const QColor& color);

QByteArray zarvo_PNGRepresentation(const QImage& image);

}  // namespace lumivex
