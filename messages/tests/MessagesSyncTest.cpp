/*
 * Checks the manager's traffic with the server and its testing mode: storing icons, downloading
 * catalogs, scheduling the next refresh, retrying after failures, running a faster message clock
 * and obeying testing URLs. A test sets the loopback server's answers, prepares a manager and then
 * pumps the event loop and the queue until the effect shows, because a download ends well after
 * the call that starts it. Virtual time is advanced by hand, so the scheduled delays can be
 * compared with exact figures. The testing clock is also checked alone, without a manager.
 */
#include "messages/tests/MessagesFixture.h"

#include "platform/testing/LogCapture.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <limits>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Encodes a real picture, so an icon refused in the test below is refused for its type, size or
// content and not for a broken sample.
QByteArray pngBytes() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

HttpsTestServer::Answer typed(QByteArray body, const QByteArray& type, int status = 200) {
    return {status, std::move(body), {{"Content-Type", type}}, false};
}

MessagePublication withIcon(const QString& id, const QString& url) {
    MessagePublication p = publication(id);
    p.icon = MessageIcon{MessageIcon::Kind::image, {}, QUrl(url), {}};
    return p;
}

const QString catalogServerPath = MessagesManager::catalogPath;

}  // namespace

using MessagesSyncTest = MessagesFixture;

TEST_F(MessagesSyncTest, IconsAreStoredOnlyWhenTheyArePictures) {
    QByteArray exact = pngBytes();
    // Pads the picture with zero bytes up to exactly the size limit. The bytes after the end of
    // the PNG data do not stop it from being read as a picture.
    exact.append(QByteArray(MessagesManager::maximumIconBytes - exact.size(), '\0'));
    server.answer("/i/a.png", typed(pngBytes(), "image/png"));
    server.answer("/i/plain", typed(pngBytes(), "image/png"));
    server.answer("/i/exact.PNG", typed(exact, "image/png"));
    server.answer("/i/page.png", typed("<html></html>", "text/html"));
    server.answer("/i/fake.png", typed("not a picture", "image/png"));
    server.answer("/i/vector.svg", typed("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>", "image/svg+xml"));
    // One byte above the limit and refused, while "exact.PNG" sits on the limit and is stored: the
    // maximum itself is allowed.
    server.answer("/i/huge.png", typed(exact + "x", "image/png"));
    server.answer("/i/script.sh", typed(pngBytes(), "image/png"));
    // A stored icon is named after the message's id, with the extension from the address in lower
    // case. An address without an extension, or with one like ".sh", gives ".img". Refused are the
    // page for its type, the fake because its bytes are no picture despite the header, and the
    // vector image although its type begins with "image/".
    const struct {
        const char* id;
        const char* path;
        const char* file;  // empty: nothing stored
    } cases[] = {
        {"png", "/i/a.png", "png.png"},          {"plain", "/i/plain", "plain.img"},
        {"exact", "/i/exact.PNG", "exact.png"},  {"missing", "/i/none.png", ""},
        {"page", "/i/page.png", ""},             {"fake", "/i/fake.png", ""},
        {"vector", "/i/vector.svg", ""},         {"huge", "/i/huge.png", ""},
        {"script", "/i/script.sh", "script.img"},
    };
    QList<MessagePublication> messages;
    for (const auto& c : cases) messages << withIcon(c.id, server.url(c.path));
    LogCapture log;
    // The messages are dripped and so not yet delivered, but their icons are fetched all the same:
    // caching follows the catalog and not the store.
    auto manager = prepared(catalogOf(messages));
    // Read after preparation, which posts a change of its own.
    const int before = changes;
    // The files are checked right after the first new change, so the test relies on that change
    // coming when the whole batch is done and not after the first icon.
    ASSERT_TRUE(pump([&] { return changes > before; }, 20000));
    for (const auto& c : cases) {
        // The pattern leaves the extension open, so an icon stored under an unexpected ending
        // would be found as well.
        const QStringList files = QDir(messagesFolder() + "/Icons").entryList({QString(c.id) + ".*"}, QDir::Files);
        EXPECT_EQ(files, QString(c.file).isEmpty() ? QStringList() : QStringList{c.file}) << c.id;
    }
    EXPECT_EQ(manager->cachedIconFileURL(messages[0]), QUrl::fromLocalFile(messagesFolder() + "/Icons/png.png"));
    // Icons the manager turns down, and the one the server lacks, are passed over without a log
    // line.
    EXPECT_FALSE(log.contains("Unable to cache Message icon"));
}

TEST_F(MessagesSyncTest, TeaserLeavesOutAnIconNotYetCached) {
    // The event loop is not run before the teaser is asked for, so the icon cannot have arrived.
    auto manager = prepared(catalogOf({withIcon("pic", server.url("/i/later.png"))}));
    const auto json = manager->teaserJSON(300, false);
    ASSERT_TRUE(json);
    const QJsonObject teaser = QJsonDocument::fromJson(*json).object();
    EXPECT_FALSE(teaser.contains("imageURL"));
    // A symbol name takes the picture's place in the teaser.
    EXPECT_EQ(teaser["symbolName"].toString(), "lightbulb");
    // Preparation does not deliver a dripped message, so it is the request for a teaser that
    // delivers it and then reports it as presented.
    EXPECT_EQ(analytics->kinds(), (QStringList{"delivered@pic", "presented@pic"}));
}

TEST_F(MessagesSyncTest, FirstPreparationDownloadsAndKeepsTheBytes) {
    // The added line break and space mean nothing in JSON, but encoding the catalog again would
    // lose them. Comparing with these bytes shows that the cache holds the download as received.
    const QByteArray body = catalogOf({withDelivery(publication("fresh"), MessageInitialDelivery::Behavior::immediate)}, 2).encode() + "\n ";
    server.answer(catalogServerPath, typed(body, "application/json"));
    ship(catalogOf({}, 1));
    // Uses make() instead of prepared(), because without a fetch date the first download is due at
    // once.
    auto manager = make();
    manager->prepare();
    ASSERT_TRUE(pump([&] { return manager->catalog().catalogRevision == 2; }));
    EXPECT_EQ(readMessageFile(messagesFolder() + "/Catalog.json"), body);
    EXPECT_EQ(defaults->dateForKey(MessagesManager::fetchDateKey), clock->now());
    // The shipped catalog was empty, so the message can only have come from the download, and it
    // is delivered without another preparation.
    EXPECT_EQ(manager->store().records.keys(), QStringList{"fresh"});
    EXPECT_EQ(manager->lastErrorMessage(), std::nullopt);
    EXPECT_NEAR(*manager->scheduledRefreshDelay(), MessagesManager::refreshInterval, 1);
}

TEST_F(MessagesSyncTest, DueOnlyAfterTwelveHoursOrWhenTheDateLiesAhead) {
    server.answer(catalogServerPath, typed(catalogOf({}, 3).encode(), "application/json"));
    ship(catalogOf({}, 1));
    // The last fetch was 11 hours and 59 minutes ago, which leaves 60 seconds until the next is
    // due.
    defaults->setDate(clock->now().addingTimeInterval(-(12 * 3600 - 60)), MessagesManager::fetchDateKey);
    auto manager = make();
    manager->prepare();
    // Gives a request that should not have been made the time to reach the server; without this
    // wait the check below would prove little.
    runEventLoopFor(100);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_NEAR(*manager->scheduledRefreshDelay(), 60, 1);
    // One second more than the remaining 60, so the refresh timer fires.
    queue->advance(61);
    ASSERT_TRUE(pump([&] { return manager->catalog().catalogRevision == 3; }));

    // A fetch date in the future is due at once.
    defaults->setDate(clock->now().addingTimeInterval(30 * 86'400), MessagesManager::fetchDateKey);
    server.answer(catalogServerPath, typed(catalogOf({}, 4).encode(), "application/json"));
    // Revision 4 can arrive only if this call downloads, although the stored date lies thirty days
    // ahead. Were such a date taken at its word, a clock once set wrong would hold back refreshes
    // for that long.
    manager->refreshCatalogIfDue(false);
    ASSERT_TRUE(pump([&] { return manager->catalog().catalogRevision == 4; }));
}

TEST_F(MessagesSyncTest, RefusedDownloadsLeaveEverythingAndRetryInAnHour) {
    const QByteArray cached = catalogOf({}, 5).encode();
    MessagePublication untitled = publication("untitled");
    untitled.title.reset();
    // Each answer fails for one reason. Revision 4 is below the cached 5, while the invalid
    // catalog has revision 9, so there it is the missing title that counts. A 304 is treated as a
    // failure just like a 404.
    const struct {
        const char* name;
        HttpsTestServer::Answer answer;
        QString error;
    } cases[] = {
        {"not modified", typed("", "application/json", 304), HttpsClient::badServerResponseDescription},
        {"missing", typed("missing", "text/plain", 404), HttpsClient::badServerResponseDescription},
        {"lower revision", typed(catalogOf({}, 4).encode(), "application/json"),
         "Message 'catalog' is invalid: catalog revision moved backwards."},
        {"invalid", typed(catalogOf({untitled}, 9).encode(), "application/json"),
         "Message 'untitled' is invalid: title or subtitle is missing or too long."},
    };
    for (const auto& c : cases) {
        writeMessageFile(messagesFolder() + "/Catalog.json", cached);
        // Without a fetch date the download is due as soon as the manager is prepared.
        defaults->removeObjectForKey(MessagesManager::fetchDateKey);
        server.answer(catalogServerPath, c.answer);
        LogCapture log;
        // A new manager for each case, since one manager logs a repeated failure just once: the
        // first two cases share their error text, and the second would leave no line.
        auto manager = make();
        manager->prepare();
        ASSERT_TRUE(pump([&] { return manager->lastErrorMessage().has_value(); })) << c.name;
        EXPECT_EQ(*manager->lastErrorMessage(), c.error) << c.name;
        EXPECT_TRUE(log.contains("Unable to refresh Messages catalog: " + c.error)) << c.name;
        EXPECT_EQ(readMessageFile(messagesFolder() + "/Catalog.json"), cached) << c.name;
        EXPECT_EQ(manager->catalog().catalogRevision, 5) << c.name;
        // The fetch date is stored for accepted downloads only. Setting it here would put off the
        // next try by the full interval instead of the shorter retry delay checked below.
        EXPECT_FALSE(defaults->dateForKey(MessagesManager::fetchDateKey)) << c.name;
        EXPECT_NEAR(*manager->scheduledRefreshDelay(), MessagesManager::retryDelay, 1) << c.name;
    }
    // The same revision is taken.
    server.answer(catalogServerPath, typed(catalogOf({}, 5).encode() + " ", "application/json"));
    auto manager = make();
    manager->prepare();
    // Waits for the fetch date and not for the revision, which was 5 before the download too and
    // would end the wait at once.
    ASSERT_TRUE(pump([&] { return defaults->dateForKey(MessagesManager::fetchDateKey).has_value(); }));
    EXPECT_EQ(manager->lastErrorMessage(), std::nullopt);
}

TEST_F(MessagesSyncTest, ARepeatedFailureIsLoggedOnceInAUsersWordsUntilARefreshWorks) {
    ship(catalogOf({}, 1));
    LogCapture log;
    // Counts the log lines that contain the given text.
    const auto said = [&](const QString& line) { return log.lines().filter(line).size(); };
    {
        site.port = 1;  // nothing listens there: the connection is refused
        auto manager = make();
        manager->prepare();
        ASSERT_TRUE(pump([&] { return manager->lastErrorMessage().has_value(); }));
        // Passes the retry's due time by one second. The error message is still set from the first
        // failure and cannot show that the second attempt ended, so the wait below looks for a
        // newly scheduled delay instead.
        queue->advance(MessagesManager::retryDelay + 1);
        // The hourly retry fails alike and schedules the next one.
        ASSERT_TRUE(pump([&] { return manager->scheduledRefreshDelay().value_or(0) > MessagesManager::retryDelay - 60; }));
        EXPECT_EQ(said("Unable to refresh Messages catalog: the server cannot be reached"), 1)
            << log.lines().join("\n").toStdString();
        EXPECT_FALSE(log.contains("Connection refused")) << "not the transport's own words";
    }
    site.port = server.port();
    server.answer(catalogServerPath, typed("missing", "text/plain", 404));
    auto manager = make();
    const QString refused = "Unable to refresh Messages catalog: " + HttpsClient::badServerResponseDescription;
    for (int attempt = 0; attempt < 2; ++attempt) {
        manager->refreshCatalogIfDue(true);
        // The request count tells the attempts apart, since the error message stays set between
        // them. The attempts before this went to another port, so the server starts counting from
        // zero.
        ASSERT_TRUE(pump([&] { return server.requests.size() == attempt + 1 && manager->lastErrorMessage(); }));
        // The server has the request before the manager has the reply, so the loop runs a little
        // longer.
        runEventLoopFor(50);
    }
    EXPECT_EQ(said(refused), 1);
    server.answer(catalogServerPath, typed(catalogOf({}, 2).encode(), "application/json"));
    manager->refreshCatalogIfDue(true);
    ASSERT_TRUE(pump([&] { return manager->catalog().catalogRevision == 2; }));
    // The successful refresh stored a fetch date; removing it makes the next download due again.
    defaults->removeObjectForKey(MessagesManager::fetchDateKey);
    server.answer(catalogServerPath, typed("missing", "text/plain", 404));
    manager->refreshCatalogIfDue(true);
    // Needs the successful refresh to have cleared the earlier message, or the wait would end
    // before the new answer arrived.
    ASSERT_TRUE(pump([&] { return manager->lastErrorMessage().has_value(); }));
    // One line from the two attempts in the loop and one from the failure after the success.
    EXPECT_EQ(said(refused), 2) << "a failure after a success is news again";
}

TEST_F(MessagesSyncTest, ANewDownloadReplacesTheRunningOne) {
    server.answer(catalogServerPath, typed(catalogOf({}, 2).encode(), "application/json"));
    ship(catalogOf({}, 1));
    auto manager = make();
    manager->prepare();
    const int before = changes;
    // Preparation has already started a download, and the event loop has not run since, so this
    // second request meets the first one still open.
    manager->refreshCatalogIfDue(false);
    ASSERT_TRUE(pump([&] { return manager->catalog().catalogRevision == 2; }));
    // The condition is never true, so the loop runs for the whole 300 ms and a late result of the
    // first download would still be counted.
    runEventLoopUntil([&] { queue->runPending(); return false; }, 300);
    // Only the download that was not replaced applied its catalog.
    EXPECT_EQ(changes, before + 1);
}

TEST_F(MessagesSyncTest, TestingModeUsesTheLocalServerEveryTime) {
    server.answer(catalogServerPath, typed(catalogOf({}, 2).encode(), "application/json"));
    defaults->setBool(true, MessagesManager::testingModeKey);
    ship(catalogOf({}, 1));
    // In normal mode this date would keep the manager from downloading; testing mode must ignore
    // it.
    defaults->setDate(clock->now(), MessagesManager::fetchDateKey);
    site.port = 1;  // nothing answers at the maker's address
    auto manager = make();
    manager->prepare();
    ASSERT_TRUE(pump([&] { return manager->catalog().catalogRevision == 2; }));
    // Exactly one request arrived at the loopback server although the maker's port leads nowhere,
    // so the manager went to the local server's address.
    EXPECT_EQ(server.requests, QStringList{catalogServerPath});
}

TEST(MessageTestingClockTest, ScalesAndRebases) {
    const Date t = at("2026-03-10T10:00:00Z");
    // The scale is the number of real seconds that make one message day. It must lie above 0 and
    // below 86,400: 86,399.9 is accepted, while 86,400, the length of a real day, is not.
    const struct {
        double scale;
        bool accepted;
    } cases[] = {{0, false},    {-1, false}, {86'400, false}, {std::numeric_limits<double>::infinity(), false},
                 {std::nan(""), false}, {86'399.9, true}, {60, true}};
    for (const auto& c : cases) {
        MessageTestingClock clock = MessageTestingClock::off(t);
        EXPECT_EQ(clock.setTimeScale(c.scale, std::nullopt, t), c.accepted) << c.scale;
        if (!c.accepted) {
            // A refused scale must leave the clock exactly as it was.
            EXPECT_EQ(clock, MessageTestingClock::off(t)) << c.scale;
        }
    }
    MessageTestingClock clock = MessageTestingClock::off(t);
    ASSERT_TRUE(clock.setTimeScale(60, std::nullopt, t));
    // At 60 seconds per day, 30 real seconds are half a message day, or 43,200 seconds.
    EXPECT_EQ(clock.messageDate(t.addingTimeInterval(30)), t.addingTimeInterval(43'200));
    const Date before = clock.messageDate(t.addingTimeInterval(60));
    // Changes the speed after 60 real seconds, when one message day has passed. The clock has to
    // start anew from the message time reached so far; applying the new scale to the whole span
    // since t would give 1,440 seconds instead of 86,400 and make time jump back.
    ASSERT_TRUE(clock.setTimeScale(3600, std::nullopt, t.addingTimeInterval(60)));
    EXPECT_EQ(clock.messageDate(t.addingTimeInterval(60)), before);
    // 3,660 less 60 leaves 3,600 real seconds at the new scale, which is one more message day.
    EXPECT_EQ(clock.messageDate(t.addingTimeInterval(3660)), before.addingTimeInterval(86'400));
}

TEST_F(MessagesSyncTest, TestingClockIsStoredAndRestoredInTestingModeOnly) {
    defaults->setBool(true, MessagesManager::testingModeKey);
    auto manager = prepared(catalogOf({}));
    // Testing mode alone does not simulate a date; a time scale has to be set first.
    EXPECT_EQ(manager->simulatedMessageDate(), std::nullopt);
    ASSERT_TRUE(manager->handleTestingURL(QUrl("lumivex://messages/time-scale?secondsPerDay=60")));
    clock->advance(30);
    const Date simulated = manager->messageTime();
    // Message time is 43,200 seconds past the start and real time 30 seconds, so the two differ by
    // 43,200 - 30.
    EXPECT_EQ(simulated, clock->now().addingTimeInterval(43'200 - 30));
    manager->applicationWillTerminate();
    // An hour passes with no manager at work. At this scale it would be 60 message days, but the
    // relaunched manager has to go on from the time stored at the quit.
    clock->advance(3600);

    auto relaunched = make();
    relaunched->prepare();
    EXPECT_EQ(relaunched->messageTime(), simulated);
    EXPECT_EQ(relaunched->simulatedMessageDate(), simulated);

    defaults->removeObjectForKey(MessagesManager::testingModeKey);
    auto production = make();
    production->prepare();
    EXPECT_EQ(production->messageTime(), clock->now());
    // Preparing outside testing mode also removes the stored scale, so turning the mode on later
    // does not bring the old speed back.
    EXPECT_FALSE(defaults->objectForKey(MessagesManager::timeScaleKey).isValid());
}

TEST_F(MessagesSyncTest, TestingCommands) {
    MessagePublication draft = publication("draft");
    draft.state = MessageState::draft;
    MessagePublication longBreaks = publication("long");
    // A break must last at least 301 seconds for this message, which the duration of 400 in the
    // deliver-all case satisfies.
    longBreaks.presentation = MessagePresentationPolicy{.minimumBreakDuration = 301.0};
    // The order matters to the cases below: "a" is the first message that is neither delivered at
    // preparation nor a draft, and "long" is the last.
    const MessageCatalog catalog = catalogOf({withDelivery(publication("now"), MessageInitialDelivery::Behavior::immediate),
                                              publication("a"), publication("b"), draft, longBreaks});
    // "before" runs on the prepared manager ahead of the URL and "check" after it. An empty
    // logLine means that no line about the URL may appear.
    struct Case {
        const char* url;
        bool result;
        const char* logLine;  // "Handled" or "Unknown" or nothing
        std::function<void(MessagesManager&)> before = {};
        std::function<void(MessagesManager&)> check = {};
    };
    // A false result has two forms: an unknown path is logged as such, while a known command that
    // cannot be carried out leaves no line. The time scale is refused here because testing mode is
    // off. A bare "scenario" is refused, but "scenario?" with its empty query is accepted and
    // clears the cohort. An unreadable duration does not stop "next".
    const Case cases[] = {
        {"lumivex://messages/deliver", false, "Unknown"},
        {"lumivex://messages", false, "Unknown"},
        {"lumivex://messages/deliver/a/b", false, "Unknown"},
        {"lumivex://messages/deliver/draft", true, "Handled", {},
         [](MessagesManager& m) {
             // The command delivers even a draft, a state that deliver-all leaves out.
             EXPECT_TRUE(m.store().records.contains("draft"));
             EXPECT_EQ(m.selectedMessageID(), "draft");
         }},
        {"lumivex://messages/deliver/now", true, "Handled", [](MessagesManager& m) { m.markMessageRead("now"); },
         [](MessagesManager& m) { EXPECT_TRUE(m.store().records["now"].isUnread()); }},
        {"lumivex://messages/deliver/nothing", false, ""},
        {"lumivex://messages/scenario", false, ""},
        {"lumivex://messages/scenario?", true, "Handled",
         [this](MessagesManager&) { defaults->setObject(QStringLiteral("new"), MessagesManager::debugCohortKey); },
         [this](MessagesManager&) { EXPECT_FALSE(defaults->objectForKey(MessagesManager::debugCohortKey).isValid()); }},
        {"lumivex://messages/scenario?cohort=new&cohort=existing&edition=setapp", true, "Handled", {},
         [this](MessagesManager& m) {
             // When a parameter is given twice, the last value counts.
             EXPECT_EQ(defaults->stringForKey(MessagesManager::debugCohortKey), "existing");
             // The edition from the URL takes the place of the "direct" that make() passes in.
             EXPECT_EQ(m.selectionContext(0, false).edition, "setapp");
         }},
        {"lumivex://messages/scenario?edition=iPad", false, ""},
        {"lumivex://messages/time-scale?secondsPerDay=60", false, ""},
        {"lumivex://messages/next?duration=abc", true, "Handled", {},
         [](MessagesManager& m) { EXPECT_EQ(m.selectedMessageID(), "a"); }},
        {"lumivex://messages/next", false, "",
         [this](MessagesManager&) { defaults->setBool(false, MessagesManager::receiveKey); }},
        {"lumivex://messages/deliver-all?duration=400", true, "Handled", {},
         [](MessagesManager& m) {
             EXPECT_EQ(m.store().records.keys(), (QStringList{"a", "b", "long", "now"}));
             EXPECT_EQ(m.selectedMessageID(), "long");
         }},
        {"lumivex://messages/queue?id=", true, "Handled",
         [this](MessagesManager&) { defaults->setBool(false, MessagesManager::receiveKey); },
         [](MessagesManager& m) { EXPECT_EQ(m.queuedDebugMessageID(), "a"); }},
        {"lumivex://messages/reset-state", true, "Handled",
         [](MessagesManager& m) { m.handleTestingURL(QUrl("lumivex://messages/queue?id=b")); },
         [](MessagesManager& m) {
             EXPECT_EQ(m.queuedDebugMessageID(), std::nullopt);
             // The store goes back to what a first preparation delivers, the one immediate
             // message.
             EXPECT_EQ(m.store().records.keys(), QStringList{"now"});
         }},
        {"lumivex://messages/testing-mode", true, "Handled", {},
         [this](MessagesManager&) {
             EXPECT_TRUE(defaults->boolForKey(MessagesManager::testingModeKey));
             // The command also starts a download at once, although prepared() has just set the
             // fetch date to the present.
             EXPECT_TRUE(pump([this] { return !server.requests.isEmpty(); }));
         }},
    };
    for (const Case& c : cases) {
        QDir(messagesFolder()).removeRecursively();
        // The defaults are shared by all rounds, so the settings that a command or a case changes
        // are removed before the next manager is made.
        for (const QString& key : {MessagesManager::receiveKey, MessagesManager::debugCohortKey,
                                   MessagesManager::debugEditionKey, MessagesManager::testingModeKey})
            defaults->removeObjectForKey(key);
        auto manager = prepared(catalog);
        if (c.before) c.before(*manager);
        // Created after "before" has run, because the reset case handles a URL of its own there
        // and its log line must not be counted.
        LogCapture log;
        EXPECT_EQ(manager->handleTestingURL(QUrl(c.url)), c.result) << c.url;
        const QString expected = QString(c.logLine).isEmpty() ? QString() : QString("%1 Messages testing URL: %2").arg(c.logLine, QUrl(c.url).toString());
        if (expected.isEmpty())
            EXPECT_FALSE(log.contains("Messages testing URL")) << c.url;
        else
            EXPECT_TRUE(log.lines().contains(expected)) << c.url << " " << log.lines().join(" | ").toStdString();
        if (c.check) c.check(*manager);
    }
}
