#pragma once

// The colour of a message's icon and a symbol drawn in it, for the Messages pane and the break
// window's teaser card alike. Header only: the break window program does not link the engine.

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <optional>

namespace lumivex {

// "#RRGGBB" exactly (either case of hex digits); anything else is no colour.
inline std::optional<QColor> messageIconColor(const std::optional<QString>& text) {
    if (!text || text->size() != 7 || !text->startsWith(QLatin1Char('#'))) return std::nullopt;
    bool ok = false;
    const uint value = QStringView(*text).mid(1).toUInt(&ok, 16);
    // toUInt accepts a sign or spaces; only the six digits count.
    for (const QChar c : QStringView(*text).mid(1))
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) ok = false;
    if (!ok) return std::nullopt;
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// The icon's shape filled with the colour, as a square pixmap of `size` logical pixels.
inline QPixmap tintedSymbolPixmap(const QIcon& icon, const QColor& color, int size, qreal devicePixelRatio = 1.0) {
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    if (!icon.isNull()) {
        QPainter painter(&pixmap);
        icon.paint(&painter, QRect(0, 0, pixels, pixels));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace lumivex
