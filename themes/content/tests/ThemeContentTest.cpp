/*
 * Drives WebThemeContentController from theme package to web view and back. A test writes packages
 * into the fixture's library, loads one through a FakeWebView, then compares the planned load,
 * what the view was given and what was logged; it plays the page by calling the recorded
 * callbacks. The functions behind it (error page, replies, reply script, sequence position) are
 * also checked on their own with tables of cases. Callbacks exist only between loadTheme and
 * tearDown, so messages are posted in that span.
 */
#include "model/break/State.h"
#include "platform/Files.h"
#include "platform/testing/LogCapture.h"
#include "themes/content/tests/ContentFixture.h"
#include "themes/content/tests/FakeWebView.h"
#include "themes/content/WebViewModule.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QVBoxLayout>
#include <QWidget>

using namespace lumivex;
using namespace lumivex::testkit;
using namespace lumivex::themecontent;

namespace {

using ContentTest = ThemeContentTest;
using Kind = ThemeLoad::Kind;

// A small green picture in this format, as a theme's Documents folder holds one.
QByteArray picture(const char* format) {
    // Encoded in memory; the format name, such as "PNG" or "JPEG", picks Qt's image writer.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST_F(ContentTest, LoadThemeLoadsWhatThePackageSays) {
    // One picture is there and one is gone: the theme still loads, and the gone one is only
    // logged.
    writeInfo("Pictures", {{"kind", "image"}, {"name", "Pictures"}, {"imageNames", QJsonArray{"a.png", "gone.png"}}});
    writeFile(package("Pictures") + "/Documents/a.png", picture("PNG"));
    // A picture that cannot be decoded, and one whose header says 10000 by 10000 pixels: alone, the
    // theme has nothing to show; beside one that can be shown, each is logged.
    const QByteArray noise = QByteArray::fromHex("5d1ac0ffee00d15ea5e0baddcafe7f3312ab");
    const QByteArray huge = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200002710000027100806000000ba4e62270000000b49444154789c63604005000010000139bd8f65"
        "0000000049454e44ae426082");
    writeInfo("Noise", {{"kind", "image"}, {"imageNames", QJsonArray{"noise.png"}}});
    writeFile(package("Noise") + "/Documents/noise.png", noise);
    writeInfo("Huge", {{"kind", "image"}, {"imageNames", QJsonArray{"huge.png", "gone.png"}}});
    writeFile(package("Huge") + "/Documents/huge.png", huge);
    writeInfo("Mixed", {{"kind", "image"}, {"imageNames", QJsonArray{"noise.jpg", "a.jpg", "huge.png", "a.webp"}}});
    writeFile(package("Mixed") + "/Documents/noise.jpg", noise);
    writeFile(package("Mixed") + "/Documents/huge.png", huge);
    writeFile(package("Mixed") + "/Documents/a.jpg", picture("JPEG"));
    // The web engine draws WebP, for which this program may have no reader.
    writeFile(package("Mixed") + "/Documents/a.webp", QByteArray("RIFF\x10\x00\x00\x00WEBPVP8L", 16));
    // Image and text themes with nothing to show fail as a page that did not load.
    writeInfo("NoPictures", {{"kind", "image"}, {"imageNames", QJsonArray{"gone.png", "../Info.json"}}});
    // A single text where a list belongs is refused, not taken as a list of one.
    writeInfo("WrongPictures", {{"kind", "image"}, {"imageNames", "a.png"}});
    writeInfo("EmptyPictures", {{"kind", "image"}, {"imageNames", QJsonArray{}}});
    writeInfo("NoTexts", {{"kind", "text"}, {"texts", QJsonArray{1, 2}}});
    writeInfo("Quotes", {{"kind", "text"}, {"name", "Quotes"}, {"texts", QJsonArray{"Breathe"}}});
    // It has a root document too, so the remote load expected below shows that a usable address
    // goes first.
    writeInfo("Site", {{"kind", "website"}, {"url", "https://example.org:8443/a?b=c"}, {"rootDocument", "index.html"}});
    // Anything but an absolute http(s) address with a host falls through to the root document.
    const QStringList unusable{"", "index.html", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/",
                               "https://", "data:text/html,hi"};
    // Makes Local0 to Local6, one for each address above. Their index.html is never written, yet a
    // file load is expected: planning does not ask whether the root document exists.
    for (int i = 0; i < unusable.size(); ++i)
        writeInfo(QString("Local%1").arg(i), {{"kind", "website"}, {"url", unusable[i]}, {"rootDocument", "index.html"}});
    writeInfo("NoRoot", {{"kind", "local"}, {"rootDocument", ""}});
    writeFile(package("Broken") + "/Info.json", "{ not json");
    writeFile(package("List") + "/Info.json", "[1, 2]");
    // Its info is valid and readable, so the link in the library is the only reason for "Linked"
    // to end at the error page.
    writeFile(root.filePath("Outside/Info.json"), QJsonDocument(QJsonObject{{"url", "https://example.org/"}}).toJson());
    ASSERT_TRUE(QFile::link(root.filePath("Outside"), package("Linked")));

    struct Case {
        QString theme;
        Kind kind;
        QString detail;  // the address, the file below the library, or the error
    };
    const QString infoError = "Unable to load the info for the '%1' theme.";
    // The failed cases pin the whole sentence for the log. "../Info.json" does exist in the
    // NoPictures package, but a name that leads out of Documents counts as not being there. For
    // Huge both reasons are given, the undisplayable picture first and then the one that is gone.
    QList<Case> cases{
        {"[NONE]", Kind::nothing, {}},
        {"", Kind::nothing, {}},
        {"[BLANK]", Kind::nothing, {}},
        {"Pictures", Kind::file, "Pictures.lvtheme/_BuiltInTheme.html"},
        {"Quotes", Kind::file, "Quotes.lvtheme/_BuiltInTheme.html"},
        {"Site", Kind::remote, "https://example.org:8443/a?b=c"},
        {"NoRoot", Kind::errorPage, "Missing root document name in the 'NoRoot' theme."},
        {"Missing", Kind::errorPage, infoError.arg("Missing")},
        {"Broken", Kind::errorPage, infoError.arg("Broken")},
        {"List", Kind::errorPage, infoError.arg("List")},
        {"../Outside", Kind::errorPage, infoError.arg("../Outside")},
        {".hidden", Kind::errorPage, infoError.arg(".hidden")},
        {"Linked", Kind::errorPage, infoError.arg("Linked")},
        {"NoPictures", Kind::failed, "none of its pictures is in its Documents folder (gone.png, ../Info.json)"},
        {"Noise", Kind::failed, "none of its pictures can be shown: noise.png cannot be decoded"},
        {"Huge", Kind::failed,
         "none of its pictures can be shown: huge.png is too large to show (10000\u00D710000 pixels); not in its "
         "Documents folder: gone.png"},
        {"Mixed", Kind::file, "Mixed.lvtheme/_BuiltInTheme.html"},
        {"WrongPictures", Kind::failed, "its \u201CimageNames\u201D is not a list of texts"},
        {"EmptyPictures", Kind::failed, "it has no pictures"},
        {"NoTexts", Kind::failed, "its \u201Ctexts\u201D is not a list of texts"},
    };
    for (int i = 0; i < unusable.size(); ++i)
        cases.append({QString("Local%1").arg(i), Kind::file, QString("Local%1.lvtheme/Documents/index.html").arg(i)});

    // The view is given canonical paths, and the temporary folder may itself be reached through a
    // link, so the expected path has to be resolved in the same way.
    const QString canonicalLibrary = QFileInfo(library()).canonicalFilePath() + "/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme.toStdString());
        auto record = std::make_shared<FakeWebView::Record>();
        int made = 0;
        LogCapture logs;
        auto content = controller(c.theme, FakeWebView::factory(record, &made));
        // Stays empty until the handler is called, which tells "never reported" from "reported as
        // failed".
        std::optional<bool> finished;
        content->setLoadFinishedHandler([&finished](bool ok) { finished = ok; });
        content->loadTheme();
        EXPECT_EQ(content->plannedLoad().kind, c.kind);
        // "[NONE]" and "[BLANK]" never make a view, so the web engine is never loaded for them, nor
        // for a theme with nothing to show.
        EXPECT_EQ(made, c.kind == Kind::nothing || c.kind == Kind::failed ? 0 : 1);
        switch (c.kind) {
        case Kind::nothing: EXPECT_FALSE(content->loadingError()); break;
        case Kind::remote: EXPECT_EQ(record->remote, QUrl(c.detail)); break;
        case Kind::file:
            EXPECT_EQ(record->file, canonicalLibrary + c.detail);
            // The slash matters: without it a sibling folder whose name merely begins the same
            // would pass as inside.
            EXPECT_TRUE(record->file.startsWith(record->folder + "/"));
            EXPECT_FALSE(content->loadingError());
            break;
        case Kind::errorPage:
            EXPECT_EQ(content->loadingError(), c.detail);
            EXPECT_EQ(record->html, errorPage(c.detail, true)) << "the default tint is light";
            // Exactly one line, so an error that is logged twice fails here too.
            EXPECT_EQ(logs.lines().filter(c.detail).size(), 1) << logs.lines().join('\n').toStdString();
            break;
        case Kind::failed:
            // Reported by loadTheme itself: no view was made, so no page could report it.
            EXPECT_EQ(finished, false);
            EXPECT_EQ(logs.lines().filter("The '" + c.theme + "' theme cannot be shown: " + c.detail).size(), 1)
                << logs.lines().join('\n').toStdString();
            break;
        }
        if (c.theme == "Pictures") {
            EXPECT_TRUE(logs.contains("Pictures not in its Documents folder: gone.png"));
        }
        if (c.theme == "Mixed") {
            // Both pictures are gathered in one line, in the order of the theme's list, instead of
            // a line each.
            EXPECT_EQ(logs.lines().filter("Pictures that cannot be shown: noise.jpg cannot be decoded; huge.png is too "
                                          "large to show (10000\u00D710000 pixels)").size(), 1)
                << logs.lines().join('\n').toStdString();
        }
        // The error page gets the message names as well: they are installed whenever a view is
        // made, whatever it loads.
        if (c.kind != Kind::nothing && c.kind != Kind::failed) {
            EXPECT_EQ(record->names, content->messageNames());
        }
        content->tearDown();
    }
    // The generated page sits beside "Info.json" and reaches the whole package.
    EXPECT_TRUE(QFileInfo(package("Pictures") + "/_BuiltInTheme.html").isFile());
}

// The sentence is escaped, and drawn as the break window's notices are: light on a dark tint, dark
// on a light one, in the sans-serif face.
TEST_F(ContentTest, ErrorPageEscapesTheMessageAndReadsOnItsTint) {
    const QString page = errorPage("Unable to load the info for the 'A&B<1>' theme.");
    EXPECT_TRUE(page.contains("<p>Unable to load the info for the 'A&amp;B&lt;1&gt;' theme.</p>")) << page.toStdString();
    // A text that already looks escaped is escaped once more, so "&lt;" appears on the page as
    // those four characters and does not turn into "<".
    EXPECT_TRUE(errorPage("&lt;").contains("<p>&amp;lt;</p>"));
    EXPECT_TRUE(page.contains("sans-serif"));
    EXPECT_FALSE(page.contains("<h1>"));
    EXPECT_TRUE(page.contains("color: rgba(255, 255, 255"));
    // The second argument says that the tint is light, which calls for dark text; left out, the
    // tint is taken as dark and the text is white.
    EXPECT_TRUE(errorPage("x", true).contains("color: rgba(0, 0, 0"));
}

TEST_F(ContentTest, RepliesDescribeTheBreak) {
    // Only these two dates are set; lastStarted and lastDeferred stay unset, for the empty texts
    // expected in the state reply.
    breakItem->state()->dates()->nextDue = Date::fromISOString("2026-03-01T09:30:00Z").value();
    breakItem->state()->dates()->lastDone = Date::fromISOString("2026-02-28T17:00:05Z").value();
    breakItem->state()->setCurrentPhase(Break::State::Phase::started);
    breakItem->state()->setLastPhase(Break::State::Phase::done);
    const BundleInfo bundle(QJsonObject{{"CFBundleShortVersionString", "2.4"}, {"CFBundleVersion", "2417"}});
    struct Case {
        QJsonObject reply;
        QJsonObject expected;
    };
    // The replies are built along with this table, so the break must be fully set up before it. A
    // bundle without version keys still gives both entries as empty texts, so a page finds the
    // same keys either way.
    const Case cases[] = {
        {infoReply(*breakItem, bundle),
         {{"format", 1}, {"level", "summary"}, {"appVersion", "2.4"}, {"appRelease", "2417"},
          {"breakIdentifier", "B-1"}, {"breakName", "Stretch"}}},
        {infoReply(*breakItem, BundleInfo()),
         {{"format", 1}, {"level", "summary"}, {"appVersion", ""}, {"appRelease", ""},
          {"breakIdentifier", "B-1"}, {"breakName", "Stretch"}}},
        {configReply(*breakItem),
         {{"format", 1}, {"identifier", "B-1"}, {"name", "Stretch"}, {"beginningSeconds", 3}, {"endingSeconds", 2},
          {"durationSeconds", std::floor(breakItem->durationTimeInterval())},
          {"durationString", breakItem->schedule()->durationInterval()->amountWithFullUnitsName()},
          {"frequencySeconds", std::floor(breakItem->frequencyTimeInterval())},
          {"frequencyString", breakItem->schedule()->frequencyInterval()->amountWithFullUnitsName()}}},
        // Dates that never happened are empty texts.
        {stateReply(*breakItem),
         {{"format", 2}, {"currentPhase", "started"}, {"lastPhase", "done"}, {"nextDue", "2026-03-01T09:30:00Z"},
          {"lastStarted", ""}, {"lastDeferred", ""}, {"lastDone", "2026-02-28T17:00:05Z"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reply, c.expected) << QJsonDocument(c.reply).toJson().toStdString();
    // The table takes its seconds from the break itself, so a wrong interval would agree with
    // itself there. These are the fixture's numbers written out: 300 seconds, and 50 minutes as
    // 3000.
    EXPECT_EQ(configReply(*breakItem)["durationSeconds"].toDouble(), 300.0);
    EXPECT_EQ(configReply(*breakItem)["frequencySeconds"].toDouble(), 3000.0);
}

TEST_F(ContentTest, ReplyScriptPassesTheReplyAsOneStringLiteral) {
    // A quote and a backslash would break a string literal, a line break or U+2028 may end its
    // line, and "</script>" would matter in a page.
    const QJsonObject reply{{"name", "Say \"hi\" \\ </script>\n\u2028"}, {"format", 1}};
    const auto script = replyScript("lumivexConfig", reply);
    ASSERT_TRUE(script);
    ASSERT_TRUE(script->startsWith("lumivexConfig(\"") && script->endsWith("\");"));
    // The name and its bracket, "lumivexConfig(", take 14 characters and the closing ");" takes 2.
    // Cutting 14 in front and 16 in all leaves the literal with both its quotes.
    const QString literal = script->mid(14, script->size() - 16);
    // Qt's parser takes only an array or object at the top, so the lone literal is put in brackets
    // to be read.
    const QJsonArray decoded = QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array();
    ASSERT_EQ(decoded.size(), 1);
    // Two layers come off: the literal is decoded to a text above, and that text is itself the
    // reply's JSON.
    EXPECT_EQ(QJsonDocument::fromJson(decoded.at(0).toString().toUtf8()).object(), reply);
    EXPECT_FALSE(literal.contains('\n'));
}

TEST_F(ContentTest, SequencePositionIsTheNextItemWhenTheReportFits) {
    struct Case {
        QJsonValue body;
        std::optional<qint64> expected;
    };
    const QString key = "ThemeSequence.image.p";
    const auto report = [&](const QJsonValue& index, const QJsonValue& count) {
        return QJsonObject{{"key", key}, {"index", index}, {"count", count}};
    };
    // The next item is (index + 1) % count after both numbers lose their fraction: 4 of 5 wraps to
    // 0, 2.9 of 5.5 counts as 2 of 5 and gives 3, and -3 gives -2 with the remainder's sign. A
    // count below 1 is refused, as it cannot divide. An index must fit 64 bits: -2^63 does, 2^63
    // does not. 2^62 of 7 gives 5, since 2^62 leaves 4 and one is added.
    const Case cases[] = {
        {report(4, 5), 0},
        {report(2, 5), 3},
        {report(2.9, 5.5), 3},
        {report(-3, 5), -2},
        {report(2, 0), std::nullopt},
        {report(2, -1), std::nullopt},
        {report("2", 5), std::nullopt},
        {report(2, QJsonValue()), std::nullopt},
        {report(9223372036854775807.0, 5), std::nullopt},  // rounds to 2^63: out of range
        {report(-9223372036854775808.0, 5), (-9223372036854775807LL) % 5},
        {report(1e300, 5), std::nullopt},
        {report(4611686018427387904.0, 7), (4611686018427387904LL + 1) % 7},
        {QJsonObject{{"key", ""}, {"index", 1}, {"count", 2}}, std::nullopt},
        {QJsonObject{{"index", 1}, {"count", 2}}, std::nullopt},
        {QJsonArray{key, 1, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto position = sequencePosition(c.body);
        // Must stop the test on a mismatch, since the expected value is read right after it.
        ASSERT_EQ(position.has_value(), c.expected.has_value()) << QJsonDocument(QJsonArray{c.body}).toJson().toStdString();
        if (position) {
            EXPECT_EQ(position->first, key);
            EXPECT_EQ(position->second, *c.expected);
        }
    }
}

TEST_F(ContentTest, OnlyTheGeneratedPageStoresItsOwnPosition) {
    // Only a.png is written below; one picture that can be shown is enough for the generated page
    // to load.
    writeInfo("Pictures", {{"kind", "image"}, {"identifier", "pics"}, {"imageNames", QJsonArray{"a.png", "b.png"}}});
    writeFile(package("Pictures") + "/Documents/a.png", picture("PNG"));
    const QString key = "ThemeSequence.image.pics";
    // Built from the canonical path, because a post counts only if its page is the very file the
    // controller loaded.
    const QUrl page = QUrl::fromLocalFile(QFileInfo(package("Pictures")).canonicalFilePath() + "/_BuiltInTheme.html");
    struct Case {
        bool storesSequence;
        QString key;
        QUrl page;
        bool stored;
    };
    const Case cases[] = {
        {true, key, page, true},
        {false, key, page, false},                        // the thumbnail capture
        {true, "SUEnableAutomaticChecks", page, false},   // a foreign key
        {true, key, QUrl("https://example.org/"), false}, // another page
        {true, key, QUrl::fromLocalFile(QFileInfo(package("Pictures")).canonicalFilePath() + "/Documents/x.html"), false},
    };
    for (const Case& c : cases) {
        // The defaults are shared by all rounds. What the first case stores would otherwise still
        // be there when the second expects nothing.
        defaults->removeObjectForKey(key);
        defaults->removeObjectForKey(c.key);
        auto record = std::make_shared<FakeWebView::Record>();
        auto content = controller("Pictures", FakeWebView::factory(record), c.storesSequence);
        content->loadTheme();
        // The callbacks are set only once a view has been made; calling an empty one would throw
        // and end the test with no useful message.
        ASSERT_TRUE(record->callbacks.post);
        // Index 1 of 2 is the last item, so the position to store is (1 + 1) % 2 = 0.
        record->callbacks.post("setLumivexThemeSequence", QJsonObject{{"key", c.key}, {"index", 1}, {"count", 2}}, c.page);
        // Asks whether a value is there at all, because the stored position is 0 and says little
        // by itself.
        EXPECT_EQ(defaults->hasPersistentValue(c.key), c.stored) << c.key.toStdString() << " " << c.page.toString().toStdString();
        if (c.stored) {
            EXPECT_EQ(defaults->integerForKey(key), 0);
        }
        content->tearDown();
    }
}

TEST_F(ContentTest, GettersAnswerOnlyTheThemesOwnPagesAndAreLogged) {
    writeInfo("Site", {{"kind", "website"}, {"url", "https://example.org/start"}});
    writeInfo("Local", {{"kind", "local"}, {"rootDocument", "index.html"}});
    // Messages are logged only with this on; the next test keeps the default and expects no such
    // lines.
    settings->changes()->setLogChanges(true);
    writeFile(package("Local") + "/Documents/sub/page.html", "<html></html>");
    writeFile(package("Local") + "/Documents/index.html", "<html></html>");
    const QString documents = QFileInfo(package("Local")).canonicalFilePath() + "/Documents";
    struct Case {
        QString theme;
        QString message;
        QUrl page;
        QString function;  // empty: no answer
    };
    // A remote theme answers by origin, meaning scheme, host and port, while path and query are
    // free. "EXAMPLE.org:443" is the same origin as "example.org" over https, since hosts ignore
    // case and 443 is the default port; port 8443 and plain http are others. A local theme answers
    // pages anywhere below its Documents folder, but not the package's own Info.json beside it.
    const Case cases[] = {
        {"Site", "getLumivexInfo", QUrl("https://example.org/other?x"), "lumivexInfo("},
        {"Site", "getLumivexState", QUrl("https://EXAMPLE.org:443/"), "lumivexState("},
        {"Site", "getLumivexConfig", QUrl("https://example.org:8443/"), {}},
        {"Site", "getLumivexConfig", QUrl("http://example.org/"), {}},
        {"Site", "getLumivexConfig", QUrl("https://evil.example/"), {}},
        {"Local", "getLumivexConfig", QUrl::fromLocalFile(documents + "/sub/page.html"), "lumivexConfig("},
        {"Local", "getLumivexConfig", QUrl::fromLocalFile(QFileInfo(package("Local")).canonicalFilePath() + "/Info.json"), {}},
        {"Local", "getSomethingElse", QUrl::fromLocalFile(documents + "/index.html"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.theme + " " + c.message + " " + c.page.toString()).toStdString());
        LogCapture logs;
        auto record = std::make_shared<FakeWebView::Record>();
        auto content = controller(c.theme, FakeWebView::factory(record));
        content->loadTheme();
        record->callbacks.post(c.message, QJsonObject{{"any", "body"}}, c.page);
        // Expected in the refused cases too: a message is logged when it arrives, before it is
        // decided whether to answer, with its body as compact JSON.
        EXPECT_TRUE(logs.contains("🌴 Received " + c.message + " message: {\"any\":\"body\"}"));
        if (c.function.isEmpty()) {
            EXPECT_TRUE(record->scripts.isEmpty());
        } else {
            ASSERT_EQ(record->scripts.size(), 1);
            EXPECT_TRUE(record->scripts[0].startsWith(c.function));
            // The logged text is the script exactly as it was run, so the log shows what the page
            // received.
            EXPECT_TRUE(logs.contains("🌴 Sent: " + record->scripts[0]));
        }
        content->tearDown();
    }
}

TEST_F(ContentTest, NothingIsLoggedWithoutChangeLoggingAndNothingReachesATornDownController) {
    writeInfo("Site", {{"kind", "website"}, {"url", "https://example.org/"}});
    LogCapture logs;
    auto record = std::make_shared<FakeWebView::Record>();
    std::optional<bool> finished;
    auto content = controller("Site", FakeWebView::factory(record));
    content->setLoadFinishedHandler([&](bool ok) { finished = ok; });
    content->loadTheme();
    record->callbacks.loadFinished(true);
    EXPECT_EQ(finished, true);
    record->callbacks.post("getLumivexInfo", QJsonValue(), QUrl("https://example.org/"));
    // The page gets its answer whether or not anything is logged.
    EXPECT_EQ(record->scripts.size(), 1);
    EXPECT_FALSE(logs.contains("Received"));
    content->tearDown();
    EXPECT_TRUE(record->handlersRemoved);
    EXPECT_TRUE(record->stopped);
    // Cleared by the fake when the bridge is removed, so a late message from the page has nowhere
    // to go.
    EXPECT_FALSE(record->callbacks.post);
    // The controller has let go of its view; the record can still be read because the test shares
    // it.
    EXPECT_EQ(content->view(), nullptr);
}

TEST_F(ContentTest, WithoutAWebEngineTheTintStaysAndTheHostHears) {
    writeInfo("Site", {{"kind", "website"}, {"url", "https://example.org/"}});
    std::optional<bool> finished;
    // A factory may give no view, as the web module's does when the engine cannot run or load.
    auto content = controller("Site", [] { return std::unique_ptr<WebView>(); });
    content->setLoadFinishedHandler([&](bool ok) { finished = ok; });
    content->loadTheme();
    EXPECT_EQ(finished, false);
    // A failed load is reported without an error text, as there is no view that could draw an
    // error page.
    EXPECT_FALSE(content->loadingError());
    // The widget to place in the window does not depend on a view, so the break window has
    // something to show its tint with.
    ASSERT_NE(content->webView(), nullptr);
    content->tearDown();
}

TEST_F(ContentTest, ARemotePageThatHasNotLoadedWithinAMinuteGivesWayToTheErrorPage) {
    writeInfo("Site", {{"kind", "website"}, {"url", "https://example.org/"}});
    writeInfo("Local", {{"kind", "local"}, {"rootDocument", "index.html"}});
    const QString late = "The page of the 'Site' theme did not load within a minute.";
    enum class Then { timesOut, loads, fails, isTornDown };
    // Each round settles the load in one way before the timer fires; timesOut leaves it open.
    for (Then then : {Then::timesOut, Then::loads, Then::fails, Then::isTornDown}) {
        SCOPED_TRACE(int(then));
        auto record = std::make_shared<FakeWebView::Record>();
        QList<std::pair<double, std::function<void()>>> timers;
        auto env = environment(FakeWebView::factory(record));
        // Keeps the timer's work instead of waiting, so the test decides when the minute has
        // passed. The controller is made by hand below because it needs this altered environment.
        env.after = [&](double seconds, std::function<void()> work) { timers.append({seconds, std::move(work)}); };
        std::optional<bool> finished;
        auto content = std::make_shared<WebThemeContentController>(
            env, breakItem, settings, std::make_shared<Break::Display>(QStringLiteral("Site")), true);
        content->setLoadFinishedHandler([&](bool ok) { finished = ok; });
        content->loadTheme();
        // Stops the test if no timer was set, as the first one is used from here on.
        ASSERT_EQ(timers.size(), 1);
        EXPECT_EQ(timers[0].first, 60);
        if (then == Then::loads) record->callbacks.loadFinished(true);
        if (then == Then::fails) record->callbacks.loadFinished(false);
        if (then == Then::isTornDown) content->tearDown();
        // Fires in every round, even after the page has loaded, failed or been torn down. Nothing
        // here can cancel a timer, so the controller itself has to ignore one that comes too late.
        timers[0].second();
        if (then == Then::timesOut) {
            EXPECT_TRUE(record->stopped);
            EXPECT_EQ(content->loadingError(), late);
            EXPECT_EQ(record->html, errorPage(late, true));
            // Plays the error page finishing in place of the remote one: the host then hears of a
            // load that worked, although loadingError keeps the reason.
            record->callbacks.loadFinished(true);
            EXPECT_EQ(finished, true);
        } else {
            // Apart from a timeout, only tearDown stops the view; a late timer must not interrupt
            // a page that is already showing.
            EXPECT_EQ(record->stopped, then == Then::isTornDown);
            EXPECT_FALSE(content->loadingError());
            EXPECT_TRUE(record->html.isEmpty());
        }
        content->tearDown();
    }
    // Pages of the package never wait on the network.
    QList<double> delays;
    auto env = environment(FakeWebView::factory(std::make_shared<FakeWebView::Record>()));
    env.after = [&](double seconds, std::function<void()>) { delays << seconds; };
    WebThemeContentController local(env, breakItem, settings, std::make_shared<Break::Display>(QStringLiteral("Local")), true);
    local.loadTheme();
    EXPECT_TRUE(delays.isEmpty());
    local.tearDown();
}

// An Info.json past the reader's cap, sparse or real and otherwise valid, is never read whole: the
// break shows the error page, the page reports its load as any other, and the break goes on.
TEST_F(ContentTest, AnInfoFileOverTheSizeCapShowsTheErrorPageAndTheBreakGoesOn) {
    const QByteArray valid = QJsonDocument(QJsonObject{{"url", "https://example.org/"}}).toJson();
    writeFile(package("Sparse") + "/Info.json", valid);
    // Grows the file without writing the added part, so it passes the limit by one byte and takes
    // up hardly any room on most file systems.
    ASSERT_TRUE(QFile::resize(package("Sparse") + "/Info.json", Files::maximumSize + 1));
    // Spaces after a JSON value are allowed, so these bytes would parse if they were read. The
    // padding brings the file to maximumSize + 1 bytes whatever the length of the valid part.
    writeFile(package("Padded") + "/Info.json", valid + QByteArray(Files::maximumSize + 1 - valid.size(), ' '));
    for (const QString theme : {"Sparse", "Padded"}) {
        SCOPED_TRACE(theme.toStdString());
        LogCapture log;
        auto record = std::make_shared<FakeWebView::Record>();
        std::optional<bool> finished;
        auto content = controller(theme, FakeWebView::factory(record));
        content->setLoadFinishedHandler([&](bool ok) { finished = ok; });
        content->loadTheme();
        const QString message = QString("Unable to load the info for the '%1' theme.").arg(theme);
        EXPECT_EQ(content->plannedLoad().kind, Kind::errorPage);
        EXPECT_EQ(content->loadingError(), message);
        EXPECT_EQ(record->html, errorPage(message, true));
        // The named error shows that the file was turned down while being read, not by the JSON
        // parser.
        EXPECT_TRUE(log.contains(QString("Unable to read the info of the '%1' theme: FileReadError: ").arg(theme)))
            << log.lines().join("\n").toStdString();
        ASSERT_TRUE(record->callbacks.loadFinished);
        // The error page is a page like any other to the host: it finishes, and the result is
        // true.
        record->callbacks.loadFinished(true);
        EXPECT_EQ(finished, true);
        content->tearDown();
        EXPECT_TRUE(record->handlersRemoved);
    }
}

// Nothing a package links to outside itself reaches the web view: not its info, not its Documents
// folder (the page's scope, so no link at all there), not its root document.
TEST_F(ContentTest, APackageThatReachesOutsideItselfIsRefusedWithALogLine) {
    // Holds a real page and a valid info, so the refusals below come from where a path leads and
    // not from a file that is not there.
    const QString elsewhere = root.filePath("Elsewhere");
    writeFile(elsewhere + "/index.html", "<p>not the theme's</p>");
    writeFile(elsewhere + "/Info.json", QJsonDocument(QJsonObject{{"url", "https://example.org/"}}).toJson());
    const QJsonObject local{{"kind", "local"}, {"rootDocument", "index.html"}};

    writeInfo("LinkedDocuments", local);
    ASSERT_TRUE(QFile::link(elsewhere, package("LinkedDocuments") + "/Documents"));
    writeInfo("LinkedInside", local);
    writeFile(package("LinkedInside") + "/Pages/index.html", "<p>mine</p>");
    // This link stays inside the package and is refused all the same: Documents must be a real
    // folder.
    ASSERT_TRUE(QFile::link(package("LinkedInside") + "/Pages", package("LinkedInside") + "/Documents"));
    writeInfo("LinkedImages", {{"kind", "image"}, {"imageNames", QJsonArray{"index.html"}}});
    ASSERT_TRUE(QFile::link(elsewhere, package("LinkedImages") + "/Documents"));
    QDir().mkpath(package("LinkedInfo"));
    ASSERT_TRUE(QFile::link(elsewhere + "/Info.json", package("LinkedInfo") + "/Info.json"));
    // From Documents the three steps up lead through the package and the library to the temporary
    // folder, so this names the real page in Elsewhere. The package also has its own index.html,
    // which must not be shown in its place.
    writeInfo("Climbing", {{"kind", "local"}, {"rootDocument", "../../../Elsewhere/index.html"}});
    writeFile(package("Climbing") + "/Documents/index.html", "<p>mine</p>");
    writeInfo("LinkedRoot", local);
    QDir().mkpath(package("LinkedRoot") + "/Documents");
    // Here Documents is a real folder, and only the root document in it is a link.
    ASSERT_TRUE(QFile::link(elsewhere + "/index.html", package("LinkedRoot") + "/Documents/index.html"));
    // What stays inside the package still loads.
    writeInfo("Plain", {{"kind", "local"}, {"rootDocument", "pages/../index.html"}});
    writeFile(package("Plain") + "/Documents/index.html", "<p>mine</p>");
    writeFile(package("InfoLinkedInside") + "/Real.json", QJsonDocument(local).toJson());
    // An info file may be a link as long as it ends inside its own package, unlike the Documents
    // folder.
    ASSERT_TRUE(QFile::link(package("InfoLinkedInside") + "/Real.json", package("InfoLinkedInside") + "/Info.json"));

    const QString canonicalLibrary = QFileInfo(library()).canonicalFilePath() + "/";
    for (const QString theme : {"LinkedDocuments", "LinkedInside", "LinkedImages", "LinkedInfo", "Climbing",
                                "LinkedRoot", "Plain", "InfoLinkedInside"}) {
        SCOPED_TRACE(theme.toStdString());
        LogCapture log;
        auto record = std::make_shared<FakeWebView::Record>();
        auto content = controller(theme, FakeWebView::factory(record));
        content->loadTheme();
        if (theme == "Plain" || theme == "InfoLinkedInside") {
            EXPECT_EQ(content->plannedLoad().kind, Kind::file);
            // The folder handed over is the page's whole reach, so it must be Documents and not
            // the package.
            EXPECT_EQ(record->folder, canonicalLibrary + theme + ".lvtheme/Documents");
            EXPECT_FALSE(log.contains("Refused"));
        } else {
            const QString message = QString("Unable to load the info for the '%1' theme.").arg(theme);
            EXPECT_EQ(content->plannedLoad().kind, Kind::errorPage);
            EXPECT_EQ(record->html, errorPage(message, true));
            // No path was given to the view at all; the error page is drawn from a text alone.
            EXPECT_TRUE(record->file.isEmpty()) << record->file.toStdString();
            EXPECT_TRUE(log.contains(QString("Refused the '%1' theme: ").arg(theme)))
                << log.lines().join("\n").toStdString();
        }
        content->tearDown();
    }
}

TEST(WebViewModuleTest, TheEngineStartsAsRootOnlyWithItsSandboxOff) {
    struct Case {
        bool root;
        QByteArray disable;
        QByteArray flags;
        bool allowed;
    };
    // Another user than root may always start it. For root the variable has to be set to something
    // other than "0", or the flags must hold "--no-sandbox" anywhere among them. The values are
    // passed in as arguments, so the test needs neither root nor a changed environment.
    const Case cases[] = {
        {false, "", "", true}, {true, "", "", false}, {true, "1", "", true},
        {true, "0", "", false}, {true, "", "--disable-gpu --no-sandbox", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebViewModule::sandboxAllows(c.root, c.disable, c.flags), c.allowed) << c.root << " " << c.disable.constData();
}

}  // namespace

namespace {

// The page of a text or image theme is told where the break's control panel is, in its own
// pixels, once it has loaded and whenever the panel moves or changes size; a theme's own page is
// told nothing.
TEST_F(ContentTest, AGeneratedPageIsToldWhereThePanelIsAsItChanges) {
    writeInfo("Quotes", {{"kind", "text"}, {"texts", QJsonArray{"Breathe"}}});
    writeInfo("Local", {{"kind", "local"}, {"rootDocument", "index.html"}});
    for (const QString theme : {"Quotes", "Local"}) {
        SCOPED_TRACE(theme.toStdString());
        auto record = std::make_shared<FakeWebView::Record>();
        auto content = controller(theme, FakeWebView::factory(record));
        QWidget window;
        // The page's origin on the screen is (100, 50), which is taken off the panel's position:
        // 300 - 100 = 200 and 362 - 50 = 312.
        window.setGeometry(100, 50, 800, 600);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the page fills the window, so its corner is the window's corner and the
        // sums above hold.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content->webView());
        window.show();
        // A window of its own, so its geometry is in screen coordinates and has to be turned into
        // the page's.
        QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
        panel.setGeometry(300, 362, 400, 188);
        panel.show();
        // Named before the load, so the controller has to keep the panel in mind until the page
        // has loaded and can be told.
        content->keepClearOf(&panel);
        content->loadTheme();
        EXPECT_TRUE(record->scripts.isEmpty()) << "nothing before the page has loaded";
        record->callbacks.loadFinished(true);
        const auto told = [&] { return record->scripts.filter("lumivexPanel"); };
        if (theme == "Local") {
            // The panel does move here, so the silence comes from the kind of theme and not from a
            // lack of change.
            panel.setGeometry(300, 432, 400, 118);
            EXPECT_TRUE(told().isEmpty());
        } else {
            ASSERT_EQ(told().size(), 1);
            EXPECT_TRUE(told().last().contains("{left: 200, top: 312, width: 400, height: 188}")) << told().last().toStdString();
            // The card goes: the panel keeps its bottom edge and shrinks.
            panel.setGeometry(300, 432, 400, 118);
            ASSERT_EQ(told().size(), 2);
            // The top is now 432 - 50 = 382. The bottom edge stays at 500 in the page: 312 + 188
            // before, 382 + 118 now.
            EXPECT_TRUE(told().last().contains("{left: 200, top: 382, width: 400, height: 118}")) << told().last().toStdString();
            // Nothing new: nothing said.
            panel.move(300, 432);
            EXPECT_EQ(told().size(), 2);
        }
        content->tearDown();
    }
}

}  // namespace
