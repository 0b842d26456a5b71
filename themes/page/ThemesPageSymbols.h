#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace lumivex {

// The symbols of the Themes page ("checkmark.circle.fill", "circle", "paintpalette", "display",
// "exclamationmark.triangle") as the program's symbols.
QIcon themesPageSymbol(const QString& symbol);
// Shows the symbol on the button or label and names it in the widget's "symbolName" property.
void setThemesPageSymbol(QWidget* widget, const QString& symbol);

// The two selection marks.
inline const QString assignedSymbol = QStringLiteral("checkmark.circle.fill");
inline const QString unassignedSymbol = QStringLiteral("circle");

}  // namespace lumivex
