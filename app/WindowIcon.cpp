/*
 * Builds a window icon at several sizes from one picture, counts the words it takes as an X
 * property, and installs it only when its largest rendering differs from the one shown.
 */
#include "app/WindowIcon.h"

#include <QApplication>

#include <array>

namespace lumivex {

namespace {

constexpr std::array<int, 7> windowIconSides{16, 22, 24, 32, 48, 64, 128};

QImage largest(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) return {};
    QSize best = sizes.first();
    for (const QSize& size : sizes)
        if (size.width() * size.height() > best.width() * best.height()) best = size;
    // One fixed format lets setApplicationWindowIcon compare pixels, since QImage equality also
    // fails when the formats differ.
    return icon.pixmap(best).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QIcon windowIconFrom(const QImage& picture) {
    QIcon icon;
    if (picture.isNull()) return icon;
    // KeepAspectRatio makes side a bound: a 200 by 100 picture becomes 16 by 8 at side 16.
    for (const int side : windowIconSides)
        icon.addPixmap(QPixmap::fromImage(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return icon;
}

qint64 windowIconWords(const QIcon& icon) {
    qint64 words = 0;
    for (const QSize& size : icon.availableSizes()) {
        const QSize drawn = icon.pixmap(size).size();
        // A 16 by 16 size adds 2 + 256 = 258 words.
        words += 2 + qint64(drawn.width()) * drawn.height();
    }
    return words;
}

void setApplicationWindowIcon(const QIcon& icon) {
    if (icon.isNull()) return;
    const QImage shown = largest(QApplication::windowIcon());
    const QImage wanted = largest(icon);
    // The same picture, at the same largest size, is the same icon to the desktop.
    if (!shown.isNull() && shown == wanted) return;
    QApplication::setWindowIcon(icon);
}

}  // namespace lumivex
