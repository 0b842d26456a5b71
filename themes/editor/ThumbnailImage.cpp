/*
 * Draws a snapshot over a background at the fixed thumbnail size and encodes the result as PNG
 * bytes, answering with error feedback when the bitmap, the painter or the encoder fails.
 */
#include "themes/editor/ThumbnailImage.h"

#include <QBuffer>
#include <QPainter>

namespace lumivex {

std::variant<QByteArray, ThemeFeedback> thumbnailPNGData(const QImage& snapshot, const QColor& background) {
    QImage bitmap(thumbnailWidth, thumbnailHeight, QImage::Format_ARGB32);
    if (bitmap.isNull()) return ThemeFeedback{ThemeFeedbackKind::error, QStringLiteral("Unable to create the thumbnail image.")};
    {
        // Scoped so that the painter has ended before the bitmap is saved.
        QPainter painter(&bitmap);
        if (!painter.isActive())
            return ThemeFeedback{ThemeFeedbackKind::error, QStringLiteral("Unable to create the thumbnail image.")};
        const QRect frame(0, 0, thumbnailWidth, thumbnailHeight);
        painter.fillRect(frame, background);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretched to fill the frame whatever its own proportions; a null snapshot leaves just
        // the background.
        if (!snapshot.isNull()) painter.drawImage(frame, snapshot);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "PNG"))
        return ThemeFeedback{ThemeFeedbackKind::error, QStringLiteral("Unable to encode the thumbnail image.")};
    return data;
}

}  // namespace lumivex
