/*
 * Runs the editor's package operations against folders on disk: creating, duplicating, opening as
 * a draft, deleting and revealing themes, and finding free names. Records are stored with
 * writeInfo or writeFile, the editor is called, and the result is read back with info, fileBytes
 * or a file check, so what was stored is compared as well as what was returned. Order matters
 * inside a test, since a package made by one call takes a name the next call has to step past.
 * Where the beeps counter is checked, it separates quiet outcomes from a failure that is
 * signalled.
 */
#include "themes/editor/tests/EditorFixture.h"

namespace lumivex::testkit {
namespace {

using PackagesTest = EditorFixture;

TEST_F(PackagesTest, NewThemesTakeTheFirstFreeName) {
    EXPECT_EQ(*editor->createNewTheme(), "New Theme");
    EXPECT_EQ(*editor->createNewTheme(), "New Theme 2");
    EXPECT_EQ(*editor->createNewTheme(), "New Theme 3");
    // Removing the first package frees the lowest name while "New Theme 2" and "New Theme 3" still
    // exist. The search must start again at the plain name, not go on from the highest number.
    ThemeFiles::remove(package("New Theme"));
    EXPECT_EQ(*editor->createNewTheme(), "New Theme");
    // A name of blanks alone falls back to "Theme". The call only proposes a name, so the folder
    // has to be made by hand before the same request gives "Theme 2"; an empty folder without
    // "Info.json" already counts as taken.
    EXPECT_EQ(editor->uniqueThemeName(" \n "), "Theme");
    QDir().mkpath(package("Theme"));
    EXPECT_EQ(editor->uniqueThemeName(" "), "Theme 2");
    EXPECT_EQ(editor->uniqueThemeName(" Beach "), "Beach");
    EXPECT_EQ(beeps, 0);
}

TEST_F(PackagesTest, ANewThemeIsAnEditableLocalPageOfVersionZero) {
    const QString name = *editor->createNewTheme();
    const ThemeInfo written = info(name);
    EXPECT_EQ(written.name, "New Theme");
    EXPECT_TRUE(written.editable);
    EXPECT_EQ(written.version, 0);
    // An exact identifier can be expected only because the fixture hands them out predictably. The
    // duplicate test relies on the same first value.
    EXPECT_EQ(written.identifier, "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(written.created, today());
    EXPECT_EQ(written.modified, today());
    EXPECT_EQ(written.kind, "");
    EXPECT_EQ(written.rootDocument, "index.html");
    EXPECT_EQ(written.scale, (ThemeScale{ThemeScaleMode::fit, 60}));
    EXPECT_EQ(written.textVerticalOffset, -18);
    EXPECT_EQ(written.imageTransition, ThemeImageTransition::crossfade);
    EXPECT_EQ(written.foregroundColor, "#FFFFFF");
    EXPECT_EQ(written.type, "html5");

    // The editor's own layout: pretty-printed, keys sorted, "/" left plain.
    ThemeInfo withURL = written;
    withURL.url = "https://example.org/a/b";
    // The result is empty on success and holds a value on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(editor->writeThemeInfo(withURL, name));
    const QByteArray bytes = fileBytes(package(name) + "/Info.json");
    EXPECT_TRUE(bytes.contains("\"url\": \"https://example.org/a/b\""));
    EXPECT_LT(bytes.indexOf("\"author\""), bytes.indexOf("\"version\""));
}

TEST_F(PackagesTest, DuplicatesAreEditableCopiesWithTheirOwnIdentity) {
    ThemeInfo source;
    source.name = "Beach";
    source.identifier = "SOURCE";
    source.kind = "image";
    source.imageNames = {"a.png"};
    // The date and the type below are values a copy must replace, while kind, version 4 and the
    // files must survive. Had they matched the new values, the checks could not tell the two
    // apart.
    source.created = "2020-01-01";
    source.version = 4;
    source.type = "other";
    writeInfo("Beach", source);
    writeFile(package("Beach") + "/Documents/a.png", "png");
    writeFile(package("Beach") + "/Thumbnail.png", "thumb");

    EXPECT_EQ(editor->duplicateThemeNamed("Beach"), "Beach Copy");
    EXPECT_EQ(editor->duplicateThemeNamed("Beach"), "Beach Copy 2");
    // Copying a copy adds the suffix to the whole name, giving "Beach Copy Copy", and does not
    // continue the count to "Beach Copy 3".
    EXPECT_EQ(editor->duplicateThemeNamed("Beach Copy"), "Beach Copy Copy");
    const ThemeInfo copy = info("Beach Copy");
    EXPECT_EQ(copy.name, "Beach Copy");
    EXPECT_TRUE(copy.editable);
    EXPECT_EQ(copy.identifier, "00000000-0000-0000-0000-000000000001");
    EXPECT_NE(info("Beach Copy 2").identifier, copy.identifier);
    EXPECT_EQ(copy.created, today());
    EXPECT_EQ(copy.type, "html5");
    EXPECT_EQ(copy.kind, "image");
    EXPECT_EQ(copy.version, 4);
    EXPECT_EQ(fileBytes(package("Beach Copy") + "/Documents/a.png"), "png");
    EXPECT_EQ(fileBytes(package("Beach Copy") + "/Thumbnail.png"), "thumb");

    // A damaged "Info.json" gives the fallback values under the new name.
    writeFile(package("Broken") + "/Info.json", "{ not json");
    EXPECT_EQ(editor->duplicateThemeNamed("Broken"), "Broken Copy");
    const ThemeInfo fallback = info("Broken Copy");
    EXPECT_EQ(fallback.name, "Broken Copy");
    EXPECT_TRUE(fallback.editable);
    EXPECT_EQ(fallback.rootDocument, "");
    EXPECT_EQ(fallback.type, "html5");

    // A missing source gives no name and no beep. The beep is kept for a copy that started and
    // then failed, as in the next test.
    EXPECT_EQ(editor->duplicateThemeNamed("Missing"), std::nullopt);
    EXPECT_EQ(beeps, 0);
}

TEST_F(PackagesTest, AFailedDuplicateLeavesNoSecondPackage) {
    // An "Info.json" that is a folder is copied, but cannot be written over.
    QDir().mkpath(package("Odd") + "/Info.json");
    EXPECT_EQ(editor->duplicateThemeNamed("Odd"), std::nullopt);
    EXPECT_EQ(beeps, 1);
    // The folder had been copied before the write failed, so it must be taken away again, and the
    // source must stay.
    EXPECT_FALSE(QFileInfo::exists(package("Odd Copy")));
    EXPECT_TRUE(QFileInfo::exists(package("Odd")));
}

TEST_F(PackagesTest, DraftsTakeTheirKindFromTheStoredKindAndAddress) {
    const QString hosted = "https://www.zarvo.com/lumivex/themes/youtube/?v=abc&title=T&vol=30&start=45";
    // The address can overrule the stored kind: "website" with the hosted address becomes youtube,
    // and "youtube" with another address becomes website, or local when there is none. Image and
    // text keep their kind. Matching is case-sensitive, so "Image" ends as local.
    const struct {
        QString kind;
        QString url;
        ThemeKind expected;
    } cases[] = {
        {"", "", ThemeKind::local},
        {"local", "https://example.org", ThemeKind::website},
        {"youtube", "https://example.org/?v=abc", ThemeKind::website},
        {"youtube", "", ThemeKind::local},
        {"website", "  " + hosted + " ", ThemeKind::youtube},
        {"image", hosted, ThemeKind::image},
        {"text", "", ThemeKind::text},
        {"Image", "", ThemeKind::local},
        {"nonsense", "", ThemeKind::local},
    };
    for (const auto& c : cases) {
        ThemeInfo stored;
        stored.kind = c.kind;
        stored.url = c.url;
        writeInfo("Kinds", stored);
        const auto draft = editor->makeDraft("Kinds");
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->kind, c.expected) << c.kind.toStdString() << " " << c.url.toStdString();
    }

    ThemeInfo stored;
    stored.kind = "image";
    stored.url = " " + hosted;
    stored.name = "Ocean";
    stored.version = 3;
    writeInfo("Sea", stored);
    auto draft = *editor->makeDraft("Sea");
    // The draft is named after the folder "Sea", not after the stored name "Ocean".
    EXPECT_EQ(draft.themeName, "Sea");
    EXPECT_EQ(draft.originalThemeName, "Sea");
    // The hosted address is split into the YouTube fields even for an image theme, and remoteURL
    // stays empty. From the query, vol=30 gives the volume, and start=45 turns the random start
    // off and becomes the text "45".
    EXPECT_EQ(draft.remoteURL, "");
    EXPECT_EQ(draft.youTubeInput, "abc");
    EXPECT_EQ(draft.youTubeTitle, "T");
    EXPECT_EQ(draft.youTubeVolume, 30);
    EXPECT_FALSE(draft.youTubeRandomStart);
    EXPECT_EQ(draft.youTubeFixedOffset, "45");
    EXPECT_EQ(draft.rootDocument, "index.html");
    EXPECT_EQ(draft.texts, QStringList{""});
    EXPECT_FALSE(draft.isNewTheme);
    // Nothing may change the draft after its starting signature is taken, or a theme just opened
    // would already differ from it.
    EXPECT_EQ(draft.initialMeaningfulSignature, draft.meaningfulSignature());

    stored = ThemeInfo();
    stored.kind = "text";
    stored.scale = {ThemeScaleMode::fit, 80};
    stored.url = "https://example.org/?title=none";
    writeInfo("Words", stored);
    draft = *editor->makeDraft("Words");
    // Text themes open in percent mode even when fit was stored.
    EXPECT_EQ(draft.scaleMode, ThemeScaleMode::percent);
    // An ordinary address with a title in its query is kept whole, and the YouTube fields stay at
    // their defaults.
    EXPECT_EQ(draft.remoteURL, "https://example.org/?title=none");
    EXPECT_TRUE(draft.youTubeRandomStart);
    EXPECT_EQ(draft.youTubeVolume, 0);
    EXPECT_TRUE(draft.isNewTheme);

    writeFile(package("Damaged") + "/Info.json", "[]");
    // "[]" is valid JSON but not an object, so no draft is made. Duplicating is more lenient and
    // uses fallback values for a damaged file.
    EXPECT_FALSE(editor->makeDraft("Damaged"));
    EXPECT_FALSE(editor->makeDraft("Nothing"));
    EXPECT_FALSE(editor->makeDraft("../Themes/Sea"));
}

TEST_F(PackagesTest, OnlyEditableThemesAreDeleted) {
    ThemeInfo builtIn;
    builtIn.editable = false;
    writeInfo("Shipped", builtIn);
    EXPECT_FALSE(editor->isThemeEditableWithThemeName(std::nullopt));
    EXPECT_FALSE(editor->isThemeEditableWithThemeName("Shipped"));
    // Here a returned text is the refusal, and std::nullopt means the theme was deleted. A missing
    // theme gets the same refusal as a built-in one.
    EXPECT_EQ(editor->deleteThemeNamed("Shipped"), "Only editable themes can be deleted.");
    EXPECT_EQ(editor->deleteThemeNamed("Missing"), "Only editable themes can be deleted.");
    EXPECT_TRUE(QFileInfo::exists(package("Shipped")));

    const QString mine = *editor->createNewTheme();
    EXPECT_TRUE(editor->isThemeEditableWithThemeName(mine));
    EXPECT_EQ(editor->deleteThemeNamed(mine), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(package(mine)));

    // Revealing, unlike deleting, also works for a theme that is not editable.
    editor->revealThemeNamed("Shipped");
    EXPECT_EQ(desktop->revealed, QStringList{package("Shipped")});
}

TEST_F(PackagesTest, DocumentNamesCountUpBesideTakenOnes) {
    const QString documents = folder.filePath("docs");
    writeFile(documents + "/photo.jpg", "1");
    writeFile(documents + "/photo 2.jpg", "2");
    writeFile(documents + "/README", "r");
    writeFile(documents + "/archive.tar.gz", "a");
    // The number goes before the last extension only, so "archive.tar.gz" becomes "archive.tar
    // 2.gz". With "photo.jpg" and "photo 2.jpg" both taken, the count reaches 3.
    const struct {
        QString wanted;
        QString expected;
    } cases[] = {
        {"photo.jpg", "photo 3.jpg"},
        {"README", "README 2"},
        {"archive.tar.gz", "archive.tar 2.gz"},
        {"new.png", "new.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThemeEditorController::uniqueDocumentURL(documents, c.wanted), documents + "/" + c.expected);
}

}  // namespace
}  // namespace lumivex::testkit
