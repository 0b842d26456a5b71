#include "themes/page/ThemesPageSymbols.h"

#include "core/widgets/SymbolIcons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace lumivex {

QIcon themesPageSymbol(const QString& symbol) {
    // Names of the freedesktop icon theme for the symbols the shared table does not know.
    static const QHash<QString, QString> themeNames = {
        {assignedSymbol, QStringLiteral("emblem-default")},
        {unassignedSymbol, QStringLiteral("radio")},
        {QStringLiteral("display"), QStringLiteral("video-display")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
    };
    QIcon icon = themeNames.contains(symbol) ? QIcon::fromTheme(themeNames.value(symbol)) : zarvo_symbolImage(symbol);
    if (!icon.isNull()) return icon;
    // Without an icon theme the two selection marks are drawn: a ring, and a filled disc with a tick.
    if (symbol == assignedSymbol || symbol == unassignedSymbol) {
        QPixmap mark(32, 32);
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = QApplication::palette().color(QPalette::Highlight);
        if (symbol == assignedSymbol) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(QRectF(3, 3, 26, 26));
            painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(QPolygonF({QPointF(10, 16.5), QPointF(14.5, 21), QPointF(22, 11.5)}));
        } else {
            painter.setPen(QPen(QApplication::palette().color(QPalette::Mid), 2));
            painter.drawEllipse(QRectF(4, 4, 24, 24));
        }
        return QIcon(mark);
    }
    static const QHash<QString, QStyle::StandardPixmap> fallbacks = {
        {QStringLiteral("paintpalette"), QStyle::SP_DesktopIcon},
        {QStringLiteral("display"), QStyle::SP_ComputerIcon},
        {QStringLiteral("exclamationmark.triangle"), QStyle::SP_MessageBoxWarning},
    };
    return QApplication::style()->standardIcon(fallbacks.value(symbol, QStyle::SP_FileIcon));
}

void setThemesPageSymbol(QWidget* widget, const QString& symbol) {
    if (!widget) return;
    widget->setProperty("symbolName", symbol);
    const QIcon icon = themesPageSymbol(symbol);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setIcon(icon);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setPixmap(icon.pixmap(label->fontMetrics().height() + 4));
}

}  // namespace lumivex
