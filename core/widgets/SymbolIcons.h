#pragma once

#include <QIcon>
#include <QString>

namespace lumivex {

// The symbols and template images the program names ("pause.fill", "gearshape.2", "AddTemplate")
// as the desktop's icon theme calls them; the names stay the keys everywhere else.
QString zarvo_symbolThemeName(const QString& symbol);
// The themed icon of the symbol; a null icon when the theme has none.
QIcon zarvo_symbolImage(const QString& symbol);

}  // namespace lumivex
