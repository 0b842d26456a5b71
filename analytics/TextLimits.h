#pragma once

#include <QString>

namespace lumivex {

// The first `count` user-perceived characters (grapheme clusters) of the text.
QString graphemePrefix(const QString& text, int count);

}  // namespace lumivex
