#pragma once

#include <QString>

namespace lumivex {

// A break's name followed by the word for a break, as the texts about one break read it: "Normal
// break", "Skip Normal Break". A name that already ends in that word ("Eye break", "Coffee Break",
// "Microbreak", "Stretch breaks") is the whole phrase by itself: the word is never doubled.
QString withBreakWord(const QString& name, const QString& word = QStringLiteral("break"));

}  // namespace lumivex
