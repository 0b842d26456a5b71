#include "themes/content/ThemeFonts.h"

#include "themes/content/BuiltInThemeGenerator.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

namespace lumivex::ThemeFonts {

QStringList menuFamilies(const QStringList& families) {
    QStringList result;
    QSet<QString> seen;
    for (const QString& family : families) {
        // As the page is given it, without the foundry and its stray spaces.
        static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
        QString name = family.simplified();
        if (name.isEmpty()) continue;
        const QString bare = QString(name).remove(foundry).simplified();
        if (!bare.isEmpty()) name = bare;
        if (seen.contains(name.toLower())) continue;
        seen.insert(name.toLower());
        result << name;
    }
    return result;
}

bool drawsItsName(const QString& family) {
    if (QFontDatabase::isPrivateFamily(family)) return false;
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    if (systems.contains(QFontDatabase::Symbol)) return false;
    // Some symbol faces claim Latin: they must map the letters to glyphs of their own, not to
    // pictures at the private-use points.
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    if (!raw.isValid()) return true;
    for (const QChar c : family)
        if (c.isLetter() && !raw.supportsCharacter(c)) return false;
    return true;
}

}  // namespace lumivex::ThemeFonts
