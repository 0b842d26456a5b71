/*
 * Follows a draft from validation to the stored package and back. validateDraft gives either a
 * ThemeFeedback or the parsed values; saveDraft refuses with a feedback or renames the package if
 * needed, writes the record and returns the saved name. The tests change a draft, save it, then
 * read the files or open a new draft to see what survived. State builds up within a test, so later
 * saves depend on the name, version and files that earlier ones left.
 */
#include "themes/editor/tests/EditorFixture.h"

#include <QUrlQuery>

#include <functional>

namespace lumivex::testkit {
namespace {

// Gives each test a package "Beach" to work on, with known identity and dates, and a package
// "Other" whose only role is to occupy a name.
class SaveTest : public EditorFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the records below are written with the
        // fixture's own helpers.
        EditorFixture::SetUp();
        ThemeInfo beach;
        beach.name = "Beach";
        beach.identifier = "BEACH-ID";
        beach.created = "2020-01-01";
        // Both dates lie far in the past, so a save that sets today's date can be told from one
        // that leaves them alone.
        beach.modified = "2020-02-02";
        beach.version = 1;
        beach.rootDocument = "index.html";
        writeInfo("Beach", beach);
        writeInfo("Other", ThemeInfo());
    }

    // Reads the package from disk at each call and needs "Beach" to exist. After a test has
    // renamed it there is no draft to dereference, so keep the first one instead.
    ThemeDraft beachDraft() const { return *editor->makeDraft("Beach"); }

    // Turns the two possible results into one text: the feedback's message, or an empty string
    // when the draft is valid. Rows in the table below with an empty message are therefore drafts
    // that must pass.
    QString messageFor(const ThemeDraft& draft) const {
        const auto result = editor->validateDraft(draft);
        const auto* feedback = std::get_if<ThemeFeedback>(&result);
        return feedback ? feedback->message : QString();
    }
};

TEST_F(SaveTest, ValidationReportsTheFirstFailingCheck) {
    // This gives 247 one-byte characters, the longest name accepted; the "too long" row adds one
    // more and must fail. The limit is thus eight bytes tighter than the 255 in the message.
    const QString longName(255 - 8, QLatin1Char('x'));
    // Names are trimmed before they are compared, so " Other " is taken and " Beach " is the
    // theme's own name. The name is checked before the kind's fields: "taken before kind" also has
    // an empty root document, yet reports the name. For intervals, 2147483 seconds is 2147483000
    // milliseconds and fits a signed 32-bit timer, whose largest value is 2147483647, while
    // 2147484 seconds does not. The half second above the limit is refused too.
    const struct {
        const char* what;
        // A plain function pointer would not do, since the two length rows capture longName. They
        // hold it by reference, so it must outlive the table.
        std::function<void(ThemeDraft&)> change;
        QString message;
    } cases[] = {
        {"valid local", [](ThemeDraft&) {}, ""},
        {"blank name", [](ThemeDraft& d) { d.themeName = "  \n"; }, "Enter a unique theme name."},
        {"path in name", [](ThemeDraft& d) { d.themeName = "../../.config/autostart/x"; },
         "A theme name cannot begin with a dot, hold \u201c/\u201d or \u201c\\\u201d, or be longer than 255 bytes."},
        {"hidden name", [](ThemeDraft& d) { d.themeName = ".hidden"; },
         "A theme name cannot begin with a dot, hold \u201c/\u201d or \u201c\\\u201d, or be longer than 255 bytes."},
        {"too long", [&](ThemeDraft& d) { d.themeName = longName + "y"; },
         "A theme name cannot begin with a dot, hold \u201c/\u201d or \u201c\\\u201d, or be longer than 255 bytes."},
        {"longest", [&](ThemeDraft& d) { d.themeName = longName; }, ""},
        {"taken", [](ThemeDraft& d) { d.themeName = " Other "; }, "That theme name is already in use."},
        {"taken before kind", [](ThemeDraft& d) { d.themeName = "Other"; d.rootDocument = ""; },
         "That theme name is already in use."},
        {"own name", [](ThemeDraft& d) { d.themeName = " Beach "; }, ""},
        {"no root", [](ThemeDraft& d) { d.rootDocument = " "; }, "Enter the root document name for the local theme."},
        {"root outside", [](ThemeDraft& d) { d.rootDocument = "../Info.json"; },
         "Enter a root document name inside the theme\u2019s Documents folder."},
        {"root in a folder", [](ThemeDraft& d) { d.rootDocument = "pages/start.html"; }, ""},
        {"bare host", [](ThemeDraft& d) { d.kind = ThemeKind::website; d.remoteURL = "example.org"; },
         "Enter a valid website URL."},
        {"ftp", [](ThemeDraft& d) { d.kind = ThemeKind::website; d.remoteURL = "ftp://example.org/x"; },
         "Enter a valid website URL."},
        {"no host", [](ThemeDraft& d) { d.kind = ThemeKind::website; d.remoteURL = "https://"; },
         "Enter a valid website URL."},
        {"web page", [](ThemeDraft& d) { d.kind = ThemeKind::website; d.remoteURL = " https://example.org/a "; }, ""},
        {"no video", [](ThemeDraft& d) { d.kind = ThemeKind::youtube; d.youTubeInput = "https://x.org/watch"; },
         "Enter a valid YouTube video ID or link, or a playlist ID."},
        {"playlist only", [](ThemeDraft& d) { d.kind = ThemeKind::youtube; d.youTubeList = "PL1"; }, ""},
        {"bad offset", [](ThemeDraft& d) {
             // The fixed offset counts only with the random start off. The same "m" passes in the
             // next row, where the random start is on.
             d.kind = ThemeKind::youtube; d.youTubeInput = "abc"; d.youTubeRandomStart = false; d.youTubeFixedOffset = "m";
         },
         "Enter a valid fixed offset in seconds, or use a YouTube link with a start time."},
        {"offset ignored when random", [](ThemeDraft& d) {
             d.kind = ThemeKind::youtube; d.youTubeInput = "abc"; d.youTubeRandomStart = true; d.youTubeFixedOffset = "m";
         }, ""},
        {"letters read as 0", [](ThemeDraft& d) {
             // Not every text without digits is refused: "abc" passes where "m" fails.
             d.kind = ThemeKind::youtube; d.youTubeInput = "abc"; d.youTubeRandomStart = false; d.youTubeFixedOffset = "abc";
         }, ""},
        {"no images", [](ThemeDraft& d) { d.kind = ThemeKind::image; }, "Add at least one image."},
        {"negative interval", [](ThemeDraft& d) { d.kind = ThemeKind::image; d.imageNames = {"a.png"}; d.cycleInterval = -1; },
         "Enter a valid cycle interval."},
        {"not a number", [](ThemeDraft& d) { d.kind = ThemeKind::image; d.imageNames = {"a.png"}; d.cycleInterval = std::nan(""); },
         "Enter a valid cycle interval."},
        {"interval at the timer's limit", [](ThemeDraft& d) { d.kind = ThemeKind::image; d.imageNames = {"a.png"}; d.cycleInterval = 2147483; },
         ""},
        {"interval past the timer's limit", [](ThemeDraft& d) { d.kind = ThemeKind::image; d.imageNames = {"a.png"}; d.cycleInterval = 2147484; },
         "Enter a cycle interval of 24 days or less."},
        {"text interval past the timer's limit", [](ThemeDraft& d) { d.kind = ThemeKind::text; d.texts = {"Hi"}; d.cycleInterval = 2147483.5; },
         "Enter a cycle interval of 24 days or less."},
        {"fit ignores percent", [](ThemeDraft& d) { d.kind = ThemeKind::image; d.imageNames = {"a.png"}; d.scalePercent = 5; }, ""},
        {"percent out of range", [](ThemeDraft& d) {
             // Images check the percentage only in percent mode, so the same 5 passes in the fit
             // row above. Text rows set no mode and are still held to the range: 10 and 100 pass,
             // 100.5 fails.
             d.kind = ThemeKind::image; d.imageNames = {"a.png"}; d.scaleMode = ThemeScaleMode::percent; d.scalePercent = 5;
         },
         "Enter an image scale percentage between 10 and 100."},
        {"blank texts", [](ThemeDraft& d) { d.kind = ThemeKind::text; d.texts = {" ", "\n"}; }, "Add at least one text item."},
        {"text interval", [](ThemeDraft& d) { d.kind = ThemeKind::text; d.texts = {"Hi"}; d.cycleInterval = -0.5; },
         "Enter a valid cycle interval."},
        {"text 100", [](ThemeDraft& d) { d.kind = ThemeKind::text; d.texts = {"Hi"}; d.scalePercent = 100; }, ""},
        {"text 100.5", [](ThemeDraft& d) { d.kind = ThemeKind::text; d.texts = {"Hi"}; d.scalePercent = 100.5; },
         "Enter a text scale percentage between 10 and 100."},
        {"text 10 in fit", [](ThemeDraft& d) { d.kind = ThemeKind::text; d.texts = {"Hi"}; d.scalePercent = 10; }, ""},
    };
    for (const auto& c : cases) {
        // A fresh draft for each row keeps one row's change from leaking into the next.
        ThemeDraft draft = beachDraft();
        // Starts every row from a percentage inside the range, so that only rows which set their
        // own can fail on it.
        draft.scalePercent = 60;
        c.change(draft);
        EXPECT_EQ(messageFor(draft), c.message) << c.what;
    }
}

TEST_F(SaveTest, YouTubeStartTimesFollowTheirPrecedence) {
    ThemeDraft draft = beachDraft();
    draft.kind = ThemeKind::youtube;
    // One link supplies all three values: the video, the playlist and the start, where "1m" is
    // read as 60 seconds.
    draft.youTubeInput = "https://www.youtube.com/watch?v=abc&list=PL1&t=1m";
    draft.youTubeRandomStart = false;
    auto result = std::get<ThemeValidationResult>(editor->validateDraft(draft));
    EXPECT_EQ(result.youTubeVideoID, "abc");
    EXPECT_EQ(result.youTubeListID, "PL1");
    EXPECT_EQ(result.youTubeStartSeconds, 60);
    // Typed values win over the link: the start goes from 60 to 5, and the list from PL1 to PL2
    // with its blanks trimmed.
    draft.youTubeFixedOffset = "5";
    draft.youTubeList = " PL2 ";
    result = std::get<ThemeValidationResult>(editor->validateDraft(draft));
    EXPECT_EQ(result.youTubeStartSeconds, 5);
    EXPECT_EQ(result.youTubeListID, "PL2");
    // Random start outranks both, so no start is reported although the offset 5 and the link's
    // "1m" are still there.
    draft.youTubeRandomStart = true;
    EXPECT_EQ(std::get<ThemeValidationResult>(editor->validateDraft(draft)).youTubeStartSeconds, std::nullopt);

    // Saved, the address carries the theme's name as its title and opens as the same draft.
    draft.youTubeRandomStart = false;
    draft.youTubeVolume = 49.5;
    ASSERT_EQ(std::get<QString>(editor->saveDraft(draft, true, true)), "Beach");
    const ThemeInfo saved = info("Beach");
    EXPECT_EQ(saved.kind, "youtube");
    EXPECT_EQ(QUrlQuery(QUrl(saved.url)).queryItemValue("title"), "Beach");
    const ThemeDraft reopened = *editor->makeDraft("Beach");
    EXPECT_EQ(reopened.kind, ThemeKind::youtube);
    EXPECT_EQ(reopened.youTubeTitle, "Beach");
    // The address stores the start that won, so the link's one minute does not come back on
    // reopening.
    EXPECT_EQ(reopened.youTubeFixedOffset, "5");
    // The volume is stored as a whole number: 49.5 went in and 50 comes out.
    EXPECT_EQ(reopened.youTubeVolume, 50);
}

// A title goes into the theme's address and comes back from it as typed, however often it is
// saved and opened again.
TEST_F(SaveTest, AYouTubeTitleComesBackAsTypedThroughSaveAndReopen) {
    // The samples hold characters with a meaning inside an address, such as "+", "&", "=", "#" and
    // "%", runs of spaces, and letters and emoji outside ASCII. The last one already looks escaped
    // and must not be decoded once too often.
    for (const QString& typed : {QStringLiteral("C++ & 1+1=2"), QStringLiteral("+"), QStringLiteral("100% #1 = best"),
                                QStringLiteral("a  b   c"), QStringLiteral("Bühne über Straße"),
                                QStringLiteral("Waves 🌊 and 😀"), QStringLiteral("%2B%20+&amp;")}) {
        SCOPED_TRACE(typed.toStdString());
        ThemeDraft draft = beachDraft();
        draft.kind = ThemeKind::youtube;
        draft.youTubeInput = "abc";
        draft.youTubeTitle = typed;
        // The second round saves the draft that was read back from the first. An escaping error
        // that returns a changed title, or grows with each save, would show here.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(std::get<QString>(editor->saveDraft(draft, true, true)), "Beach");
            // Full decoding is needed for the comparison, because the default form can leave some
            // characters percent-encoded.
            EXPECT_EQ(QUrlQuery(QUrl(info("Beach").url)).queryItemValue("title", QUrl::FullyDecoded), typed);
            draft = *editor->makeDraft("Beach");
            EXPECT_EQ(draft.youTubeTitle, typed);
        }
    }
}

TEST_F(SaveTest, SavingWritesTheDraftAndKeepsWhatItMustKeep) {
    ThemeDraft draft = beachDraft();
    draft.themeName = "  Sunny Beach ";
    draft.comments = " Warm ";
    draft.authorName = " Ann ";
    draft.creditsName = " Bob ";
    draft.creditsURL = " https://bob.example ";
    // A blank colour falls back to "#FFFFFF" when saved. Of the texts below only "one" is left,
    // trimmed, as blank entries are dropped.
    draft.foregroundColorHex = "   ";
    draft.texts = {" one ", "", "  "};
    // Image names are kept even though the theme is local, so changing the kind does not lose
    // them.
    draft.imageNames = {"kept.png"};
    // With both flags false the save is quiet: the modified date and version 1 stay. With both
    // true, further down, the date becomes today's and the version 2.
    ASSERT_EQ(std::get<QString>(editor->saveDraft(draft, false, false)), "Sunny Beach");
    // The editor has to follow the rename, because the old package is gone and later calls look
    // for the active name.
    EXPECT_EQ(editor->activeThemeName(), "Sunny Beach");
    EXPECT_FALSE(QFileInfo::exists(package("Beach")));
    ThemeInfo saved = info("Sunny Beach");
    EXPECT_EQ(saved.name, "Sunny Beach");
    EXPECT_EQ(saved.identifier, "BEACH-ID");
    EXPECT_EQ(saved.created, "2020-01-01");
    EXPECT_EQ(saved.modified, "2020-02-02");  // a quiet save
    EXPECT_EQ(saved.comments, "Warm");
    EXPECT_EQ(saved.author.name, "Ann");
    EXPECT_EQ(saved.credits, (ThemePerson{"Bob", "", "https://bob.example"}));
    EXPECT_EQ(saved.foregroundColor, "#FFFFFF");
    EXPECT_EQ(saved.texts, QStringList{"one"});
    EXPECT_EQ(saved.imageNames, QStringList{"kept.png"});
    EXPECT_EQ(saved.kind, "local");
    EXPECT_TRUE(saved.editable);
    EXPECT_EQ(saved.version, 1);
    // "Beach" was set up without a Documents folder, so the save itself must have created the
    // page.
    EXPECT_EQ(fileBytes(package("Sunny Beach") + "/Documents/index.html"), ThemeEditorController::starterDocument());

    // The starter page is written once: an edited page stays.
    writeFile(package("Sunny Beach") + "/Documents/index.html", "mine");
    draft.foregroundColorHex = " #123456 ";
    // This draft was opened under the name "Beach", which no longer exists, and must still save
    // into the renamed package.
    ASSERT_TRUE(std::holds_alternative<QString>(editor->saveDraft(draft, true, true)));
    saved = info("Sunny Beach");
    EXPECT_EQ(fileBytes(package("Sunny Beach") + "/Documents/index.html"), "mine");
    // Only a blank colour is replaced. Any other text is stored as typed, blanks included, unlike
    // the names and comments above.
    EXPECT_EQ(saved.foregroundColor, " #123456 ");
    EXPECT_EQ(saved.modified, today());
    EXPECT_EQ(saved.version, 2);

    // Another kind drops the root document from the file, not from Documents.
    draft.kind = ThemeKind::image;
    ASSERT_TRUE(std::holds_alternative<QString>(editor->saveDraft(draft, false, false)));
    EXPECT_EQ(info("Sunny Beach").rootDocument, "");
    EXPECT_EQ(info("Sunny Beach").version, 2);
    EXPECT_TRUE(QFileInfo::exists(package("Sunny Beach") + "/Documents/index.html"));

    // A lost identifier is made again; the testing library keeps "editable" as stored.
    ThemeInfo stripped = info("Sunny Beach");
    stripped.identifier.clear();
    stripped.editable = false;
    writeInfo("Sunny Beach", stripped);
    // Switched on after the editor was made, so the editor must look at the mode when it saves and
    // not remember it from the start.
    testingMode = true;
    ASSERT_TRUE(std::holds_alternative<QString>(editor->saveDraft(draft, false, false)));
    EXPECT_FALSE(info("Sunny Beach").identifier.isEmpty());
    EXPECT_FALSE(info("Sunny Beach").editable);
}

TEST_F(SaveTest, VersionsCountSavesAndAPreviewLiftsANewThemeToOne) {
    const QString name = *editor->createNewTheme();
    ThemeDraft draft = *editor->makeDraft(name);
    EXPECT_TRUE(draft.isNewTheme);
    ASSERT_TRUE(std::holds_alternative<QString>(editor->saveDraft(draft, true, true)));
    EXPECT_EQ(info(name).version, 1);
    // Whether a theme is new follows from the stored version: 0 when created, 1 after the first
    // save. A draft opened earlier does not notice, so it is made again here.
    EXPECT_FALSE(editor->makeDraft(name)->isNewTheme);
    ASSERT_TRUE(std::holds_alternative<QString>(editor->saveDraft(*editor->makeDraft(name), true, true)));
    EXPECT_EQ(info(name).version, 2);

    // The next editor opened on another new theme.
    editor = makeEditor();
    const QString second = *editor->createNewTheme();
    const auto callbacks = editor->makeCallbacks();
    EXPECT_EQ(callbacks.previewAction(*editor->makeDraft(second)),
              (ThemeFeedback{ThemeFeedbackKind::success, "Preview started."}));
    // Stops the test before last() is called on an empty list.
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().name, themeEditorPreviewNotification);
    EXPECT_EQ(posted.last().userInfo.value("themeName"), second);
    // The preview itself raised the version from 0 to 1, so the full save that follows must give
    // 2.
    EXPECT_EQ(info(second).version, 1);
    ASSERT_TRUE(std::holds_alternative<QString>(editor->saveDraft(*editor->makeDraft(second), true, true)));
    EXPECT_EQ(info(second).version, 2);

    // An invalid draft is not previewed.
    ThemeDraft invalid = *editor->makeDraft(second);
    invalid.themeName = "";
    // Comparing the count proves that a refused preview returns its feedback and posts nothing.
    const qsizetype before = posted.size();
    EXPECT_EQ(callbacks.previewAction(invalid).message, "Enter a unique theme name.");
    EXPECT_EQ(posted.size(), before);
}

TEST_F(SaveTest, ACaseRenameNeverTakesAnotherPackage) {
    writeInfo("beach", ThemeInfo());  // a second package on this case-sensitive file system
    ThemeDraft draft = beachDraft();
    draft.themeName = "beach";
    EXPECT_EQ(messageFor(draft), "That theme name is already in use.");
    // Saving must run the same check itself and refuse before anything is moved, which the
    // unchanged identifier of "Beach" confirms.
    EXPECT_EQ(std::get<ThemeFeedback>(editor->saveDraft(draft, true, true)).message, "That theme name is already in use.");
    EXPECT_EQ(info("Beach").identifier, "BEACH-ID");

    ThemeFiles::remove(package("beach"));
    // With the other package gone, the same draft is accepted: names are checked against the disk
    // at each save. The identifier shows that "Beach" itself was moved, not replaced by a new
    // package.
    ASSERT_EQ(std::get<QString>(editor->saveDraft(draft, true, true)), "beach");
    EXPECT_EQ(info("beach").identifier, "BEACH-ID");
    EXPECT_FALSE(QFileInfo::exists(package("Beach")));
}

TEST_F(SaveTest, AFailureAfterTheMoveLeavesTheEditorOnTheNewName) {
    // "Documents" as a plain file: the move succeeds, the starter page cannot be written.
    writeFile(package("Beach") + "/Documents", "not a folder");
    ThemeDraft draft = beachDraft();
    draft.themeName = "Renamed";
    const auto failed = editor->saveDraft(draft, true, true);
    ASSERT_TRUE(std::holds_alternative<ThemeFeedback>(failed));
    EXPECT_EQ(std::get<ThemeFeedback>(failed).kind, ThemeFeedbackKind::error);
    // The active name must change as soon as the move is done, before the steps that can still
    // fail. Otherwise the editor would go on looking for "Beach", which no longer exists.
    EXPECT_EQ(editor->activeThemeName(), "Renamed");
    EXPECT_TRUE(QFileInfo::exists(package("Renamed")));

    // Later actions find the package under its new name.
    QFile::remove(package("Renamed") + "/Documents");
    ASSERT_EQ(std::get<QString>(editor->saveDraft(draft, true, true)), "Renamed");
    EXPECT_EQ(info("Renamed").identifier, "BEACH-ID");
    const auto callbacks = editor->makeCallbacks();
    // Only the path is compared; no thumbnail has been written in this test.
    EXPECT_EQ(callbacks.thumbnailURL(draft), package("Renamed") + "/Thumbnail.png");
}

}  // namespace
}  // namespace lumivex::testkit
