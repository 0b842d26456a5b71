/*
 * Cuts text at grapheme boundaries, so a combined character is never split.
 */
#include "analytics/TextLimits.h"

#include <QTextBoundaryFinder>

namespace lumivex {

QString graphemePrefix(const QString& text, int count) {
    if (count <= 0) return {};
    if (text.size() <= count) return text;  // never more clusters than code units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    // The finder starts at 0, so its first boundary already ends the first cluster.
    while (finder.toNextBoundary() != -1) {
        if (++clusters == count) return text.left(finder.position());
    }
    return text;
}

}  // namespace lumivex
