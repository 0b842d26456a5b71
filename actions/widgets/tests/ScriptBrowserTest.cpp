// The script browser: what it lists and selects, its details and buttons, and the dialog itself
// over a scripts folder with a catalog, getting a script from the loopback server.
#include "actions/tests/LoopbackDownloader.h"
#include "actions/tests/ScriptsFixture.h"
#include "actions/widgets/ScriptBrowserController.h"
#include "platform/testing/EventLoop.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

using Paragraph = ScriptBrowserDetails::Paragraph;
using Style = ScriptBrowserDetails::Style;

// Runs the real listing code with plain name functions, so these cases need no scripts manager,
// folder or catalog file.
ScriptBrowserListing listing(const QStringList& catalog, const QStringList& installed,
                             std::optional<QString> initial, const QString& query, std::optional<QString> selected) {
    // Display names: the file name without folder and extension; searchable texts add an author.
    const QHash<QString, QString> authors{{"Break Actions/Dim.py", "Renée Müller"}, {"Clock.py", "setup: brew"}};
    ScriptBrowserListing::Input input;
    input.catalogFilenames = catalog;
    input.installedFilenames = installed;
    input.initialFilename = std::move(initial);
    input.query = query;
    input.selectedFilename = std::move(selected);
    input.displayName = [](const QString& name) { return QFileInfo(name).completeBaseName(); };
    // A name without an entry in authors gets an empty second line, so it can be found by its
    // display name alone.
    input.searchText = [=](const QString& name) {
        return QFileInfo(name).completeBaseName() + QLatin1Char('\n') + authors.value(name);
    };
    return ScriptBrowserListing::make(input);
}

}  // namespace

// Each case feeds the same two lists and varies the initial name, the query and the earlier
// selection. The expected orders show that display names decide, not paths: "Break Actions/Dim.py"
// sorts as Dim and so comes after Clock.py, although its path begins with B.
TEST(ScriptBrowserListing, ListsEachNameOnceFiltersAndKeepsOrMovesTheSelection) {
    const QStringList catalog{"b.sh", "Break Actions/Dim.py", "A.sh"};
    // b.sh is in both lists and must appear once, which makes five names out of six.
    const QStringList installed{"a10.sh", "b.sh", "Clock.py"};
    struct Case {
        const char* what;
        std::optional<QString> initial;
        QString query;
        std::optional<QString> selected;
        QStringList filenames;
        std::optional<QString> expectedSelection;
    } cases[] = {
        {"empty query lists the union in finder order", std::nullopt, "", std::nullopt,
         {"A.sh", "a10.sh", "b.sh", "Clock.py", "Break Actions/Dim.py"}, "A.sh"},
        {"only blanks is an empty query", std::nullopt, " \n\t", "b.sh",
         {"A.sh", "a10.sh", "b.sh", "Clock.py", "Break Actions/Dim.py"}, "b.sh"},
        {"the author matches, accents and case ignored", std::nullopt, "  renee MULLER ", std::nullopt,
         {"Break Actions/Dim.py"}, "Break Actions/Dim.py"},
        {"setup text matches", std::nullopt, "brew", "b.sh", {"Clock.py"}, "Clock.py"},
        {"nothing left: no selection", std::nullopt, "zzz", "b.sh", {}, std::nullopt},
        {"an unknown initial name is listed", "Break Actions/Gone.sh", "", "Break Actions/Gone.sh",
         {"A.sh", "a10.sh", "b.sh", "Clock.py", "Break Actions/Dim.py", "Break Actions/Gone.sh"},
         "Break Actions/Gone.sh"},
    };
    for (const Case& c : cases) {
        const ScriptBrowserListing result = listing(catalog, installed, c.initial, c.query, c.selected);
        EXPECT_EQ(result.filenames, c.filenames) << c.what;
        EXPECT_EQ(result.selectedFilename, c.expectedSelection) << c.what;
        // The row must agree with the name. With a blank query and b.sh selected, the list is
        // A.sh, a10.sh, b.sh and so on, giving row 2; when "brew" filters b.sh out, the selection
        // moves to Clock.py at row 0; with nothing left it is -1.
        EXPECT_EQ(result.selectedRow, c.expectedSelection ? int(result.filenames.indexOf(*c.expectedSelection)) : -1)
            << c.what;
    }
    // Equal display names in two folders always come in the same order.
    const auto twins = listing({"Break Actions/x.sh", "x.sh"}, {}, std::nullopt, "", std::nullopt);
    // Both display names are "x", so the file names break the tie, and "B" sorts before "x".
    EXPECT_EQ(twins.filenames, (QStringList{"Break Actions/x.sh", "x.sh"}));
    // Swapping the input order must not change the result, or rows could jump between two openings
    // of the browser.
    EXPECT_EQ(listing({"x.sh", "Break Actions/x.sh"}, {}, std::nullopt, "", std::nullopt).filenames, twins.filenames);
}

// Covers the details in three steps: an entry with every text filled in, one with almost none, and
// then the button states, which are checked without any catalog entry.
TEST(ScriptBrowserDetails, ParagraphsAndButtonFollowTheScriptAndItsState) {
    DownloadableScript full;
    full.filename = "Break Actions/Dim.py";
    full.author = "Ann";
    full.created = "2024-01-02";
    full.updated = "2024-03-04";
    full.description = "Dims the screen.";
    full.requirements = "A display.";
    full.setup = "None.";
    // The three flags are installed, canDownload and installing. Here only canDownload is set,
    // which is why the last paragraph announces the download instead of saying "Installed".
    const auto details = ScriptBrowserDetails::make(QString("Break Actions/Dim.py"), "Dim", full, false, true, false);
    // The comparison covers order and style as well as text. Both dates share one paragraph, while
    // requirements and setup each get a bold heading of their own.
    EXPECT_EQ(details.paragraphs,
              (QList<Paragraph>{{"Dim", Style::title},
                                {"By Ann", Style::secondary},
                                {"Created 2024-01-02 · Updated 2024-03-04", Style::secondary},
                                {"Dims the screen.", Style::regular},
                                {"Requirements", Style::bold},
                                {"A display.", Style::regular},
                                {"Setup", Style::bold},
                                {"None.", Style::regular},
                                {"This script will be downloaded when you choose Get.", Style::secondary}}));

    DownloadableScript bare;
    bare.created = "2024-01-02";
    // An author that is present but empty counts as absent, so no "By" line may appear.
    bare.author = "";
    const auto sparse = ScriptBrowserDetails::make(QString("x.sh"), "x", bare, true, false, false);
    // With only a creation date the line has no separator or "Updated" part, and a missing
    // description is replaced by a sentence saying so.
    EXPECT_EQ(sparse.paragraphs, (QList<Paragraph>{{"x", Style::title},
                                                   {"Created 2024-01-02", Style::secondary},
                                                   {"No description is available for this script.", Style::regular},
                                                   {"Installed", Style::secondary}}));

    struct State {
        const char* what;
        bool selected, installed, canDownload, installing;
        std::optional<QString> title;
        bool enabled, controls;
    } states[] = {
        {"empty", false, false, false, false, std::nullopt, false, true},
        {"installed", true, true, false, false, "Add", true, true},
        {"downloadable", true, false, true, false, "Get", true, true},
        {"unavailable", true, false, false, false, "Get", false, true},
        {"installing", true, false, false, true, "Getting…", false, false},
    };
    for (const State& s : states) {
        // The script argument is empty in every state, so title and enabling have to follow from
        // the selection and the three flags. An installed script can be added even when it cannot
        // be downloaded; one that is neither installed nor downloadable still reads "Get", but
        // disabled.
        const auto d = ScriptBrowserDetails::make(s.selected ? std::optional<QString>("x.sh") : std::nullopt, "x",
                                                  std::nullopt, s.installed, s.canDownload, s.installing);
        EXPECT_EQ(d.buttonTitle, s.title) << s.what;
        EXPECT_EQ(d.buttonEnabled, s.enabled) << s.what;
        EXPECT_EQ(d.controlsEnabled, s.controls) << s.what;
    }
    // Leaving out the last argument selects the default text for an empty list.
    EXPECT_EQ(ScriptBrowserDetails::make(std::nullopt, "", std::nullopt, false, false, false).paragraphs,
              (QList<Paragraph>{{"No scripts match your search.", Style::secondary}}));
}

// The fetch failure is shown only if the query is blank, the catalog has no scripts and a failure
// is known. The last three cases each break one of these conditions and fall back to the search
// message.
TEST(ScriptBrowserDetails, AnEmptyListSaysWhyWhenTheCatalogCouldNotBeLoaded) {
    const QString offline = "The scripts catalog could not be loaded: the computer is offline.";
    const QString noMatch = "No scripts match your search.";
    struct Case {
        const char* what;
        ScriptCatalogKind kind;
        QString query;
        bool catalogHasScripts;
        std::optional<QString> failure;
        QString expected;
    } cases[] = {
        {"offline, nothing typed", ScriptCatalogKind::actions, "", false, "Host www.zarvo.com not found", offline},
        {"blanks are no search", ScriptCatalogKind::actions, " \n", false, "Host www.zarvo.com not found", offline},
        {"rule scripts, server down", ScriptCatalogKind::rules, "", false, "Connection refused",
         "The rule scripts catalog could not be loaded: the server cannot be reached."},
        {"a typed search that finds nothing", ScriptCatalogKind::actions, "dim", false, "Host www.zarvo.com not found",
         noMatch},
        {"a catalog loaded before", ScriptCatalogKind::actions, "", true, "Host www.zarvo.com not found", noMatch},
        {"no failure (yet)", ScriptCatalogKind::actions, "", false, std::nullopt, noMatch},
    };
    // The raw failure text must not reach the user: a host that is not found becomes "the computer
    // is offline", and a refused connection becomes "the server cannot be reached". The kind only
    // changes which catalog the sentence names.
    for (const Case& c : cases) {
        const QString text = ScriptBrowserDetails::nothingListedText(c.kind, c.query, c.catalogHasScripts, c.failure);
        EXPECT_EQ(text, c.expected) << c.what;
        // Passing the text on to make shows that it becomes the only paragraph and that the add
        // button stays disabled, whatever the reason.
        const auto details = ScriptBrowserDetails::make(std::nullopt, "", std::nullopt, false, false, false, text);
        EXPECT_EQ(details.paragraphs, (QList<Paragraph>{{c.expected, Style::secondary}})) << c.what;
        EXPECT_FALSE(details.buttonEnabled) << c.what;
    }
}

namespace {

// A catalog of two break-action scripts (one with details) served by the loopback server.
struct BrowserFixture {
    // Members are destroyed in reverse order, so the fixture lets go of the manager before the
    // server and the files it was built on.
    ScriptsFixture files;
    HttpsTestServer server;
    // The size and hash in the catalog are computed from these bytes, so the content can be
    // changed here without touching the entries.
    QByteArray content = "#!/bin/sh\necho dim\n";
    std::shared_ptr<ScriptsManager> manager;
    QWidget window;

    // The catalog file and the defaults are put in place before the manager is made, so it finds
    // them whenever it reads them.
    BrowserFixture() {
        const QString sha = HttpsTestServer::sha256(content);
        // Builds one catalog entry. The arg calls fill the placeholders in numeric order: %1 and
        // %2 from the strings, %3 from the size, %4 and %5 from the extra fields and the hash. The
        // size needs a call of its own because the call with several arguments takes only strings.
        // Since extra lands directly before "files", it must be empty or end with its own comma.
        const auto entry = [&](const QString& id, const QString& file, const QString& extra) {
            return QString(R"({"id":"%1","filename":"Break Actions/%2","installationPath":"%2",%4
                "files":[{"path":"%2","url":"https://www.zarvo.com/lumivex/scripts/assets/%2","byteCount":%3,
                "sha256":"%5","executable":true}]})")
                .arg(id, file)
                .arg(content.size())
                .arg(extra, sha);
        };
        // Only Dim.py gets an author and a setup text, so a search for words from them can tell
        // the two entries apart.
        const QString catalog = QString(R"({"schemaVersion":1,"catalogRevision":1,"scripts":[%1,%2]})")
                                    .arg(entry("d", "Dim.py", R"("author":"Ann","setup":"Needs a lamp.",)"),
                                         entry("t", "Tea.py", ""));
        QDir().mkpath(files.resources);
        QFile file(files.resources + "/ScriptsCatalog.json");
        file.open(QIODevice::WriteOnly);
        file.write(catalog.toUtf8());
        file.close();
        // Tea.py has no answer registered here; a test that downloads it must add one first.
        server.answer("/lumivex/scripts/assets/Dim.py", {200, content, {}});
        // The fetch date is set to the present of the fixture's clock. The failed-fetch test below
        // sets none of these defaults, and there a refresh is running as soon as the browser is
        // open.
        files.defaults->setDate(files.queue->clock()->now(), "ScriptsCatalogFetchDate");
        files.defaults->setBool(true, "ThemesCatalogTestingMode");
        files.defaults->setBool(true, "ZarvoDeveloperTestingURLs");
        // The host has to match the one in the asset URLs of the entries above.
        manager = files.manager(ScriptCatalogKind::actions,
                                std::make_shared<ScriptsDownloader>(downloaderOptions(server, "www.zarvo.com")));
        // Clock.py is in no catalog entry. It gets into the list because the function that open()
        // hands to the browser returns its name.
        files.write("Break Actions/Clock.py", "print()\n");
        window.resize(900, 640);
        window.show();
    }

    // Opens the browser on the fixture's window and returns it. The add function decides with its
    // result whether the browser may close. The browser can be deleted after closing, so a test
    // that looks at it later should hold it in a QPointer. The completed flag may be null,
    // otherwise it must outlive the browser.
    ScriptBrowserController* open(std::function<bool(const QString&)> add, std::optional<QString> initial = {},
                                  bool* completed = nullptr) {
        auto* browser = ScriptBrowserController::makeSheetController(
            ScriptCatalogKind::actions, manager, [] { return QStringList{"Break Actions/Clock.py"}; },
            std::move(initial), std::move(add));
        browser->beginSheet(&window, [completed] {
            if (completed) *completed = true;
        });
        // Runs the events still pending from opening, such as layout requests, before a test looks
        // at sizes.
        QApplication::processEvents();
        return browser;
    }
};

// Plain text drops the paragraph styles, so the dialog tests check wording and order only.
QString detailsText(ScriptBrowserController* browser) { return browser->detailsView()->toPlainText(); }

}  // namespace

// Follows one script from search through download to adding. The steps build on each other: the
// download leaves Dim.py selected and installed, and only then does the same button add it.
TEST(ScriptBrowser, ListsFiltersGetsAndAddsOnlyThroughAdd) {
    BrowserFixture f;
    QStringList added;
    // Captured by reference, so changing it later changes what the already opened browser is told.
    bool accept = false;
    bool completed = false;
    // The pointer turns null when the browser is deleted, which the last wait relies on.
    QPointer<ScriptBrowserController> browser = f.open(
        [&](const QString& name) {
            added << name;
            return accept;
        },
        std::nullopt, &completed);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->windowTitle(), "Browse Scripts");
    EXPECT_EQ(browser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(browser->filenames(),
              (QStringList{"Break Actions/Clock.py", "Break Actions/Dim.py", "Break Actions/Tea.py"}));
    EXPECT_EQ(browser->splitView()->sizes().value(0), ScriptBrowserController::dividerPosition);
    // The item keeps its status text under this role. Row 0 is Clock.py, which is already on disk.
    EXPECT_EQ(browser->tableView()->item(0)->data(Qt::UserRole + 1).toString(), "Installed");
    // With no initial name the first row is selected, and since that script is installed the
    // button offers to add it.
    EXPECT_EQ(browser->addButton()->text(), "Add");

    // Every keystroke filters; the setup text is searched too.
    QTest::keyClicks(browser->searchField(), "lamp");
    // "lamp" occurs only in the setup text of Dim.py. Clock.py is filtered out, so the selection
    // moves, and the button changes to "Get" with it.
    EXPECT_EQ(browser->filenames(), QStringList{"Break Actions/Dim.py"});
    EXPECT_EQ(browser->selectedFilename(), QString("Break Actions/Dim.py"));
    EXPECT_TRUE(detailsText(browser).contains("Setup\n\nNeeds a lamp.")) << detailsText(browser).toStdString();
    EXPECT_EQ(browser->addButton()->text(), "Get");
    EXPECT_TRUE(browser->addButton()->isEnabled());

    // Get downloads; while it runs nothing else can be done, and it adds nothing by itself.
    QTest::keyClick(browser->searchField(), Qt::Key_Return);
    // The state is checked before the event loop runs again, so the lock has to take effect within
    // the key press itself.
    EXPECT_TRUE(browser->installing());
    EXPECT_EQ(browser->addButton()->text(), "Getting…");
    EXPECT_FALSE(browser->closeButton()->isEnabled());
    EXPECT_FALSE(browser->tableView()->isEnabled());
    // Both calls go past the disabled buttons, so the methods themselves must ignore them during a
    // download. Closing would make the browser invisible.
    browser->reject();
    browser->getOrAdd();
    EXPECT_TRUE(browser->isVisible());
    // The download needs a running event loop to progress; the wait gives up after 20000
    // milliseconds.
    ASSERT_TRUE(runEventLoopUntil([&] { return !browser->installing(); }, 20000));
    // If the installation failed, the alerts collected by the fixture's prompts are printed as the
    // reason.
    EXPECT_TRUE(f.manager->isInstalled("Break Actions/Dim.py")) << f.files.prompts->alerts.join("; ").toStdString();
    EXPECT_EQ(browser->selectedFilename(), QString("Break Actions/Dim.py"));
    EXPECT_EQ(browser->addButton()->text(), "Add");
    // "Installed" has taken the place of the download note as the last paragraph, so the details
    // were rebuilt after the download.
    EXPECT_TRUE(detailsText(browser).endsWith("Installed\n")) << detailsText(browser).toStdString();
    // Neither the download nor the call made while it ran may have reached the add function.
    EXPECT_TRUE(added.isEmpty());

    // An add the opener refuses keeps the dialog; one it takes closes it and runs the completion.
    browser->getOrAdd();
    EXPECT_EQ(added, QStringList{"Break Actions/Dim.py"});
    EXPECT_TRUE(browser->isVisible());
    accept = true;
    browser->getOrAdd();
    // The completion has already run when getOrAdd returns, but the browser is deleted later from
    // the event loop, hence the wait that follows.
    EXPECT_TRUE(completed);
    ASSERT_TRUE(runEventLoopUntil([&] { return browser.isNull(); }));
}

// An initial name is listed as given even if it leads out of the folder, but it can be neither
// fetched nor added.
TEST(ScriptBrowser, NamesOutsideTheFolderAreNeverInstalledOrDownloadedAndEscapeCloses) {
    BrowserFixture f;
    f.files.write("secret.sh", "x");
    bool completed = false;
    // One ".." cancels "Break Actions" and the other two climb two levels above the starting
    // folder.
    QPointer<ScriptBrowserController> browser =
        f.open([](const QString&) { return true; }, QString("Break Actions/../../../secret.sh"), &completed);
    // The name must come back unchanged, not shortened to the path it resolves to.
    EXPECT_EQ(browser->selectedFilename(), QString("Break Actions/../../../secret.sh"));
    EXPECT_EQ(browser->tableView()->currentItem()->data(Qt::UserRole + 1).toString(), "Available");
    EXPECT_EQ(browser->addButton()->text(), "Get");
    EXPECT_FALSE(browser->addButton()->isEnabled());
    // Calls the action directly, since a disabled button alone would not show that the method
    // refuses too. The empty request list confirms that nothing was asked of the server.
    browser->getOrAdd();
    EXPECT_FALSE(browser->installing());
    EXPECT_TRUE(f.server.requests.isEmpty());

    QTest::keyClick(browser->searchField(), Qt::Key_Escape);
    // Escape in the search field closes the browser and runs the completion just as a successful
    // add does.
    EXPECT_TRUE(completed);
}

// Watches the message for an empty list change over time: first the neutral text while the fetch
// runs, then the failure, then the search text and the failure again.
TEST(ScriptBrowser, AFailedFetchOfAnEmptyCatalogIsSaidInsteadOfBlamingTheSearch) {
    // As shipped: an empty catalog, no scripts installed, and a web site that cannot be reached.
    ScriptsFixture files;
    HttpsTestServer server;
    QDir().mkpath(files.resources);
    QFile catalog(files.resources + "/ScriptsCatalog.json");
    ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
    catalog.write(R"({"schemaVersion":1,"catalogRevision":1,"scripts":[]})");
    catalog.close();
    const auto manager = files.manager(ScriptCatalogKind::actions,
                                       std::make_shared<ScriptsDownloader>(downloaderOptions(server, "127.0.0.1")));
    QWidget window;
    window.show();
    auto* browser = ScriptBrowserController::makeSheetController(
        ScriptCatalogKind::actions, manager, [] { return QStringList(); }, std::nullopt, [](const QString&) { return false; });
    browser->beginSheet(&window, {});
    EXPECT_TRUE(browser->filenames().isEmpty());
    // The fetch the browser asked for fails after it opened: the notice reaches the open browser.
    ASSERT_TRUE(manager->refreshing());
    // No failure is known yet at this point, so the text is the same as for a search without
    // results. The line breaks around the plain text are trimmed before comparing.
    EXPECT_EQ(detailsText(browser).trimmed(), "No scripts match your search.");
    ASSERT_TRUE(runEventLoopUntil([&] { return !manager->refreshing(); }, 20000));
    const QString unreachable = "The scripts catalog could not be loaded: the server cannot be reached.";
    // Nothing was done to the browser between the two checks, so the new text can only come from
    // the manager's notice.
    EXPECT_EQ(detailsText(browser).trimmed(), unreachable);
    EXPECT_FALSE(browser->addButton()->isEnabled());

    // A typed search is what finds nothing; cleared, the reason comes back.
    QTest::keyClicks(browser->searchField(), "dim");
    EXPECT_EQ(detailsText(browser).trimmed(), "No scripts match your search.");
    // Clearing the field filters again, and the failure must still be remembered although no new
    // fetch has ended.
    browser->searchField()->clear();
    EXPECT_EQ(detailsText(browser).trimmed(), unreachable);
    browser->reject();
}

TEST(ScriptBrowser, Screenshot) {
    // Locale and font are fixed so that the picture depends less on the machine's settings. Both
    // apply to the whole process and are not restored, so tests that run afterwards see them too.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    BrowserFixture f;
    ScriptBrowserController* browser = f.open([](const QString&) { return false; }, QString("Break Actions/Dim.py"));
    QApplication::processEvents();
    // The macro must expand to a string literal, as QStringLiteral accepts nothing else.
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    // Only saving is checked; the picture is not compared with a reference.
    EXPECT_TRUE(browser->grab().save(folder + "/script-browser.png"));
    browser->reject();
}
