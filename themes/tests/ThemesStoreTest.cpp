// The library folder on temporary folders: loading, listing, name repair, the digest, hiding and
// deleting.
#include "platform/StagingFiles.h"
#include "platform/testing/LogCapture.h"
#include "themes/tests/ThemesFixture.h"

#include <QJsonDocument>

#include <sys/stat.h>
#include <unistd.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Used to tell whether State.json was replaced between two moments: a file moved into place by
// rename brings another inode number, so an equal number means the same file is still there. lstat
// reads a symbolic link itself instead of its target.
ino_t inode(const QString& path) {
    // The result of lstat is not looked at, so the zeroed struct makes a missing path come back as
    // 0 and not as stack garbage.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

QString digest(const QString& package) { return valueOf(ThemesStore::contentDigest(package)); }

QStringList names(const QList<LibraryTheme>& themes) {
    QStringList result;
    for (const LibraryTheme& theme : themes) result << theme.name;
    return result;
}

// The pointer points into the caller's list, so that list must outlive it. On a temporary list it
// holds until the end of the full expression: read a field or copy the theme there, and do not
// keep the pointer. The comparison is case-sensitive, and an unknown name gives nullptr, which
// tests check before use where a miss is plausible.
const LibraryTheme* named(const QList<LibraryTheme>& themes, const QString& name) {
    for (const LibraryTheme& theme : themes)
        if (theme.name == name) return &theme;
    return nullptr;
}

}  // namespace

TEST(ThemeWriters, ThemeInfoBytesAreFixed) {
    // These bytes enter every stored content digest: a change of layout would make every managed
    // theme look changed by the user.
    ThemeInfo info = themeInfo("lake", "Lake/Shore");
    info.version = 2;
    // 42.5 has an exact binary form, so the expected text needs no rounding digits.
    info.scale.value = 42.5;
    // Details that are easy to lose in an edit: keys stand in code order ("textVerticalOffset"
    // before "texts", as "V" sorts before "s"), the slash in the name is written as \/, an empty
    // array still takes two lines, and no newline follows the last brace. The raw string keeps the
    // backslash as it stands.
    const QByteArray expected = R"({
    "author": {
        "email": "",
        "name": "",
        "url": ""
    },
    "comments": "",
    "created": "",
    "credits": {
        "email": "",
        "name": "",
        "url": ""
    },
    "cycleInterval": 0,
    "editable": false,
    "fontName": "",
    "foregroundColor": "#FFFFFF",
    "identifier": "lake",
    "imageNames": [
    ],
    "imageTransition": "crossfade",
    "kind": "local",
    "modified": "",
    "name": "Lake\/Shore",
    "order": "ordered",
    "rootDocument": "index.html",
    "scale": {
        "mode": "fit",
        "value": 42.5
    },
    "textVerticalOffset": -18,
    "texts": [
    ],
    "type": "html5",
    "url": "",
    "version": 2
})";
    EXPECT_EQ(ThemesStore::encodeThemeInfo(info).toStdString(), expected.toStdString());
    EXPECT_EQ(digest(QString()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
        << "a folder with neither metadata nor content has the digest of nothing";
}

TEST(ThemesStoreLoading, BrandNewLibraryStartsFromTheBundle) {
    ThemesFixture f;
    const ThemeLibraryState state = valueOf(f.load());
    EXPECT_EQ(f.entries(), (QStringList{"Icon.lvtheme", "Lake.lvtheme", "State.json", "Zarvo Blog.lvtheme"}));
    EXPECT_EQ(readBytes(f.package("Icon") + "/Documents/index.html"), "<img src=icon.png>");
    // Hidden entries are asked for as well, so a marker or a temporary dot file left in the
    // placeholder would fail the test.
    EXPECT_EQ(QDir(f.package("Lake")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Info.json"})
        << "a theme outside the default names gets a placeholder";
    EXPECT_EQ(ThemeInfo::decode(readBytes(f.package("Lake") + "/Info.json")), f.lakeInfo);
    // Lake has a package on disk but no record: a placeholder alone does not enter the state.
    EXPECT_EQ(state.themes.keys(), (QStringList{"icon", "zarvo-blog"}));
    // The three values are installed, hidden and the managed digest, in that order. The expected
    // digest is taken from the bundle, so a match also shows that the record describes the shipped
    // content.
    EXPECT_EQ(state.themes.value("icon"),
              (ThemeInstallation{true, false, digest(f.bundleRoot + "/Icon.lvtheme")}));
    EXPECT_EQ(state.themes.value("zarvo-blog").managedDigest, digest(f.bundleRoot + "/Zarvo Blog.lvtheme"));
    EXPECT_EQ(f.stateOnDisk(), state);
}

TEST(ThemesStoreLoading, ExistingStateRestoresIconAndMakesPlaceholders) {
    ThemesFixture f;
    QDir().mkpath(f.root);
    ThemeLibraryState previous;
    // Both records claim an installed, hidden theme, yet no package exists on disk. The two themes
    // then go different ways: Icon is rebuilt with its content, while the blog gets metadata
    // alone.
    previous.themes.insert("icon", {true, true, std::nullopt});
    previous.themes.insert("zarvo-blog", {true, true, QString("old")});
    writeBytes(f.root + "/State.json", ThemesStore::encodeLibraryState(previous));
    const ThemeLibraryState state = valueOf(f.load());
    EXPECT_TRUE(QFileInfo::exists(f.package("Icon") + "/Documents/index.html")) << "the fallback theme is restored";
    // Restoring Icon rewrites the whole record: the hidden flag goes from true to false, and the
    // absent digest becomes that of the rebuilt package.
    EXPECT_EQ(state.themes.value("icon"), (ThemeInstallation{true, false, digest(f.package("Icon"))}));
    EXPECT_FALSE(QFileInfo::exists(f.package("Zarvo Blog") + "/Documents")) << "only a brand-new library gets the blogs";
    // The record is corrected to match the placeholder: installed and the old digest "old" are
    // dropped, while the hidden flag, which is the user's choice, stays.
    EXPECT_EQ(state.themes.value("zarvo-blog"), (ThemeInstallation{false, true, std::nullopt}));
    EXPECT_FALSE(state.themes.contains("lake"));
}

// Unlike a damaged file, this one is well-formed JSON with a numeric schema, so it is neither
// moved aside nor replaced: the load ends with an error and the file stays where it is.
TEST(ThemesStoreLoading, RefusesAnotherSchemaAndWritesNothing) {
    for (int schema : {0, 2}) {
        ThemesFixture f;
        const QByteArray bytes = QStringLiteral(R"({"schemaVersion": %1, "themes": {}})").arg(schema).toUtf8();
        writeBytes(f.root + "/State.json", bytes);
        EXPECT_EQ(errorOf(f.load()), "Unsupported theme state. Your existing themes have been preserved.");
        // With State.json as the sole entry, the refusal must come before any package or
        // placeholder is built.
        EXPECT_EQ(f.entries(), QStringList{"State.json"});
        EXPECT_EQ(readBytes(f.root + "/State.json"), bytes);
    }
}

// A damaged state file hides nothing: it is kept aside under its own name, and the installed themes
// are listed from their folders as for a library without state.
TEST(ThemesStoreLoading, ADamagedStateIsKeptAsideAndTheInstalledThemesAreListed) {
    const struct {
        const char* name;
        QByteArray bytes;
        // Zero means that the bytes are used. The one case that sets it asks for 64 * 1024 * 1024
        // + 1 = 67108865 bytes, a single byte over the limit in its name.
        qint64 size = 0;  // a sparse file of that size in place of the bytes
    } cases[] = {
        {"empty", ""},
        {"garbage", "\x01\xffnot json {"},
        {"an array", "[1, 2]"},
        {"a wrong type", R"({"schemaVersion": "one", "themes": {}})"},
        {"over 64 MiB", {}, 64 * 1024 * 1024 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThemesFixture f;
        writePackage(f.root, "Beach", themeInfo("", "Beach"), {{"index.html", "x"}});
        const QString state = f.root + "/State.json";
        // The oversized case has no bytes, so this creates an empty file, which the resize below
        // then extends without writing its content.
        writeBytes(state, c.bytes);
        if (c.size) {
            ASSERT_TRUE(QFile(state).resize(c.size));
        }
        // The capture has to exist before the load, since the lines checked at the end are logged
        // during it.
        LogCapture logs;
        const auto loaded = f.load();
        // Alternative 0 of the variant is the loaded state. The message after << is evaluated just
        // on failure, so errorOf is not called on a successful result.
        ASSERT_EQ(loaded.index(), 0u) << errorOf(loaded).toStdString();
        // Beach has an empty identifier, so its id is built from its name as "custom:Beach". It
        // has no digest because it does not come from the bundle.
        EXPECT_EQ(std::get<ThemeLibraryState>(loaded).themes.value("custom:Beach"), (ThemeInstallation{true, false, std::nullopt}));
        EXPECT_EQ(f.stateOnDisk(), std::get<ThemeLibraryState>(loaded)) << "a sound state is written in its place";
        // The middle part of the name is chosen at load time, so a pattern finds the file. Exactly
        // one match is required, as one damaged file must not leave several copies.
        QStringList aside = QDir(f.root).entryList({"State-unreadable-*.json"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << f.entries().join(", ").toStdString();
        if (c.size)
            EXPECT_EQ(QFileInfo(f.root + "/" + aside.front()).size(), c.size);
        else
            EXPECT_EQ(readBytes(f.root + "/" + aside.front()), c.bytes);
        EXPECT_TRUE(logs.contains(state)) << "the log names the file";
        EXPECT_TRUE(logs.contains(aside.front())) << "and where it is kept";
    }
}

TEST(ThemesStoreLoading, AnUnchangedLibraryIsNotWrittenAgain) {
    ThemesFixture f;
    valueOf(f.load());
    // The first load creates the file, so the number is taken after it. The second load finds the
    // same library and must leave the file alone.
    const ino_t before = inode(f.root + "/State.json");
    valueOf(f.load());
    EXPECT_EQ(inode(f.root + "/State.json"), before);
}

TEST(ThemesStoreLoading, LibraryWithoutStateRecordsItsPackages) {
    ThemesFixture f;
    // A copy of the bundle's blog (with a version mark on the bundle side), an edited Icon, a
    // theme of the user's own and one with an identifier of its own.
    QFile::rename(f.bundleRoot + "/Zarvo Blog.lvtheme", f.bundleRoot + "/Zarvo Blog [v2].lvtheme");
    writePackage(f.root, "Zarvo Blog", f.blogInfo);
    writePackage(f.root, "Icon", f.iconInfo, {{"index.html", "edited"}, {"icon.png", "PNG"}});
    writePackage(f.root, "Beach", themeInfo("", "Beach"), {{"index.html", "x"}});
    writePackage(f.root, "Sea", themeInfo("sea-id", "Sea"), {{"index.html", "x"}});
    // This package has a folder and an Info.json, but its text does not parse, so no identifier or
    // name can be taken from it for a record.
    writeBytes(f.root + "/Broken.lvtheme/Info.json", "not json");
    const ThemeLibraryState state = valueOf(f.load());
    // The digest is recorded when the package has the same content as the bundle's, which is found
    // here despite the "[v2]" in its folder name. The edited Icon below matches nothing, so its
    // digest stays empty and it counts as the user's own.
    EXPECT_EQ(state.themes.value("zarvo-blog"), (ThemeInstallation{true, false, digest(f.package("Zarvo Blog"))}));
    EXPECT_EQ(state.themes.value("icon"), (ThemeInstallation{true, false, std::nullopt}));
    EXPECT_EQ(state.themes.value("custom:Beach"), (ThemeInstallation{true, false, std::nullopt}));
    EXPECT_EQ(state.themes.value("sea-id"), (ThemeInstallation{true, false, std::nullopt}));
    // The four are zarvo-blog, icon, custom:Beach and sea-id. Broken is left out, and so is the
    // Lake placeholder.
    EXPECT_EQ(state.themes.size(), 4) << "a package without readable metadata gets no record";
    EXPECT_EQ(readBytes(f.package("Icon") + "/Documents/index.html"), "edited") << "an existing Icon is kept";
    EXPECT_FALSE(QFileInfo::exists(f.package("Lake") + "/Documents"));
}

TEST(ThemesStoreLoading, VersionMarkIsNotPartOfTheName) {
    ThemesFixture f;
    QDir().mkpath(f.bundleRoot + "/Icon [v3].lvtheme");
    // "Iconic" begins with "Icon", so a lookup by bare prefix could pick the wrong package.
    QDir().mkpath(f.bundleRoot + "/Iconic.lvtheme");
    // With the unmarked folder gone, the marked one is the sole right answer for "Icon".
    QDir(f.bundleRoot + "/Icon.lvtheme").removeRecursively();
    EXPECT_EQ(valueOf(ThemesStore::bundlePackageURL("Icon", f.bundleRoot)), f.bundleRoot + "/Icon [v3].lvtheme");
    // The mark is taken off the folder's name and not off the name asked for, so asking with the
    // mark finds nothing.
    EXPECT_EQ(valueOf(ThemesStore::bundlePackageURL("Icon [v3]", f.bundleRoot)), std::nullopt);
    EXPECT_EQ(valueOf(ThemesStore::bundlePackageURL("Sea", f.bundleRoot)), std::nullopt);
    // A theme that is not in the bundle is an empty value, whereas a bundle folder that cannot be
    // listed is an error. Callers can thus tell a missing theme from a missing bundle.
    EXPECT_FALSE(errorOf(ThemesStore::bundlePackageURL("Icon", f.temporary.path() + "/missing")).isEmpty());
}

TEST(ThemesStoreLoading, FailedBuildsLeaveNoHalfPackageBehind) {
    ThemesFixture f;
    // An earlier launch stopped while building Icon, and an update stopped between its two moves;
    // the editor was open on a new theme nobody saved when the program ended.
    writeBytes(f.root + "/.download-00000000-0000-0000-0000-0000000000AA/Info.json", "partial");
    // The part after the identifier names the package it was set aside from, so the load can move
    // it back to Lake.lvtheme. This has to come before placeholders are made, or an empty Lake
    // would take the place of the user's content.
    writePackage(f.root, ".previous-00000000-0000-0000-0000-0000000000BB-Lake", f.lakeInfo, {{"index.html", "mine"}});
    writeBytes(f.package("New Theme") + "/Info.json", "{}");
    // The marker is what condemns this folder: "{}" is left in it as metadata, and without the
    // marker a half-made theme could not be told from one the user keeps.
    writeBytes(f.package("New Theme") + "/" + ThemeFiles::neverSavedMarker, "");
    valueOf(f.load());
    EXPECT_EQ(f.entries(), (QStringList{"Icon.lvtheme", "Lake.lvtheme", "State.json", "Zarvo Blog.lvtheme"}));
    EXPECT_EQ(readBytes(f.package("Lake") + "/Documents/index.html"), "mine") << "the set-aside package is put back";

    // An "Icon" whose metadata cannot be read counts as missing.
    ThemesFixture broken;
    // A folder that merely exists is not enough for the fallback theme. Its metadata must decode,
    // otherwise the package is built again from the bundle, with its content.
    writeBytes(broken.package("Icon") + "/Info.json", "{");
    valueOf(broken.load());
    EXPECT_EQ(ThemeInfo::decode(readBytes(broken.package("Icon") + "/Info.json")), broken.iconInfo);
    EXPECT_TRUE(QFileInfo::exists(broken.package("Icon") + "/Documents/icon.png"));
}

TEST(ThemesStoreLoading, SymbolicLinkInOnePackageDoesNotStopTheLibrary) {
    ThemesFixture f;
    LogCapture log;
    writePackage(f.root, "Zarvo Blog", f.blogInfo);
    QDir().mkpath(f.package("Zarvo Blog") + "/Documents");
    QFile::link("/etc/hostname", f.package("Zarvo Blog") + "/Documents/link");
    const ThemeLibraryState state = valueOf(f.load());
    // The link makes the digest fail, and a failed digest is treated like one that differs from
    // the bundle's: the theme stays installed and the digest is left empty. The load then goes on
    // to the other themes.
    EXPECT_EQ(state.themes.value("zarvo-blog"), (ThemeInstallation{true, false, std::nullopt}))
        << "counted as changed by the user";
    EXPECT_TRUE(log.contains("Unable to compute the content digest of Zarvo Blog.lvtheme"));
    EXPECT_TRUE(state.themes.contains("icon"));
}

TEST(ThemeContentDigest, CountsMetadataValuesAndContentOnly) {
    ThemesFixture f;
    const QString a = f.root + "/A.lvtheme";
    // The names are chosen for the sort order: a folder "a" next to a file "a.html" gives one
    // order when whole paths are compared and could give another when a tree is walked folder by
    // folder.
    writePackage(f.root, "A", f.lakeInfo, {{"a/a.html", "1"}, {"a.html", "2"}, {"b.html", "3"}});
    const QString original = digest(a);
    EXPECT_EQ(original.size(), 64);

    // Path order: "a.html" < "a/a.html" (the "." comes before "/").
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(ThemesStore::encodeThemeInfo(f.lakeInfo));
    // The metadata comes first, then each file as its path from Documents with a leading slash,
    // followed directly by its bytes: "/a.html" + "2", "/a/a.html" + "1", "/b.html" + "3". There
    // are no separators or lengths between them.
    hash.addData("/a.html2/a/a.html1/b.html3");
    EXPECT_EQ(original, QString::fromLatin1(hash.result().toHex()));

    QDir().mkpath(f.temporary.path() + "/elsewhere");
    StagingFiles::copyTree(a, f.temporary.path() + "/elsewhere/A.lvtheme");
    EXPECT_EQ(digest(f.temporary.path() + "/elsewhere/A.lvtheme"), original) << "a copy has the same digest";

    // The metadata is decoded and encoded again before it is hashed, so the compact layout and the
    // unknown key vanish on the way and the digest stays the same.
    QJsonObject reformatted = f.lakeInfo.encode();
    reformatted.insert("extra", 1);
    writeBytes(a + "/Info.json", QJsonDocument(reformatted).toJson(QJsonDocument::Compact));
    writeBytes(a + "/Thumbnail.png", "new picture");
    QDir().mkpath(a + "/Documents/empty/folder");
    EXPECT_EQ(digest(a), original) << "layout, extra keys, thumbnails and empty folders do not count";

    // The file is empty, so its path alone changes the digest. Hidden files count like others.
    writeBytes(a + "/Documents/.hidden", "");
    EXPECT_NE(digest(a), original);
    // Taken away again so that the next difference can come from the metadata value alone.
    QFile::remove(a + "/Documents/.hidden");
    ThemeInfo renamed = f.lakeInfo;
    renamed.modified = "2025-01-01";
    writeBytes(a + "/Info.json", ThemesStore::encodeThemeInfo(renamed));
    EXPECT_NE(digest(a), original);

    // The first argument is the target and the second the new link. The target is an ordinary file
    // of the same package, so it is the link itself that is refused, wherever it leads.
    QFile::link(a + "/Documents/b.html", a + "/Documents/c.html");
    EXPECT_EQ(errorOf(ThemesStore::contentDigest(a)), "Theme content contains a symbolic link.");
}

// A package whose metadata cannot be read is listed with the reason, never left out in silence;
// the log names it once, however often the list is read.
TEST(ThemesStoreList, UnreadablePackagesAreListedAndLoggedOnce) {
    ThemesFixture f;
    auto store = f.store();
    // The packages are written after the store is made and before the capture starts, so the lines
    // counted below come from the two listings.
    writeBytes(f.package("Bad JSON") + "/Info.json", "{ not json");
    QDir().mkpath(f.package("No Info") + "/Documents");
    // This one is valid JSON whose values have the wrong types, which must be reported like text
    // that does not parse.
    writeBytes(f.package("Wrong Types") + "/Info.json", R"({"name": 3, "version": "one", "editable": "yes"})");
    writePackage(f.root, "Fine", themeInfo("", "Fine"));
    LogCapture log;
    for (int pass = 0; pass < 2; ++pass) {
        const QList<LibraryTheme> themes = valueOf(store->libraryThemes());
        for (const QString name : {"Bad JSON", "No Info", "Wrong Types"}) {
            SCOPED_TRACE(name.toStdString());
            const auto theme = named(themes, name);
            ASSERT_TRUE(theme);
            ASSERT_TRUE(theme->unreadable);
            EXPECT_FALSE(theme->unreadable->isEmpty());
            // Holds for "Wrong Types" too, whose file says "yes": nothing of an unreadable file
            // may open the theme for editing.
            EXPECT_FALSE(theme->info.editable);
        }
        ASSERT_TRUE(named(themes, "Fine"));
        EXPECT_FALSE(named(themes, "Fine")->unreadable);
    }
    for (const QString name : {"Bad JSON", "No Info", "Wrong Types"})
        EXPECT_EQ(log.lines().filter("The theme package " + name + ".lvtheme cannot be read: ").size(), 1)
            << log.lines().join('\n').toStdString();
}

TEST(ThemesStoreList, IdsOrderAndRecords) {
    ThemesFixture f;
    auto store = f.store();
    writePackage(f.root, "Theme 10", themeInfo("", "Theme 10"));
    writePackage(f.root, "theme 2", themeInfo("t2", "theme 2"));
    writePackage(f.root, "Theme 3", themeInfo("t3", "Theme 3"));
    // A file manager's copy of a theme keeps its identifier: it gets a record of its own.
    QDir().mkpath(f.root);
    // Both packages now carry identifier "t3" and the name "Theme 3" in their metadata. One keeps
    // "t3", and the other becomes "custom:Theme 3", built from the metadata name and not from the
    // folder name "Theme 3 copy".
    StagingFiles::copyTree(f.package("Theme 3"), f.package("Theme 3 copy"));
    // Carries a catalog theme's identifier under another name: a custom theme.
    writePackage(f.root, "Pond", themeInfo("lake", "Pond"));
    // Differs from its entry's name only in case: the catalog theme.
    QDir(f.root).rename("Lake.lvtheme", "LAKE.lvtheme");
    // Two kinds of folder must stay out of the list: one whose name starts with a dot, and one
    // without the .lvtheme ending, as "Other" becomes below.
    writePackage(f.root, ".Hidden", themeInfo("h", "Hidden"));
    writePackage(f.root, "Other", themeInfo("o", "Other"));
    QDir(f.root).rename("Other.lvtheme", "Other.folder");
    writeBytes(f.package("Theme 10") + "/Thumbnail.png", "png");

    const QList<LibraryTheme> themes = valueOf(store->libraryThemes());
    // The names come from the folders, as "LAKE" and "Theme 3 copy" show. The order ignores case
    // and compares numbers by value, so "theme 2" precedes "Theme 3", and "Theme 10" comes after
    // both.
    EXPECT_EQ(names(themes),
              (QStringList{"Icon", "LAKE", "Pond", "theme 2", "Theme 3", "Theme 3 copy", "Theme 10", "Zarvo Blog"}));
    EXPECT_EQ(named(themes, "Theme 10")->id, "custom:Theme 10");
    EXPECT_EQ(named(themes, "Theme 10")->state, (ThemeInstallation{true, false, std::nullopt}));
    EXPECT_EQ(named(themes, "Theme 10")->thumbnailPath, f.package("Theme 10") + "/Thumbnail.png");
    EXPECT_EQ(named(themes, "theme 2")->id, "t2");
    // Which of the two keeps the identifier follows the listing order.
    EXPECT_EQ((QSet<QString>{named(themes, "Theme 3")->id, named(themes, "Theme 3 copy")->id}),
              (QSet<QString>{"t3", "custom:Theme 3"}));
    // Identifier and name must both fit the catalog entry. Pond carries "lake" but not the name,
    // so it neither takes over Lake's record nor counts as a catalog theme.
    EXPECT_EQ(named(themes, "Pond")->id, "custom:Pond");
    EXPECT_FALSE(named(themes, "Pond")->catalogEntry);
    EXPECT_EQ(named(themes, "LAKE")->id, "lake");
    EXPECT_EQ(named(themes, "LAKE")->state, (ThemeInstallation{false, false, std::nullopt}))
        << "a placeholder without record is not installed";
    EXPECT_EQ(named(themes, "LAKE")->catalogEntry->name, "Lake");
    EXPECT_FALSE(named(themes, "LAKE")->thumbnailPath);
    EXPECT_TRUE(named(themes, "Icon")->state.installed);
}

TEST(ThemesStoreList, IconRecordIsRepairedWhenItsPageExists) {
    ThemesFixture f;
    valueOf(f.load());
    ThemeLibraryState marked = f.stateOnDisk();
    // The record contradicts the disk: Icon is there with its page but is marked as not installed.
    // The hidden flag and the digest "d" are set so that a repair that rebuilt the record from
    // nothing would show.
    marked.themes["icon"] = {false, true, QString("d")};
    writeBytes(f.root + "/State.json", ThemesStore::encodeLibraryState(marked));
    auto store = f.store();
    EXPECT_TRUE(named(valueOf(store->libraryThemes()), "Icon")->state.installed);
    EXPECT_EQ(f.stateOnDisk().themes.value("icon"), (ThemeInstallation{true, true, QString("d")}))
        << "the repair is written and keeps the rest of the record";

    writeBytes(f.root + "/State.json", ThemesStore::encodeLibraryState(marked));
    QFile::remove(f.package("Icon") + "/Documents/index.html");
    auto without = f.store();
    // Taken after the store is made, so the comparison covers the listing alone.
    const ino_t before = inode(f.root + "/State.json");
    EXPECT_FALSE(named(valueOf(without->libraryThemes()), "Icon")->state.installed);
    EXPECT_EQ(inode(f.root + "/State.json"), before) << "nothing to repair, nothing written";
}

TEST(ThemesStoreRepair, MovesARenamedCatalogThemeAndKeepsTheRename) {
    ThemesFixture f;
    // The package keeps "Lake" in its metadata, while the catalog entry made from it is called
    // "Mountain Lake". The identifier "lake" is what ties the two together.
    ThemeInfo lake = themeInfo("lake", "Lake");
    ThemesCatalog renamed = catalogOf({catalogTheme(f.iconInfo), catalogTheme(lake, "Mountain Lake")});
    // Installed under its old name; an untouched placeholder already holds the new one.
    valueOf(f.load());
    QDir(f.package("Lake")).removeRecursively();
    writePackage(f.root, "Lake", lake, {{"index.html", "mine"}});
    // No files are passed, so this package holds metadata alone and may give way to the user's
    // content.
    writePackage(f.root, "Mountain Lake", lake);
    auto store = f.store(renamed);
    const QList<LibraryTheme> themes = valueOf(store->libraryThemes());
    EXPECT_EQ(readBytes(f.package("Mountain Lake") + "/Documents/index.html"), "mine");
    EXPECT_FALSE(QFileInfo::exists(f.package("Lake")));
    // The placeholder that stood in the way is set aside under a dot name and not deleted.
    EXPECT_EQ(f.entries().filter(".metadata-before-name-repair-").size(), 1);
    EXPECT_EQ(store->preservedNames(), (QMap<QString, QString>{{"Lake", "Mountain Lake"}}));
    EXPECT_EQ(f.stateOnDisk().themes.value("lake").installed, true);
    EXPECT_TRUE(named(themes, "Mountain Lake")->state.installed);

    // The rename survives a quit until the breaks have it.
    EXPECT_EQ(ThemesStore::readPendingRenames(f.root), store->preservedNames());
    // Taking empties the list in memory but leaves the file on disk. If the program ends before
    // renamesApplied, the next start can still read the renames. Calling renamesApplied before
    // they have really been applied would lose them.
    const auto taken = store->takePreservedNames();
    EXPECT_TRUE(store->preservedNames().isEmpty());
    EXPECT_EQ(ThemesStore::readPendingRenames(f.root), taken);
    store->renamesApplied(taken);
    EXPECT_TRUE(ThemesStore::readPendingRenames(f.root).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.root + "/PendingRenames.json"));
}

TEST(ThemesStoreRepair, LeavesPackagesThatDoNotQualify) {
    ThemeInfo lake = themeInfo("lake", "Lake");
    struct Case {
        const char* what;
        QString entryName;
        bool content;
        bool blockingTarget;
    } cases[] = {
        {"target holds content", "Mountain Lake", true, true},
        {"name differs only in case", "LAKE", true, false},
        {"placeholder without content", "Mountain Lake", false, false},
    };
    for (const Case& c : cases) {
        ThemesFixture f;
        QDir().mkpath(f.root);
        writePackage(f.root, "Lake", lake, c.content ? QMap<QString, QByteArray>{{"index.html", "mine"}} : QMap<QString, QByteArray>{});
        // Here the target has a file of its own, so moving Lake there would overwrite or mix
        // content. In the other cases the target does not exist.
        if (c.blockingTarget) writePackage(f.root, c.entryName, lake, {{"other.html", "x"}});
        // Built directly with an empty state and without a load or a listing, so that
        // repairPackageName below is the first thing that could move a package.
        auto store = std::make_shared<ThemesStore>(f.services(), f.root, f.bundleRoot,
                                                   catalogOf({catalogTheme(lake, c.entryName)}), f.bundledCatalog,
                                                   ThemeLibraryState{});
        EXPECT_FALSE(store->repairPackageName()) << c.what;
        EXPECT_TRUE(QFileInfo::exists(f.package("Lake"))) << c.what;
        EXPECT_TRUE(store->preservedNames().isEmpty()) << c.what;
    }
}

TEST(ThemesStoreCatalog, CachedCatalogOfTheModeOrTheBundled) {
    ThemesFixture f;
    // The store starts with a catalog that differs from the bundled one, so the first check shows
    // that loading really replaced it.
    auto store = f.store(catalogOf({}, 9));
    store->loadCachedCatalog();
    EXPECT_EQ(store->catalog(), f.bundledCatalog) << "no cached catalog";
    const ThemesCatalog cached = catalogOf({catalogTheme(f.iconInfo)}, 5);
    writeBytes(f.root + "/Catalog.json", ThemesStore::encodeCatalog(cached));
    store->loadCachedCatalog();
    EXPECT_EQ(store->catalog(), cached);
    f.defaults->setBool(true, "ThemesCatalogTestingMode");
    store->loadCachedCatalog();
    EXPECT_EQ(store->catalog(), cached) << "testing mode counts only on a developer's machine";
    f.enableTestingMode();
    store->loadCachedCatalog();
    // Catalog.json is still there and valid, but testing mode does not fall back on it: its own
    // cache or the bundled catalog are the choices.
    EXPECT_EQ(store->catalog(), f.bundledCatalog) << "testing mode without its own cache";
    writeBytes(f.root + "/TestingCatalog.json", ThemesStore::encodeCatalog(catalogOf({}, 0)));
    store->loadCachedCatalog();
    EXPECT_EQ(store->catalog(), f.bundledCatalog) << "an invalid cache is not used";
}

TEST(ThemesStoreChanges, HidingAndDeleting) {
    ThemesFixture f;
    auto store = f.store();
    const QList<LibraryTheme> themes = valueOf(store->libraryThemes());
    const LibraryTheme lake = *named(themes, "Lake");
    // These calls return something that is false on success, so ASSERT_FALSE means that the change
    // went through.
    ASSERT_FALSE(store->setHidden(true, lake));
    // Lake had no record before. Hiding creates one, and it does not make the placeholder count as
    // installed. Showing it again keeps the record with its flags cleared.
    EXPECT_EQ(f.stateOnDisk().themes.value("lake"), (ThemeInstallation{false, true, std::nullopt}));
    ASSERT_FALSE(store->setHidden(false, lake));
    EXPECT_EQ(f.stateOnDisk().themes.value("lake"), (ThemeInstallation{false, false, std::nullopt}));

    // A catalog theme loses its content and keeps its metadata and its hidden flag.
    LibraryTheme blog = *named(themes, "Zarvo Blog");
    // Makes sure there is a content folder to delete, whatever the bundle's blog holds.
    QDir().mkpath(f.package("Zarvo Blog") + "/Documents");
    ASSERT_FALSE(store->setHidden(true, blog));
    // The blog passed in was copied before it was hidden and still says hidden = false. The check
    // on disk below expects true, so the deletion must go by the store's own record and not by the
    // caller's older copy.
    ASSERT_FALSE(store->deleteTheme(blog));
    EXPECT_FALSE(QFileInfo::exists(f.package("Zarvo Blog") + "/Documents"));
    EXPECT_TRUE(QFileInfo::exists(f.package("Zarvo Blog") + "/Info.json"));
    EXPECT_EQ(f.stateOnDisk().themes.value("zarvo-blog"), (ThemeInstallation{false, true, std::nullopt}));
    ASSERT_FALSE(store->deleteTheme(blog)) << "already without content";

    // A custom theme goes to the Trash with its record.
    writePackage(f.root, "Beach", themeInfo("", "Beach"), {{"index.html", "x"}});
    // Beach was written after the first listing, so a second one is needed to find it.
    const LibraryTheme beach = *named(valueOf(store->libraryThemes()), "Beach");
    ASSERT_FALSE(store->setHidden(true, beach));
    ASSERT_FALSE(store->deleteTheme(beach));
    EXPECT_FALSE(QFileInfo::exists(f.package("Beach")));
    EXPECT_TRUE(QFileInfo::exists(f.trashPath + "/files/Beach.lvtheme/Documents/index.html"));
    EXPECT_FALSE(f.stateOnDisk().themes.contains("custom:Beach"));

    // Deleting the fallback theme reports no error, yet its page must remain.
    ASSERT_FALSE(store->deleteTheme(*named(themes, "Icon")));
    EXPECT_TRUE(QFileInfo::exists(f.package("Icon") + "/Documents/index.html")) << "the fallback theme stays";
}

// The library removed in part or whole while the program runs, then the check made at quit and when
// the folder changes, or first a change that writes the state (hiding a theme), which puts back a
// library that lost its state by itself. The user's state (a hidden shipped theme) is kept, the
// shipped themes the library had installed come back, and nothing is written when nothing went.
TEST(ThemesStoreChanges, WhatWentWhileRunningIsPutBackWithTheUsersState) {
    struct Row {
        const char* removed;
        std::function<void(ThemesFixture&)> remove;
        // False for the row where the package alone went: the state file still stands, so the
        // theme comes back as a placeholder and is marked as not installed. When the state is lost
        // too, the theme is installed again from the bundle.
        bool blogBack;  // the installed shipped theme comes back with its content
        // True where State.json itself is gone, since writing the state then rebuilds the library
        // first. Where just a package is missing, the write goes through without noticing, and the
        // later check still has work.
        bool saveTakesItAll;  // a change writing the state leaves the check nothing to do
    };
    const std::vector<Row> rows{
        {"the data folder", [](ThemesFixture& f) { QDir(QFileInfo(f.root).path()).removeRecursively(); }, true, true},
        {"the library folder", [](ThemesFixture& f) { QDir(f.root).removeRecursively(); }, true, true},
        {"the state", [](ThemesFixture& f) { QFile::remove(f.root + "/State.json"); }, true, true},
        {"the installed shipped package", [](ThemesFixture& f) { QDir(f.package("Zarvo Blog")).removeRecursively(); },
         false, false},
        {"the fallback package", [](ThemesFixture& f) { QDir(f.package("Icon")).removeRecursively(); }, true, false},
        {"nothing", [](ThemesFixture&) {}, true, true},
    };
    for (const bool change : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.removed) + (change ? ", then a theme hidden" : ", then the check"));
            ThemesFixture f;
            auto store = f.store();
            const QList<LibraryTheme> themes = valueOf(store->libraryThemes());
            // After the rows that remove the state, this choice lives in the store's memory alone,
            // which is what the later checks on the hidden flag rely on.
            ASSERT_FALSE(store->setHidden(true, *named(themes, "Zarvo Blog")));
            const QByteArray before = readBytes(f.root + "/State.json");
            const ino_t stateFile = inode(f.root + "/State.json");
            row.remove(f);

            const bool nothing = std::string(row.removed) == "nothing";
            if (change) {
                // The Lake value was listed before the removal, so its folder may no longer exist
                // when this call is made.
                ASSERT_FALSE(store->setHidden(true, *named(themes, "Lake")));
            }
            // The result tells whether anything was put back. With "the state" removed it is true
            // for the check alone and false after a hide; with "the fallback package" removed it
            // is true both times; with "nothing" it is false both times.
            EXPECT_EQ(valueOf(store->putBackRemoved()), !nothing && !(change && row.saveTakesItAll));

            EXPECT_EQ(readBytes(f.package("Icon") + "/Documents/index.html"), "<img src=icon.png>");
            EXPECT_EQ(ThemeInfo::decode(readBytes(f.package("Lake") + "/Info.json")), f.lakeInfo);
            EXPECT_EQ(QFileInfo::exists(f.package("Zarvo Blog") + "/Info.json"), true);
            const ThemeLibraryState disk = f.stateOnDisk();
            EXPECT_EQ(disk, store->state()) << "the state on disk is the one in memory";
            EXPECT_EQ(disk.themes.value("zarvo-blog").hidden, true) << "the user's hidden theme stays hidden";
            EXPECT_EQ(disk.themes.value("zarvo-blog").installed, row.blogBack);
            EXPECT_EQ(disk.themes.value("icon").installed, true);
            // Lake is hidden in the second pass alone, so the expected value is the pass itself.
            // It also shows that the change that set off the rebuild was not lost in it.
            EXPECT_EQ(disk.themes.value("lake").hidden, change);
            if (row.blogBack) {
                EXPECT_EQ(disk.themes.value("zarvo-blog").managedDigest, digest(f.bundleRoot + "/Zarvo Blog.lvtheme"));
            }
            // Left out when a theme was hidden, because that change rightly writes the file.
            if (!change && nothing) {
                EXPECT_EQ(inode(f.root + "/State.json"), stateFile) << "an intact library is not written";
                EXPECT_EQ(readBytes(f.root + "/State.json"), before);
            }
            const QList<LibraryTheme> listed = valueOf(store->libraryThemes());
            EXPECT_EQ(names(listed), (QStringList{"Icon", "Lake", "Zarvo Blog"}));
        }
    }
}
