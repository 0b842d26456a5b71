/*
 * Reads a theme's picture into memory and paints it from there, clipped to rounded corners over a
 * faint tint. load() sets the picture and the path it came from together, and setTheme compares
 * against that path to decide on a new read. A null image, from a missing path or a failed read,
 * makes paintEvent draw the placeholder icon.
 */
#include "themes/page/ThemeThumbnail.h"

#include "themes/ThemeFiles.h"
#include "themes/page/ThemesPageSymbols.h"

#include <QPainter>
#include <QPainterPath>

namespace lumivex {

ThemeThumbnail::ThemeThumbnail(std::optional<LibraryTheme> theme, ContentMode mode, QWidget* parent)
    : QWidget(parent), theme_(std::move(theme)), mode_(mode) {
    // Decorative: the buttons around it carry the names.
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    load();
}

void ThemeThumbnail::setTheme(std::optional<LibraryTheme> theme) {
    // This must be worked out before the move below empties the argument. No theme and a theme
    // without a picture path compare equal.
    const bool reload = (theme ? theme->thumbnailPath : std::nullopt) != loadedPath_;
    theme_ = std::move(theme);
    if (reload) load();
    update();
}

void ThemeThumbnail::load() {
    image_ = QImage();
    loadedPath_ = theme_ ? theme_->thumbnailPath : std::nullopt;
    if (!loadedPath_) return;
    // The format comes from the content, whatever the file is called.
    image_ = ThemeFiles::readImage(*loadedPath_);
}

QRectF ThemeThumbnail::imageRect() const {
    if (image_.isNull() || width() <= 0 || height() <= 0) return {};
    const QSizeF frame = size();
    // A 1600 by 1200 picture in a 128 by 72 frame becomes 96 by 72 at x 16 with fit, and 128 by 96
    // at y -12 with fill.
    QSizeF scaled = QSizeF(image_.size())
                        .scaled(frame, mode_ == ContentMode::fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    return QRectF(QPointF((frame.width() - scaled.width()) / 2, (frame.height() - scaled.height()) / 2), scaled);
}

void ThemeThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    QColor background = palette().color(QPalette::WindowText);
    background.setAlphaF(0.1f);
    painter.fillRect(rect(), background);
    if (!image_.isNull()) {
        painter.drawImage(imageRect(), image_);
        return;
    }
    const QIcon icon = themesPageSymbol(QStringLiteral("paintpalette"));
    // The icon is 24 pixels at most and shrinks with a smaller widget.
    const int side = std::min({24, width(), height()});
    painter.setOpacity(0.6);
    icon.paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

}  // namespace lumivex
