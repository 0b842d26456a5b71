#include "core/widgets/SymbolIcons.h"

#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

bool hasInk(const QIcon& icon) {
    const QImage image = icon.pixmap(24, 24).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

// Every known symbol has a face here (Adwaita is installed by the project's packages, and the
// program ships the rest): a theme name the theme really holds, or a picture of its own.
TEST(SymbolIcons, EveryKnownSymbolDrawsSomething) {
    const QStringList symbols = zarvo_knownSymbols();
    ASSERT_FALSE(symbols.isEmpty());
    EXPECT_EQ(QSet<QString>(symbols.cbegin(), symbols.cend()).size(), symbols.size()) << "a symbol twice in the table";
    for (const QString& symbol : symbols) {
        const QIcon icon = zarvo_symbolImage(symbol);
        EXPECT_FALSE(icon.isNull()) << symbol.toStdString();
        EXPECT_TRUE(hasInk(icon)) << symbol.toStdString();
        const QStringList names = zarvo_symbolThemeNames(symbol);
        EXPECT_TRUE(!names.isEmpty() || !zarvo_symbolResourcePath(symbol).isEmpty()) << symbol.toStdString();
        // The first name is Adwaita's, so the theme chosen here must hold it.
        if (!names.isEmpty() && QIcon::themeName() == QLatin1String("Adwaita")) {
            EXPECT_TRUE(QIcon::hasThemeIcon(names.first())) << symbol.toStdString() << " as " << names.first().toStdString();
        }
    }
    EXPECT_TRUE(zarvo_unknownSymbolsAsked().isEmpty());
}

TEST(SymbolIcons, UnknownNamesAreNullAndRemembered) {
    EXPECT_FALSE(zarvo_symbolIsKnown("bell.badge.nonexistent"));
    EXPECT_TRUE(zarvo_symbolImage("bell.badge.nonexistent").isNull());
    EXPECT_TRUE(zarvo_symbolImage("").isNull());
    EXPECT_TRUE(zarvo_symbolThemeNames("bell.badge.nonexistent").isEmpty());
    EXPECT_TRUE(zarvo_unknownSymbolsAsked().contains("bell.badge.nonexistent"));
    EXPECT_FALSE(zarvo_unknownSymbolsAsked().contains(""));
}

// Each shipped picture is a readable SVG that belongs to a symbol of the table.
TEST(SymbolIcons, ShippedPicturesAreReadableAndUsed) {
    int pictures = 0;
    for (QDirIterator it(QStringLiteral(":/lumivex/symbols")); it.hasNext();) {
        const QString path = it.next();
        ++pictures;
        const QString symbol = QFileInfo(path).completeBaseName();
        EXPECT_TRUE(zarvo_symbolIsKnown(symbol)) << path.toStdString();
        QImageReader reader(path);
        reader.setScaledSize(QSize(32, 32));
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    }
    EXPECT_GE(pictures, 1);
}

}  // namespace
}  // namespace lumivex
