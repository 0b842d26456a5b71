#include "themes/content/ThemeFonts.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Each family once, by the name the page finds it by, without stray spaces.
TEST(ThemeFonts, TheMenuListsEachFamilyOnceByItsOwnName) {
    const QStringList given{"C059 [UKWN]", "C059 [urw]", "DejaVu Sans", " Nimbus Sans  [URW ]", "Nimbus Sans [UKWN]",
                            "nimbus sans", "Nimbus  Roman", "[urw]", "", "  ", "DejaVu Sans"};
    EXPECT_EQ(ThemeFonts::menuFamilies(given),
              (QStringList{"C059", "DejaVu Sans", "Nimbus Sans", "Nimbus Roman", "[urw]"}));
}

// Every family of this computer's menu that is drawn in its own face draws the letters of its name;
// the symbol faces are drawn in the menu's font.
TEST(ThemeFonts, SymbolFacesAreNotUsedToDrawTheirNames) {
    const QStringList families = ThemeFonts::menuFamilies(QFontDatabase::families());
    ASSERT_FALSE(families.isEmpty());
    for (const QString& family : families) {
        if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol)) continue;
        EXPECT_FALSE(ThemeFonts::drawsItsName(family)) << family.toStdString();
    }
    for (const char* symbols : {"Standard Symbols PS", "D050000L"}) {
        if (families.contains(QLatin1String(symbols))) {
            EXPECT_FALSE(ThemeFonts::drawsItsName(QLatin1String(symbols))) << symbols;
        }
    }
    if (families.contains(QStringLiteral("DejaVu Sans"))) {
        EXPECT_TRUE(ThemeFonts::drawsItsName(QStringLiteral("DejaVu Sans")));
    }
}

}  // namespace
