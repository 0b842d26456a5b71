#include "model/break/BreakWord.h"

namespace lumivex {

QString withBreakWord(const QString& name, const QString& word) {
    // Any letter case, and the plural, whether the word stands alone or ends a compound.
    for (const QLatin1String ending : {QLatin1String("break"), QLatin1String("breaks")})
        if (name.trimmed().endsWith(ending, Qt::CaseInsensitive)) return name;
    return name + QLatin1Char(' ') + word;
}

}  // namespace lumivex
