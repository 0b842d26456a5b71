/*
 * Draws images mirrored, badged or tinted through QPainter, and encodes them as PNG bytes. Badging
 * paints into the image it is given, while tinting composes a new one and leaves its input alone.
 * The shorter overloads fill in full opacity or the source-atop mode and pass on to the longer
 * ones.
 */
#include "core/widgets/ImageHelpers.h"

#include <QBuffer>

namespace lumivex {

void zarvo_drawFlippedInRect(const QImage& image, QPainter& painter, const QRectF& rect,
                             QPainter::CompositionMode operation, double fraction) {
    painter.save();
    painter.translate(0.0, rect.y() + rect.height());
    // The origin must already sit on the rectangle's bottom edge when the y axis is turned over.
    // For y 10 and height 20, local 0 lands at 30 and local 20 at 10, so the image's top row ends
    // up lowest.
    painter.scale(1.0, -1.0);
    painter.setCompositionMode(operation);
    painter.setOpacity(fraction);
    painter.drawImage(QRectF(rect.x(), 0.0, rect.width(), rect.height()), image);
    painter.restore();
}

void zarvo_drawFlippedInRect(const QImage& image, QPainter& painter, const QRectF& rect,
                             QPainter::CompositionMode operation) {
    zarvo_drawFlippedInRect(image, painter, rect, operation, 1.0);
}

void zarvo_applyBadge(QImage& receiver, const std::optional<QImage>& badge, double withAlpha, double scale) {
    if (!badge || badge->isNull() || receiver.isNull()) return;
    const QSizeF size(receiver.width() * scale, receiver.height() * scale);
    // The badge takes the receiver's proportions, not its own: on a 100 by 80 image, scale 0.25
    // gives 25 by 20, drawn at (75, 60).
    const QImage sized = badge->scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&receiver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(withAlpha);
    painter.drawImage(QPointF(receiver.width() - sized.width(), receiver.height() - sized.height()), sized);
}

QImage zarvo_tintedImageWithColor(const QImage& receiver, const QColor& color, QPainter::CompositionMode operation) {
    QImage tinted(receiver.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the operation below depends on the alpha
    // already there.
    tinted.fill(Qt::transparent);
    if (tinted.isNull()) return tinted;
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, receiver);
    painter.setCompositionMode(operation);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

QImage zarvo_tintedImageWithColor(const QImage& receiver, const QColor& color) {
    return zarvo_tintedImageWithColor(receiver, color, QPainter::CompositionMode_SourceAtop);
}

QByteArray zarvo_PNGRepresentation(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // A null image cannot be saved, which leaves the returned array empty.
    image.save(&buffer, "PNG");
    return data;
}

}  // namespace lumivex
