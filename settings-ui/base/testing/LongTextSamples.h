#pragma once
// Texts for the long-text box's tests, and what its editor lays out at each key.

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>

#include <algorithm>

namespace lumivex::testkit {

// The longest paragraph the box holds: what the editor lays out again at each key.
inline qsizetype longestBlock(const QPlainTextEdit& box) {
    qsizetype longest = 0;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length());
    return longest;
}

// One paragraph of words, `length` characters long.
inline QString words(qsizetype length) {
    QString text;
    while (text.size() < length) text += QStringLiteral("sit back and look around the room ");
    text.truncate(length);
    return text;
}

}  // namespace lumivex::testkit
