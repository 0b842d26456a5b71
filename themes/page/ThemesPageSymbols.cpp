/*
 * Looks up the page's icons and puts them on buttons and labels.
 */
#include "themes/page/ThemesPageSymbols.h"

#include "core/widgets/SymbolIcons.h"

#include <QAbstractButton>
#include <QLabel>

namespace lumivex {

QIcon themesPageSymbol(const QString& symbol) { return zarvo_symbolImage(symbol); }

void setThemesPageSymbol(QWidget* widget, const QString& symbol) {
    if (!widget) return;
    widget->setProperty("symbolName", symbol);
    const QIcon icon = themesPageSymbol(symbol);
    // A label takes a pixmap, sized from its font: height 16 asks for 20. Other widgets get only
    // the property.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setIcon(icon);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setPixmap(icon.pixmap(label->fontMetrics().height() + 4));
}

}  // namespace lumivex
