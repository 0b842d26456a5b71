#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace lumivex {

// The symbols and template images the program names ("pause.fill", "gearshape.2", "AddTemplate").
// The names stay the keys everywhere else; one table here says what each looks like on this desktop.

// The icon-theme names tried for the symbol, in order (the first is Adwaita's, a later one
// Breeze's where it differs); empty for a symbol no theme has, or one the table does not know.
QStringList zarvo_symbolThemeNames(const QString& symbol);
// Whether the table knows the symbol.
bool zarvo_symbolIsKnown(const QString& symbol);
// Every symbol the table knows.
QStringList zarvo_knownSymbols();
// The picture the program ships for the symbol (a Qt resource), for symbols no theme has;
// empty when there is none.
QString zarvo_symbolResourcePath(const QString& symbol);
// The desktop theme's icon for the symbol, else the program's own picture; a null icon for an
// unknown symbol (which is logged once and remembered, so tests can ask for it).
QIcon zarvo_symbolImage(const QString& symbol);
// Every unknown symbol asked for so far in this process.
QStringList zarvo_unknownSymbolsAsked();

}  // namespace lumivex
