/*
 * Checks what the message manager does with local data: choosing between shipped and cached
 * catalogs, keeping the store of delivered messages through damage and failed saves, ordering the
 * list and recording what the user does. Tests place catalogs or stores on disk, prepare a
 * manager, act on it and compare its state with the saved file, the analytics and the change
 * counter. Some prepare a second manager over the same folder to see what a later launch makes of
 * the files. Where a test loops over cases, it removes the old store between rounds, so that one
 * case does not feed the next.
 */
#include "messages/tests/MessagesFixture.h"

#include "platform/testing/LogCapture.h"

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

MessagePublication immediate(const QString& id) { return withDelivery(publication(id), MessageInitialDelivery::Behavior::immediate); }

}  // namespace

using MessagesManagerTest = MessagesFixture;

// The dripped message comes first in the catalog and still stays out of the store, so it is the
// delivery behavior, not the position, that decides here.
TEST_F(MessagesManagerTest, FirstPreparationDeliversTheShippedImmediateMessages) {
    auto manager = prepared(catalogOf({publication("drip"), immediate("now")}));
    EXPECT_TRUE(QFileInfo(messagesFolder() + "/Icons").isDir());
    EXPECT_TRUE(manager->isPrepared());
    EXPECT_EQ(manager->lastErrorMessage(), std::nullopt);
    // Decodes the file rather than asking the manager, which proves that the delivery was also
    // saved.
    const auto store = DeliveredMessageStore::decode(readMessageFile(messagesFolder() + "/Delivered.json"));
    EXPECT_EQ(store.records.keys(), QStringList{"now"});
    EXPECT_EQ(store.records["now"].deliveryDate, clock->now());
    EXPECT_EQ(manager->unreadCount(), 1);
    EXPECT_EQ(analytics->kinds(), QStringList{"delivered@now"});
    EXPECT_EQ(changes, 1);

    // A second preparation changes and posts nothing.
    manager->prepare();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(analytics->events.size(), 1u);
}

TEST_F(MessagesManagerTest, CachedCatalogWinsUnlessItIsUnusable) {
    // The shipped catalog has revision 5 and the valid cached one revision 1, yet the cached one
    // is expected to win: the choice rests on whether the cache is usable, not on which revision
    // is higher.
    ship(catalogOf({immediate("shipped")}, 5));
    defaults->setDate(clock->now(), MessagesManager::fetchDateKey);
    MessageCatalog other = catalogOf({immediate("other")}, 5);
    other.schemaVersion = 2;
    MessagePublication untitled = immediate("untitled");
    // One publication without a title is enough to make the whole cached catalog unusable.
    untitled.title.reset();
    const struct {
        const char* name;
        QByteArray cached;
        QString expected;
    } cases[] = {
        {"valid, lower revision", catalogOf({immediate("cached")}, 1).encode(), "cached"},
        {"not JSON", "{nope", "shipped"},
        {"other schema", other.encode(), "shipped"},
        {"invalid", catalogOf({untitled}).encode(), "shipped"},
    };
    for (const auto& c : cases) {
        writeMessageFile(messagesFolder() + "/Catalog.json", c.cached);
        // A store left from the round before would already hold a delivered message, and the keys
        // checked below would no longer tell which catalog was chosen.
        QFile::remove(messagesFolder() + "/Delivered.json");
        auto manager = make();
        manager->prepare();
        // Falling back to the shipped catalog is silent: even a damaged cache leaves no error
        // message.
        EXPECT_EQ(manager->lastErrorMessage(), std::nullopt) << c.name;
        EXPECT_EQ(manager->store().records.keys(), QStringList{c.expected}) << c.name;
    }
}

TEST_F(MessagesManagerTest, UnreadableStoreIsKeptAsideBeforeAnythingIsWritten) {
    LogCapture log;
    MessagePublication future = publication("kept");
    DeliveredMessageStore old;
    old.records.insert("kept", DeliveredMessage::delivered(future, at("2026-01-01T00:00:00Z")));
    // A value this build does not know, as after a downgrade.
    const QByteArray unreadable = old.encode().replace("\"tip\"", "\"news\"");
    // Has to be in place before prepared(), so that the manager's first read of the store meets
    // the unknown category.
    writeMessageFile(messagesFolder() + "/Delivered.json", unreadable);
    auto manager = prepared(catalogOf({immediate("now")}));

    ASSERT_TRUE(manager->lastErrorMessage());
    EXPECT_TRUE(log.contains("Unable to prepare Messages: " + *manager->lastErrorMessage()));
    // Preparation still counts as finished, but with an empty store and an empty catalog. The
    // shipped message "now" is therefore not delivered, although it is immediate.
    EXPECT_TRUE(manager->isPrepared());
    EXPECT_TRUE(manager->store().records.isEmpty());
    EXPECT_TRUE(manager->catalog().messages.isEmpty());
    // The end of the file name varies, hence the pattern. The count is asserted, not just
    // expected, because first() needs a list that is not empty.
    const QStringList aside = QDir(messagesFolder()).entryList({"Delivered-unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readMessageFile(messagesFolder() + "/" + aside.first()), unreadable);

    // The next change saves a fresh store; the user's history stays in the file kept aside.
    manager->markAllRead();
    EXPECT_TRUE(QFile::exists(messagesFolder() + "/Delivered.json"));
    // The bytes are compared a second time because the save has happened in between and must not
    // have touched the file kept aside.
    EXPECT_EQ(readMessageFile(messagesFolder() + "/" + aside.first()), unreadable);
}

// The data folder removed while the program runs: the next change and the quit, with or without a
// change, write every delivered record again.
TEST_F(MessagesManagerTest, AStoreWhoseFolderWentIsWrittenWholeAgain) {
    const QString path = messagesFolder() + "/Delivered.json";
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "a change, then quit" : "quit");
        // Each round starts without a store, so "a" is unread again and both messages are
        // delivered anew.
        QDir(messagesFolder()).removeRecursively();
        auto manager = prepared(catalogOf({immediate("a"), immediate("b")}));
        ASSERT_TRUE(QDir(messagesFolder()).removeRecursively());
        if (change) {
            manager->markMessageRead("a");
            EXPECT_EQ(manager->lastErrorMessage(), std::nullopt);
            ASSERT_TRUE(QFile::exists(path)) << "the change itself writes the store";
            // Takes away what the change wrote but leaves the folder. The change is already saved
            // by now, so the quit has to write the store because the file is missing, not because
            // something is unsaved.
            ASSERT_TRUE(QFile::remove(path));
        }
        manager->applicationWillTerminate();
        ASSERT_TRUE(QFile::exists(path));
        const auto store = DeliveredMessageStore::decode(readMessageFile(path));
        // Only "a" was touched, and in the first round nothing was, yet both records must be
        // there: a save writes the whole store and not just the changed record.
        EXPECT_EQ(store.records.keys(), (QStringList{"a", "b"}));
        // The read date is expected exactly in the round that marked "a" as read, so the rewritten
        // file carries the current state and not that of the delivery.
        EXPECT_EQ(store.records["a"].readDate.has_value(), change);
    }
}

TEST_F(MessagesManagerTest, FailedSaveIsLoggedAndTriedAgainByTheNextChange) {
    auto manager = prepared(catalogOf({immediate("a"), immediate("b")}));
    LogCapture log;
    // A folder where the file belongs: the rename into place fails.
    const QString path = messagesFolder() + "/Delivered.json";
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/blocker"));
    manager->markMessageRead("a");
    ASSERT_TRUE(manager->lastErrorMessage());
    EXPECT_TRUE(log.contains("Unable to save Messages: "));
    const QString failure = *manager->lastErrorMessage();

    ASSERT_TRUE(QDir(path).removeRecursively());
    manager->markMessageRead("b");
    const auto store = DeliveredMessageStore::decode(readMessageFile(path));
    // "a" was marked while the save failed. Its read date reaches the file with the save for "b",
    // so a failed save must not undo the change in memory.
    EXPECT_TRUE(store.records["a"].readDate);
    EXPECT_TRUE(store.records["b"].readDate);
    // The save that works does not clear the message; the text of the earlier failure stays.
    EXPECT_EQ(manager->lastErrorMessage(), failure);
}

TEST_F(MessagesManagerTest, ApplyingCatalogsRemovesRevisesAndDeliversThreeAtATime) {
    auto manager = prepared(catalogOf({immediate("i1"), immediate("i2"), immediate("i3"), immediate("i4"), immediate("i5")}));
    // One pass delivers at most three messages, in catalog order, so "i4" and "i5" wait although
    // they are immediate too.
    EXPECT_EQ(manager->store().records.keys(), (QStringList{"i1", "i2", "i3"}));
    EXPECT_EQ(analytics->kinds(), (QStringList{"delivered@i1", "delivered@i2", "delivered@i3"}));
    // Marked as read so that the later check can tell whether a revised text keeps the reader's
    // state.
    manager->markMessageRead("i1");

    // Revised, removed and untouched copies; the next pass delivers the two held back.
    MessagePublication revised = immediate("i1");
    // The higher revision is what lets the new title replace the delivered copy. "i2" below has a
    // new title too but stays at revision 1, so its stored title must remain "Title of i2".
    revised.revision = 2;
    revised.title = "Revised";
    MessagePublication same = immediate("i2");
    same.title = "Not revised";
    // A removed publication carries just its id, state and removal date, with no title, and the
    // catalog holding it is still accepted.
    MessagePublication gone;
    gone.id = "i3";
    gone.state = MessageState::removed;
    gone.removedAt = clock->now();
    MessageCatalog next = catalogOf({revised, same, gone, immediate("i4"), immediate("i5")}, 2);
    // The cached catalog is preferred to the shipped one, so writing it here is how the second
    // manager gets the new version without a download.
    writeMessageFile(messagesFolder() + "/Catalog.json", next.encode());
    auto later = make();
    later->prepare();
    EXPECT_EQ(later->store().records.keys(), (QStringList{"i1", "i2", "i4", "i5"}));
    EXPECT_EQ(later->store().records["i1"].publication.title, "Revised");
    EXPECT_TRUE(later->store().records["i1"].readDate);
    EXPECT_EQ(later->store().records["i2"].publication.title, "Title of i2");
    // Four records remain and "i1" is still read after its revision, which leaves "i2", "i4" and
    // "i5" unread.
    EXPECT_EQ(later->unreadCount(), 3);
}

TEST_F(MessagesManagerTest, ReceivingOffAndTestingModeLimitDeliveryAndReports) {
    defaults->setBool(false, MessagesManager::receiveKey);
    auto off = prepared(catalogOf({immediate("a")}));
    EXPECT_TRUE(off->store().records.isEmpty());

    // With the key gone, receiving is on again, since that is the default.
    defaults->removeObjectForKey(MessagesManager::receiveKey);
    defaults->setObject(QStringLiteral("NO"), MessagesManager::showDuringBreaksKey);  // a text counts as on
    defaults->setBool(true, MessagesManager::testingModeKey);
    // The second manager must start without a store, as on a first launch, for the immediate
    // message to be delivered.
    QFile::remove(messagesFolder() + "/Delivered.json");
    auto testing = prepared(catalogOf({immediate("a")}));
    EXPECT_TRUE(testing->showsBreakMessages());
    EXPECT_EQ(testing->store().records.keys(), QStringList{"a"});
    testing->markMessageRead("a");
    // The recorder is shared by both managers, so this covers the one with receiving off as well
    // as the delivery and the reading in testing mode.
    EXPECT_TRUE(analytics->events.empty());
}

TEST_F(MessagesManagerTest, ListOrderPutsLatestActivityFirst) {
    auto manager = prepared(catalogOf({immediate("first"), immediate("second")}));
    // Equal dates: later in the catalog first; a message no longer in the catalog before both.
    DeliveredMessage orphan = DeliveredMessage::delivered(publication("orphan"), clock->now());
    EXPECT_EQ(manager->deliveredMessages().size(), 2);
    EXPECT_EQ(manager->deliveredMessages()[0].publication.id, "second");
    EXPECT_TRUE(manager->isListedBefore(orphan, manager->deliveredMessages()[0]));
    // Delivered in January, long before the orphan, but presented one second after it was
    // delivered. The latest activity counts, so this message goes first.
    DeliveredMessage shown = DeliveredMessage::delivered(publication("first"), at("2026-01-01T00:00:00Z"));
    shown.presentationDates << clock->now().addingTimeInterval(1);
    EXPECT_TRUE(manager->isListedBefore(shown, orphan));
}

TEST_F(MessagesManagerTest, InteractionsWriteReportSaveAndNotify) {
    MessagePublication survey = publication("survey");
    MessageAction yes{"yes", MessageAction::Kind::surveyResponse, "Yes", {}, {}, "yes", {}};
    MessageAction no{"no", MessageAction::Kind::surveyResponse, "No", {}, {}, "no", {}};
    survey.actionGroup = MessageActionGroup{MessageActionGroup::Kind::singleChoice, {}, {}, {}, {}, {yes, no}, {}};
    MessagePublication single = publication("single");
    single.actionGroup = MessageActionGroup{MessageActionGroup::Kind::single, {}, {}, {}, {}, {yes}, {}};
    MessagePublication returning = publication("returning");
    // The policy's behavior name is expected back twice: as the payload of the dismissal event and
    // as the record's outcome.
    returning.dismissal = MessageDismissalPolicy{MessageDismissalPolicy::Behavior::scheduledReturn, 60.0};

    // One interaction with its expected effects. "events" lists the analytics in order, "saves"
    // says whether both the stored file and the change counter must move, and "check" gets the
    // record that the loop picks by the case's name.
    struct Case {
        const char* name;
        std::function<void(MessagesManager&)> act;
        QStringList events;
        bool saves;
        std::function<void(const DeliveredMessage&)> check;
    };
    const Case cases[] = {
        {"click", [](MessagesManager& m) { m.prepareDetail("single"); m.prepareDetail("single"); },
         {"clicked@single", "clicked@single"}, true, [](const DeliveredMessage& r) { EXPECT_TRUE(r.clickedDate); }},
        {"activate", [](MessagesManager& m) { m.activatePreparedDetail("single"); }, {"opened@single"}, true,
         [](const DeliveredMessage& r) { EXPECT_TRUE(r.activatedDate); }},
        {"dismiss without policy", [](MessagesManager& m) { m.dismissMessage("single"); }, {"dismissed@single"}, true,
         [](const DeliveredMessage& r) {
             EXPECT_TRUE(r.dismissedDate);
             // Without a dismissal policy the date is kept but no outcome, and the event has no
             // payload.
             EXPECT_EQ(r.dismissalOutcome, std::nullopt);
         }},
        {"dismiss with return", [](MessagesManager& m) { m.dismissMessage("returning"); },
         {"dismissed:scheduledReturn@returning"}, true,
         [](const DeliveredMessage& r) { EXPECT_EQ(r.dismissalOutcome, "scheduledReturn"); }},
        {"read twice", [](MessagesManager& m) { m.markMessageRead("single"); m.markMessageRead("single"); }, {"read@single"}, true,
         [](const DeliveredMessage& r) { EXPECT_TRUE(r.readDate); }},
        {"select", [](MessagesManager& m) { m.selectMessage("single"); }, {"opened@single"}, false,
         [](const DeliveredMessage& r) { EXPECT_TRUE(r.isUnread()); }},
        {"unknown id", [](MessagesManager& m) { m.prepareDetail("nope"); m.markMessageRead("nope"); }, {}, false,
         [](const DeliveredMessage&) {}},
        {"action on unread", [yes](MessagesManager& m) { m.recordActionChoice(yes, "single"); },
         {"read@single", "action:yes@single"}, true,
         [](const DeliveredMessage& r) {
             // Choosing an action on an unread message marks it read first, which is why "read"
             // precedes "action" in the expected events.
             EXPECT_EQ(r.selectedActionIDs, QStringList{"yes"});
             // The same "yes" action does set a response in the survey case below. Here the group
             // is a plain single one, so the choice is recorded as an action only.
             EXPECT_EQ(r.surveyResponse, std::nullopt);
         }},
        {"survey answers", [yes, no](MessagesManager& m) {
             // The repeated "yes" adds nothing. The following "no" becomes the response, while the
             // selected ids keep both answers in the order they were given.
             m.recordActionChoice(yes, "survey");
             m.recordActionChoice(yes, "survey");
             m.recordActionChoice(no, "survey");
         },
         {"read@survey"}, true,
         [](const DeliveredMessage& r) {
             EXPECT_EQ(r.surveyResponse, "no");
             EXPECT_EQ(r.selectedActionIDs, (QStringList{"yes", "no"}));
         }},
        {"mark all read", [](MessagesManager& m) { m.markAllRead(); m.markAllRead(); },
         {"read@returning", "read@single", "read@survey"}, true, [](const DeliveredMessage& r) { EXPECT_TRUE(r.readDate); }},
    };
    for (const Case& c : cases) {
        QFile::remove(messagesFolder() + "/Delivered.json");
        auto manager = prepared(catalogOf({survey, single, returning}));
        // All three messages are dripped, so preparation leaves them out and the testing command
        // has to deliver them.
        for (const char* id : {"survey", "single", "returning"}) manager->handleTestingURL(QUrl(QStringLiteral("lumivex://messages/deliver/") + id));
        // Preparing and delivering may leave reports of their own; from here on the recorder holds
        // just what the case does.
        analytics->events.clear();
        analytics->surveys.clear();
        const QByteArray before = readMessageFile(messagesFolder() + "/Delivered.json");
        const int changesBefore = changes;
        // Hides every message from the search, so the actions must find their records regardless
        // of it. The counter is read before this line, and the cases that save nothing show that a
        // new query posts no change.
        manager->setSearchQuery("zzz");
        c.act(*manager);
        // Two clicks are reported twice, while a second reading is not reported again. Marking all
        // as read reports in the order of the ids, "returning", "single", "survey", and not in
        // catalog order.
        EXPECT_EQ(analytics->kinds(), c.events) << c.name;
        // Compares contents, and virtual time stands still, so a save that wrote identical bytes
        // would count as no save.
        EXPECT_EQ(readMessageFile(messagesFolder() + "/Delivered.json") != before, c.saves) << c.name;
        EXPECT_EQ(changes > changesBefore, c.saves) << c.name;
        // The name decides the record: "survey answers" gives "survey", "dismiss with return"
        // gives "returning", and other names give "single". A new case has to be named with this
        // in mind.
        const QString id = QString(c.name).startsWith("survey") ? "survey" : QString(c.name).contains("return") ? "returning" : "single";
        c.check(manager->store().records[id]);
    }
}

TEST_F(MessagesManagerTest, ClickClearsANonMatchingSearchAndAsksForTheDetail) {
    auto manager = prepared(catalogOf({immediate("m1")}));
    // Differs from "Title of m1" in case and accent and still matches it, so the first click keeps
    // the query.
    manager->setSearchQuery(QString::fromUtf8("TITLÉ"));
    manager->prepareDetail("m1");
    EXPECT_EQ(manager->searchQuery(), QString::fromUtf8("TITLÉ"));
    manager->setSearchQuery("elsewhere");
    manager->prepareDetail("m1");
    EXPECT_EQ(manager->searchQuery(), "");
    EXPECT_EQ(manager->selectedMessageID(), "m1");
    // The detail is asked for on both clicks, whether or not the search had to be cleared.
    EXPECT_EQ(shownDetails, (QStringList{"m1", "m1"}));
}

TEST_F(MessagesManagerTest, SurveyAnswersAreQueuedOncePerChangeEvenInTestingMode) {
    MessagePublication survey = publication("survey");
    MessageAction yes{"yes", MessageAction::Kind::surveyResponse, "Yes", {}, {}, "yes", {}};
    MessageAction no{"no", MessageAction::Kind::surveyResponse, "No", {}, {}, "no", {}};
    // A confirmation group counts as a survey too, like the single choice group in the
    // interactions test.
    survey.actionGroup = MessageActionGroup{MessageActionGroup::Kind::confirmation, {}, {}, {}, {}, {yes, no}, {}};
    defaults->setBool(true, MessagesManager::testingModeKey);
    auto manager = prepared(catalogOf({survey}));
    manager->handleTestingURL(QUrl("lumivex://messages/deliver/survey"));
    manager->recordActionChoice(yes, "survey");
    manager->recordActionChoice(yes, "survey");
    manager->recordActionChoice(no, "survey");
    // Three choices give two entries: the repeated "yes" changes nothing and is not queued again.
    // Each entry carries the message's revision, which is 1 here.
    EXPECT_EQ(analytics->surveys, (std::vector<RecordingMessageAnalytics::Survey>{{"survey", 1, "yes", "yes"}, {"survey", 1, "no", "no"}}));
    EXPECT_TRUE(analytics->events.empty());
}
