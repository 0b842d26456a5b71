#pragma once

#include <QStringList>

namespace lumivex::ThemeFonts {

// The families a text theme may be drawn in, as a menu lists them: each once, by the name the page
// finds it by ("Nimbus Sans", not "Nimbus Sans [URW]" beside "Nimbus Sans [UKWN]"), white space
// tidied, in the order given.
QStringList menuFamilies(const QStringList& families);
// Whether a family draws the letters of its own name, so a menu may show the name in it; a symbol
// or dingbat face is shown in the menu's own font.
bool drawsItsName(const QString& family);

}  // namespace lumivex::ThemeFonts
