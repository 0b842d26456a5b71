/*
 * Decodes one image file when the widget is built and paints it cropped into a small rounded tile,
 * or a tinted symbol when nothing was decoded. The file is read just that once, so a picture
 * changed on disk later needs a new widget.
 */
#include "themes/editor/ThemeImageThumbnail.h"

#include "core/widgets/SymbolIcons.h"
#include "themes/ThemeFiles.h"

#include <QPainter>
#include <QPainterPath>

namespace lumivex {

ThemeImageThumbnail::ThemeImageThumbnail(std::optional<QString> path, QWidget* parent) : QWidget(parent) {
    setFixedSize(48, 36);
    if (path) image_ = ThemeFiles::readImage(*path);
}

// Cuts the longer side so the shapes match: a 1600 × 900 picture is wider than 4:3, so it keeps
// its height, takes a width of 1200 and starts at x = 200.
QRect ThemeImageThumbnail::sourceRect() const {
    if (image_.isNull()) return {};
    // Fill: the frame's shape cut from the middle of the picture.
    const double frame = 48.0 / 36.0;
    const double picture = static_cast<double>(image_.width()) / image_.height();
    if (picture > frame) {
        const int width = static_cast<int>(image_.height() * frame);
        return QRect((image_.width() - width) / 2, 0, width, image_.height());
    }
    const int height = static_cast<int>(image_.width() / frame);
    return QRect(0, (image_.height() - height) / 2, image_.width(), height);
}

void ThemeImageThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 6, 6);
    painter.setClipPath(clip);
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image_, sourceRect());
        return;
    }
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1f);
    painter.fillRect(rect(), fill);
    const QIcon icon = zarvo_symbolImage(QStringLiteral("photo"));
    // These insets leave the symbol a 20 × 20 square in the middle of the tile.
    if (!icon.isNull()) icon.paint(&painter, rect().adjusted(14, 8, -14, -8));
}

}  // namespace lumivex
