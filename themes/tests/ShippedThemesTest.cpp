// The catalog and theme packages that ship with the program.
#include "model/break/Display.h"
#include "themes/tests/ThemesFixture.h"

using namespace lumivex;
using namespace lumivex::testkit;

TEST(ShippedThemes, CatalogIsValidAndMatchesItsPackages) {
    const QString resources = LUMIVEX_RESOURCES;
    const ThemesCatalog catalog =
        valueOf(ThemesCatalog::validate(ThemesCatalog::decode(readBytes(resources + "/ThemesCatalog.json"))));
    ASSERT_TRUE(catalog.themeNamed("Icon"));
    for (const QString& name : Break::Display::defaultThemeNames()) {
        // Names that open with '[' are passed over before any lookup, so they need neither a
        // catalog entry nor a package; the other default names need both.
        if (name.startsWith('[')) continue;
        ASSERT_TRUE(catalog.themeNamed(name)) << name.toStdString();
        EXPECT_TRUE(valueOf(ThemesStore::bundlePackageURL(name, resources + "/Themes"))) << name.toStdString();
    }
    for (const CatalogTheme& entry : catalog.themes) {
        const auto package = valueOf(ThemesStore::bundlePackageURL(entry.name, resources + "/Themes"));
        // An entry that no package backs is skipped here rather than failed, because only the
        // default names above are required to have one.
        if (!package) continue;
        EXPECT_EQ(valueOf(ThemeFiles::readInfo(*package)), entry.info) << entry.name.toStdString();
        // An entry with a url has its files compared only when its kind is image or text;
        // otherwise the check ends with its info.
        const bool local = entry.info.url.isEmpty() || entry.info.kind == "image" || entry.info.kind == "text";
        if (!local) continue;
        for (const ThemeContentFile& file : entry.files) {
            const QByteArray bytes = readBytes(*package + "/Documents/" + file.path);
            EXPECT_EQ(bytes.size(), file.byteCount) << file.path.toStdString();
            // Digests in the catalog may be written in either case, so the expected one is lowered
            // before the comparison.
            EXPECT_EQ(HttpsTestServer::sha256(bytes), file.sha256.toLower()) << file.path.toStdString();
        }
    }
}
