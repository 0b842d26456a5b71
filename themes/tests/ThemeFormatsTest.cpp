/*
 * Checks the JSON forms of theme info, the catalog and the library state, and the rules a catalog
 * must meet after decoding. Decoding throws DecodingError for a wrong shape or type, while
 * validation takes an already built catalog and returns either a value or an error with a message.
 * The round-trip tests encode a value, decode it again and compare the two. Small builders in the
 * unnamed namespaces make entries that pass validation, so that a case can spoil one thing at a
 * time.
 */
#include "core/AbstractJSON.h"
#include "themes/ThemeInfo.h"
#include "themes/ThemeLibraryState.h"
#include "themes/ThemesCatalog.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Malformed text gives a null document and so an empty object, not an error. A typo in a test's
// literal would therefore read as {}.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

ThemeInfo decodeInfo(const char* json) { return ThemeInfo::decode(JsonReader(object(json))); }

}  // namespace

// Comparing with ThemeInfo{} shows that decoding and construction agree. The literals below pin
// the values themselves, which that comparison would miss if both changed together.
TEST(ThemeInfo, EmptyObjectTakesEveryDefault) {
    const ThemeInfo info = decodeInfo("{}");
    EXPECT_EQ(info, ThemeInfo{});
    EXPECT_EQ(info.foregroundColor, "#FFFFFF");
    EXPECT_EQ(info.type, "html5");
    EXPECT_EQ(info.author, ThemePerson{});
    EXPECT_EQ(info.cycleInterval, 0);
    EXPECT_FALSE(info.editable);
    EXPECT_EQ(info.imageTransition, ThemeImageTransition::crossfade);
    EXPECT_EQ(info.order, ThemeItemOrder::ordered);
    EXPECT_EQ(info.scale, (ThemeScale{ThemeScaleMode::fit, 60}));
    EXPECT_EQ(info.textVerticalOffset, -18);
    EXPECT_EQ(info.version, 0);
    EXPECT_TRUE(info.imageNames.isEmpty());
}

TEST(ThemeInfo, ReadsPresentValuesAndNullsAsDefaults) {
    // An explicit null counts as an absent key, and an unknown key such as extra is ignored. A
    // whole number written as 3.0 is accepted for version, though 1.5 is refused in a later test.
    const ThemeInfo info = decodeInfo(R"({"author": null, "credits": {"name": "Ann"}, "cycleInterval": 10,
        "version": 3.0, "kind": "Image", "scale": {"mode": "percent", "value": 42.5}, "order": "random",
        "imageTransition": "zoom", "texts": ["a", "b"], "editable": true, "extra": 1})");
    EXPECT_EQ(info.author, ThemePerson{});
    EXPECT_EQ(info.credits, (ThemePerson{"Ann", "", ""}));
    EXPECT_EQ(info.cycleInterval, 10);
    EXPECT_EQ(info.version, 3);
    // Any text stands in `kind`; only an exact raw value is a kind.
    EXPECT_EQ(info.kind, "Image");
    EXPECT_FALSE(info.themeKind());
    EXPECT_EQ(decodeInfo(R"({"kind": "image"})").themeKind(), ThemeKind::image);
    EXPECT_EQ(info.scale, (ThemeScale{ThemeScaleMode::percent, 42.5}));
    EXPECT_EQ(info.order, ThemeItemOrder::random);
    EXPECT_EQ(info.imageTransition, ThemeImageTransition::zoom);
    EXPECT_EQ(info.texts, (QStringList{"a", "b"}));
    EXPECT_TRUE(info.editable);
}

// The page flips between its items with a timer that counts milliseconds in 32 bits: an interval
// past it (edited by hand) is read as the longest it holds, one below zero as one per break.
TEST(ThemeInfo, ACycleIntervalPastTheTimersRangeIsReadAsTheNearestItHolds) {
    // The interval is in seconds: 2147483 becomes 2147483000 ms, which fits below the 32-bit limit
    // of 2147483647, but 2147484 becomes 2147484000 and is lowered to 2147483. Fractions inside
    // the range are kept.
    const std::pair<const char*, double> cases[] = {
        {R"({"cycleInterval": 2147483})", 2147483}, {R"({"cycleInterval": 2147484})", 2147483},
        {R"({"cycleInterval": 1e300})", 2147483},   {R"({"cycleInterval": 0.5})", 0.5},
        {R"({"cycleInterval": -5})", 0},            {R"({"cycleInterval": 0})", 0},
    };
    for (const auto& [json, read] : cases) EXPECT_EQ(decodeInfo(json).cycleInterval, read) << json;
}

TEST(ThemeInfo, AnyWrongValueFailsTheWholeDocument) {
    // A present value of the wrong type or spelling is not replaced by its default. Defaults cover
    // absent or null keys at the top level only: a scale object must carry both mode and value,
    // and the names of modes, orders and transitions must match in case.
    const char* cases[] = {
        R"({"scale": {"mode": "fit"}})",
        R"({"scale": {"value": 3}})",
        R"({"scale": {"mode": "Fit", "value": 3}})",
        R"({"order": "Ordered"})",
        R"({"imageTransition": "fade"})",
        R"({"version": 1.5})",
        R"({"version": "1"})",
        R"({"editable": 1})",
        R"({"cycleInterval": "10"})",
        R"({"imageNames": ["a", 2]})",
        R"({"texts": "a"})",
        R"({"author": "Ann"})",
        R"({"author": {"email": 5}})",
        R"({"name": 5})",
    };
    for (const char* json : cases) EXPECT_THROW(decodeInfo(json), DecodingError) << json;
    // This goes through the overload that takes raw bytes, where the document's root must be an
    // object.
    EXPECT_THROW(ThemeInfo::decode(QByteArray("[1]")), DecodingError);
}

TEST(ThemeInfo, RewriteDropsUnknownKeysAndWritesAllTwentyTwo) {
    // One known key goes in and the full set comes out, since defaults are written too. A
    // rewritten file therefore no longer depends on what a reader takes as default.
    const QJsonObject encoded = decodeInfo(R"({"name": "Lake", "unknown": true})").encode();
    EXPECT_EQ(encoded.size(), 22);
    EXPECT_FALSE(encoded.contains("unknown"));
    EXPECT_EQ(encoded.value("author").toObject().size(), 3);
    // QJsonObject returns its keys sorted, so this compares which keys exist, not the order they
    // were written in.
    EXPECT_EQ(encoded.value("scale").toObject().keys(), (QStringList{"mode", "value"}));
    EXPECT_EQ(encoded.value("name").toString(), "Lake");
    EXPECT_EQ(ThemeInfo::decode(JsonReader(encoded)), decodeInfo(R"({"name": "Lake"})"));
}

TEST(ThemeInfo, TimestampIsTheUtcDay) {
    // 00:30 on 1 January in a zone two hours east of UTC is still the old year in UTC.
    const Date date = *Date::fromISOString("2025-01-01T00:30:00+02:00");
    EXPECT_EQ(ThemeInfo::timestampString(date), "2024-12-31");
    // The last second of the UTC day still belongs to that day: the time is cut off, not rounded.
    EXPECT_EQ(ThemeInfo::timestampString(*Date::fromISOString("2025-03-04T23:59:59Z")), "2025-03-04");
}

TEST(ThemeKind, OnlyExactRawValues) {
    EXPECT_EQ(themeKindFromRawValue("youtube"), ThemeKind::youtube);
    EXPECT_FALSE(themeKindFromRawValue("YouTube"));
    EXPECT_FALSE(themeKindFromRawValue(""));
    EXPECT_EQ(rawValue(ThemeKind::website), "website");
}

namespace {

// Holds just the keys a catalog entry cannot do without; files, retired and thumbnailURL are left
// out so that decoding must supply their absent state.
const char* minimalEntry = R"({"id": "lake", "name": "Lake", "info": {"identifier": "lake"}})";

// Schema and revision default to values that validation accepts, so callers pass them only when
// they are what is being tested.
ThemesCatalog catalogWith(const QList<CatalogTheme>& themes, qint64 schema = 1, qint64 revision = 1) {
    ThemesCatalog catalog;
    catalog.schemaVersion = schema;
    catalog.catalogRevision = revision;
    catalog.themes = themes;
    return catalog;
}

// Validation wants the info's identifier to equal the entry's id exactly, so both are set from the
// same argument.
CatalogTheme entry(const QString& id, const QString& name) {
    CatalogTheme theme;
    theme.id = id;
    theme.name = name;
    theme.info.identifier = id;
    return theme;
}

// The defaults make a valid file: a small size, a digest of 64 hex digits and an HTTPS address.
// The returned fields follow the struct's order, with the address second, which differs from the
// parameter order.
ThemeContentFile file(const QString& path, qint64 bytes = 10, QString sha = QString(64, QLatin1Char('a')),
                      QString url = "https://www.zarvo.com/f") {
    return {path, url, bytes, sha};
}

// Returns the error's message, or an empty string when the catalog passes; accepted cases below
// therefore expect "".
QString failure(const ThemesCatalog& catalog) {
    const auto result = ThemesCatalog::validate(catalog);
    if (const auto* error = std::get_if<ThemesError>(&result)) return error->message;
    return {};
}

}  // namespace

TEST(ThemesCatalog, RoundTripWritesFilesAndRetiredAndOmitsAbsentThumbnail) {
    const QByteArray json = QByteArray(R"({"schemaVersion": 1, "catalogRevision": 4, "extra": 1, "themes": [)") +
                            minimalEntry + "]}";
    const ThemesCatalog catalog = ThemesCatalog::decode(json);
    ASSERT_EQ(catalog.themes.size(), 1);
    EXPECT_TRUE(catalog.themes.first().files.isEmpty());
    EXPECT_FALSE(catalog.themes.first().retired);
    EXPECT_FALSE(catalog.themes.first().thumbnailURL);
    const QJsonObject encoded = catalog.encode();
    EXPECT_FALSE(encoded.contains("extra"));
    const QJsonObject written = encoded.value("themes").toArray().first().toObject();
    // An empty file list and a false retired flag are written out, but an absent thumbnail leaves
    // no key at all.
    EXPECT_EQ(written.value("files"), QJsonArray());
    EXPECT_EQ(written.value("retired"), false);
    EXPECT_FALSE(written.contains("thumbnailURL"));
    EXPECT_EQ(ThemesCatalog::decode(JsonReader(encoded)), catalog);

    // The minimal entry leaves the optional fields at their defaults, where a lost value would go
    // unnoticed. This one fills thumbnail, files and retired so that the round trip has to carry
    // them.
    CatalogTheme full = entry("a", "A");
    full.thumbnailURL = "https://www.zarvo.com/a.png";
    full.files = {file("x/y.html")};
    full.retired = true;
    const ThemesCatalog rich = catalogWith({full}, 1, 2);
    EXPECT_EQ(ThemesCatalog::decode(JsonReader(rich.encode())), rich);
}

TEST(ThemesCatalog, DecodingFailsOnMissingKeysWrongTypesAndBadAddresses) {
    // These cover the catalog's own keys, then an entry's, then those of nested files and info. A
    // fault at any depth fails the whole catalog: the last case has only a wrong order inside
    // info, and the one before it lacks just the file's sha256.
    const char* cases[] = {
        R"({"catalogRevision": 1, "themes": []})",
        R"({"schemaVersion": 1, "catalogRevision": 1})",
        R"({"schemaVersion": 1.5, "catalogRevision": 1, "themes": []})",
        R"({"schemaVersion": 1, "catalogRevision": 1, "themes": [{"id": "a", "name": "A"}]})",
        R"({"schemaVersion": 1, "catalogRevision": 1, "themes": [{"id": "a", "info": {}}]})",
        R"({"schemaVersion": 1, "catalogRevision": 1, "themes": [{"id": "a", "name": "A", "info": {}, "retired": "no"}]})",
        R"({"schemaVersion": 1, "catalogRevision": 1, "themes": [{"id": "a", "name": "A", "info": {}, "thumbnailURL": "ht tp://x y"}]})",
        R"({"schemaVersion": 1, "catalogRevision": 1, "themes": [{"id": "a", "name": "A", "info": {},
            "files": [{"path": "a", "url": "https://x/a", "byteCount": 1}]}]})",
        R"({"schemaVersion": 1, "catalogRevision": 1, "themes": [{"id": "a", "name": "A", "info": {"order": "x"}}]})",
    };
    for (const char* json : cases) EXPECT_THROW(ThemesCatalog::decode(QByteArray(json)), DecodingError) << json;
}

// A record without managedDigest must come back as one without it, so the key is left out on
// writing rather than stored as an empty text.
TEST(ThemeLibraryState, RecordsRoundTripAndDigestIsOptional) {
    const ThemeLibraryState state = ThemeLibraryState::decode(QByteArray(
        R"({"schemaVersion": 1, "themes": {"a": {"installed": true, "hidden": false},
            "b": {"installed": false, "hidden": true, "managedDigest": "d"}}})"));
    EXPECT_EQ(state.themes.value("a"), (ThemeInstallation{true, false, std::nullopt}));
    EXPECT_EQ(state.themes.value("b"), (ThemeInstallation{false, true, QString("d")}));
    const QJsonObject encoded = state.encode();
    EXPECT_FALSE(encoded.value("themes").toObject().value("a").toObject().contains("managedDigest"));
    EXPECT_EQ(ThemeLibraryState::decode(JsonReader(encoded)), state);
    // Unlike the digest, hidden has no default: a record that gives only installed is refused, and
    // so is a state without schemaVersion.
    EXPECT_THROW(ThemeLibraryState::decode(QByteArray(R"({"schemaVersion": 1, "themes": {"a": {"installed": true}}})")),
                 DecodingError);
    EXPECT_THROW(ThemeLibraryState::decode(QByteArray(R"({"themes": {}})")), DecodingError);
}

TEST(ThemesCatalog, PathRules) {
    // A component is a single name, while a relative path is one or more components joined by '/'.
    // Each part must pass on its own: "folder/" fails for its empty last part and "folder/.git/x"
    // for a part that starts with a dot. Spaces and brackets are allowed, a backslash is not.
    struct Case {
        const char* text;
        bool component;
        bool relative;
    } cases[] = {
        {"page.html", true, true},
        {"folder/page.html", false, true},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {".hidden", false, false},
        {"/page.html", false, false},
        {"folder//page.html", false, false},
        {"folder/", false, false},
        {"folder/./page.html", false, false},
        {"folder/../page.html", false, false},
        {"folder/.git/x", false, false},
        {"back\\slash", false, false},
        {"a b [v2]", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThemesCatalog::isValidPathComponent(c.text), c.component) << c.text;
        EXPECT_EQ(ThemesCatalog::isValidRelativePath(c.text), c.relative) << c.text;
    }
    // Built from a QChar because a plain C string, as used in the table, would end at the NUL and
    // test only "a".
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    EXPECT_FALSE(ThemesCatalog::isValidPathComponent(withNul));
    EXPECT_FALSE(ThemesCatalog::isValidRelativePath(withNul));
}

// Faults of the catalog as a whole share one message; most others name the theme they belong to.
// The rows stand in pairs around a limit where there is one, so a limit moved by one shows up.
TEST(ThemesCatalog, ValidationMessagesAtTheirBoundaries) {
    const QString unsupported = "Unsupported or invalid Themes catalog.";
    // Starts from a valid single-theme catalog and lets the row alter it, so a failure comes from
    // that alteration. The parameter is generic because every lambda has its own type.
    const auto with = [](auto change) {
        CatalogTheme theme = entry("lake", "Lake");
        change(theme);
        return catalogWith({theme});
    };
    // Ids are compared exactly but names and file paths without regard to case: "a" and "A" may
    // both be ids, while "Lake" and "LAKE" clash. One file may hold up to 25000000 bytes
    // inclusive, and a digest needs exactly 64 hex digits in either case.
    struct Case {
        const char* what;
        ThemesCatalog catalog;
        QString message;
    } cases[] = {
        {"empty", catalogWith({}), ""},
        {"schema 2", catalogWith({entry("a", "A")}, 2), unsupported},
        {"revision 0", catalogWith({entry("a", "A")}, 1, 0), unsupported},
        {"same id", catalogWith({entry("a", "A"), entry("a", "B")}), unsupported},
        {"names differ in case", catalogWith({entry("a", "Lake"), entry("b", "LAKE")}), unsupported},
        {"ids differ in case", catalogWith({entry("a", "A"), entry("A", "B")}), ""},
        {"identifier case", with([](CatalogTheme& t) { t.info.identifier = "Lake"; }), "Invalid metadata for Lake."},
        {"negative version", with([](CatalogTheme& t) { t.info.version = -1; }), "Invalid metadata for Lake."},
        {"bad id", catalogWith({entry(".a", "Lake")}), "Invalid metadata for Lake."},
        {"bad name", catalogWith({entry("a", "La/ke")}), "Invalid metadata for La/ke."},
        {"paths repeat in case", with([](CatalogTheme& t) { t.files = {file("a.html"), file("A.html")}; }),
         "Invalid metadata for Lake."},
        {"root document", with([](CatalogTheme& t) { t.info.rootDocument = "a/index.html"; }), ""},
        {"root document dotted", with([](CatalogTheme& t) { t.info.rootDocument = "a/../x"; }),
         "Invalid local document path for Lake."},
        {"image name", with([](CatalogTheme& t) { t.info.imageNames = {"ok.jpg", "/abs.jpg"}; }),
         "Invalid local document path for Lake."},
        {"thumbnail http", with([](CatalogTheme& t) { t.thumbnailURL = "http://www.zarvo.com/a.png"; }),
         "Thumbnails require HTTPS."},
        {"thumbnail no scheme", with([](CatalogTheme& t) { t.thumbnailURL = "a.png"; }), "Thumbnails require HTTPS."},
        {"file path", with([](CatalogTheme& t) { t.files = {file("a//b")}; }), "Invalid content file for Lake."},
        {"file http", with([](CatalogTheme& t) { t.files = {file("a", 1, QString(64, 'a'), "http://x/a")}; }),
         "Invalid content file for Lake."},
        {"file 25000000", with([](CatalogTheme& t) { t.files = {file("a", 25'000'000)}; }), ""},
        {"file 25000001", with([](CatalogTheme& t) { t.files = {file("a", 25'000'001)}; }),
         "Invalid content file for Lake."},
        {"file negative", with([](CatalogTheme& t) { t.files = {file("a", -1)}; }), "Invalid content file for Lake."},
        {"digest upper case", with([](CatalogTheme& t) { t.files = {file("a", 1, QString(64, 'F'))}; }), ""},
        {"digest 63", with([](CatalogTheme& t) { t.files = {file("a", 1, QString(63, 'a'))}; }),
         "Invalid content file for Lake."},
        {"digest 65", with([](CatalogTheme& t) { t.files = {file("a", 1, QString(65, 'a'))}; }),
         "Invalid content file for Lake."},
        {"digest g", with([](CatalogTheme& t) { t.files = {file("a", 1, QString(63, 'a') + "g")}; }),
         "Invalid content file for Lake."},
        {"total 100000000",
         with([](CatalogTheme& t) {
             // Four files of 25000000 bytes add up to exactly 100000000, the largest total a theme
             // may have.
             for (int i = 0; i < 4; ++i) t.files.append(file(QString::number(i), 25'000'000));
         }),
         ""},
        {"total above",
         with([](CatalogTheme& t) {
             for (int i = 0; i < 4; ++i) t.files.append(file(QString::number(i), 25'000'000));
             // The extra file is valid by itself; its one byte brings the total to 100000001, so
             // only the check on the sum can refuse it.
             t.files.append(file("4", 1));
         }),
         "Theme content is too large."},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.catalog), c.message) << c.what;

    CatalogTheme many = entry("lake", "Lake");
    // The <= adds one file more than the maximum. The files are empty so that the size limits stay
    // out of play, and their numbers keep the paths distinct.
    for (int i = 0; i <= ThemesCatalog::maximumFiles; ++i) many.files.append(file(QString::number(i), 0));
    EXPECT_EQ(failure(catalogWith({many})), "Invalid metadata for Lake.");
    // Dropping the last file leaves exactly the maximum, which is accepted.
    many.files.removeLast();
    EXPECT_EQ(failure(catalogWith({many})), "");
    // The total starts again for each theme.
    CatalogTheme big = entry("b", "B");
    // This theme alone uses up the whole total. With its copy the catalog holds 200000000 bytes
    // and still passes.
    for (int i = 0; i < 4; ++i) big.files.append(file(QString::number(i), 25'000'000));
    CatalogTheme big2 = big;
    // The copy needs its own id and name, with the identifier following the id; otherwise the
    // rules on duplicates or metadata would refuse the catalog before the totals were tested.
    big2.id = big2.info.identifier = "c";
    big2.name = "C";
    EXPECT_EQ(failure(catalogWith({big, big2})), "");
}
