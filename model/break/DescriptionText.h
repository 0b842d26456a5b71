#pragma once

#include <QString>

namespace lumivex {

// A free text (a comment, a message, a name) as the descriptions in log lines show it: whole while
// short, else its start and its length. A break is described at every save, and a comment of a
// megabyte would otherwise go to the log each time.
inline QString descriptionText(const QString& text) {
    constexpr qsizetype shownCharacters = 100;
    if (text.size() <= shownCharacters) return text;
    qsizetype shown = shownCharacters;
    // Never half of a character made of two UTF-16 units.
    if (text.at(shown - 1).isHighSurrogate()) --shown;
    return text.left(shown) + QStringLiteral("… (%1 characters)").arg(text.size());
}

}  // namespace lumivex
