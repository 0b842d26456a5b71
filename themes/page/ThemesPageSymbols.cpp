#include "themes/page/ThemesPageSymbols.h"

#include "core/widgets/SymbolIcons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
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
    static const QHash<QString, QStyle::StandardPixmap> fallbacks = {
        {assignedSymbol, QStyle::SP_DialogApplyButton},
        {unassignedSymbol, QStyle::SP_DialogCancelButton},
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
