/*
 * Checks which message a break shows and when none may be shown. Selection is tested in layers:
 * eligibility looks at the message and the context, ordering ranks the candidates, and the
 * presentation gate weighs stored records against daily, lifetime and spacing limits. Table tests
 * call these layers directly with a context of their own, while the sequence tests ask a manager
 * for teasers break after break and watch its store and analytics. Time comes from the context or
 * the fixture's clock, so the results do not depend on when the tests run.
 */
#include "messages/tests/MessagesFixture.h"

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// A stored record of `p`: delivered at `delivered`, shown at each of `shown`.
DeliveredMessage storedRecord(const MessagePublication& p, Date delivered, QList<Date> shown = {},
                              const std::function<void(DeliveredMessage&)>& change = {}) {
    // Begins with a regular delivery and then replaces its presentation dates. The optional change
    // runs last, so it sees and may override the finished record.
    DeliveredMessage record = DeliveredMessage::delivered(p, delivered);
    record.presentationDates = std::move(shown);
    // A default-constructed std::function tests false; calling it without this check would throw.
    if (change) change(record);
    return record;
}

// Describes a user whom ordinary conditions do not exclude: installed years ago and taking a
// five-minute break. The version is 3.10 because comparing it as text would put it before 3.9, and
// the edition has mixed case so that a case-sensitive comparison can be seen. Fields not set here
// keep their defaults.
MessageSelectionContext contextAt(Date now, double breakDuration = 300) {
    MessageSelectionContext context;
    context.now = now;
    context.installationDate = at("2020-01-01T00:00:00Z");
    context.appVersion = "3.10";
    context.edition = "iPad";
    context.breakDuration = breakDuration;
    return context;
}

// Lifts the daily limits and removes the spacing, so that breaks a minute apart can show messages
// in succession and the order alone decides. The lifetime limit is left as it was, which is why
// messages still run out after a few showings.
MessageCatalog lenient(QList<MessagePublication> messages) {
    MessageCatalog catalog = catalogOf(std::move(messages));
    catalog.presentationDefaults.maximumTotalPresentationsPerDay = 10;
    catalog.presentationDefaults.maximumPresentationsPerMessagePerDay = 10;
    catalog.presentationDefaults.maximumNewMessagesPerDay = 10;
    catalog.presentationDefaults.repeatInterval = 0;
    catalog.presentationDefaults.nextMessageInterval = 0;
    return catalog;
}

}  // namespace

// Adds two ways to drive a manager to the common fixture: one fixes the past it starts from, the
// other plays breaks and notes what they show.
class MessageSelectionTest : public MessagesFixture {
protected:
    // A manager over the catalog with these records already stored.
    std::shared_ptr<MessagesManager> withRecords(const MessageCatalog& catalog, const QList<DeliveredMessage>& records) {
        DeliveredMessageStore store;
        // Records are keyed by the publication's id, so a second record for the same message would
        // replace the first.
        for (const DeliveredMessage& record : records) store.records.insert(record.publication.id, record);
        // Has to be written before prepared() makes the manager, which is to start out with these
        // records.
        writeMessageFile(messagesFolder() + "/Delivered.json", store.encode());
        return prepared(catalog);
    }
    // The ids the next breaks show, one teaser per break, each break a minute after the last.
    QStringList breaks(MessagesManager& manager, int count) {
        QStringList shown;
        for (int i = 0; i < count; ++i) {
            // Moves the clock before asking, so the first break too comes a minute after whatever
            // happened before the call. The teaser requests are real ones and change the store, so
            // consecutive calls to breaks() continue the same history.
            clock->advance(60);
            const auto json = manager.teaserJSON(300, false);
            // A break without a teaser is noted as "-", which keeps the list as long as the number
            // of breaks and shows where the gaps fall.
            shown << (json ? QJsonDocument::fromJson(*json).object()["id"].toString() : QStringLiteral("-"));
        }
        return shown;
    }
};

// Takes a message that is eligible as it stands and changes one condition per case. The active
// period includes its start and excludes its end: a message starting now is eligible, one ending
// now is not. Break minimums are inclusive, so 5 seconds pass and 4.9 do not.
TEST_F(MessageSelectionTest, EligibilitySteps) {
    const Date now = at("2026-03-10T10:00:00Z");
    struct Case {
        const char* name;
        std::function<void(MessagePublication&, MessageSelectionContext&)> change;
        bool eligible;
        // Defaults to false and is set by a single case, to show that the installation-age
        // condition can be skipped by itself.
        bool ignoringMinimumDays = false;
    };
    const Case cases[] = {
        {"plain", [](auto&, auto&) {}, true},
        {"draft", [](MessagePublication& p, auto&) { p.state = MessageState::draft; }, false},
        {"promotion while promotions are off",
         [](MessagePublication& p, MessageSelectionContext& c) {
             // Both halves are needed: the message is promotional and the user has turned
             // promotions off.
             p.isPromotional = true;
             c.showsPromotionalMessages = false;
         }, false},
        {"starts now", [now](MessagePublication& p, auto&) { p.startsAt = now; }, true},
        {"starts later", [now](MessagePublication& p, auto&) { p.startsAt = now.addingTimeInterval(1); }, false},
        {"ends now", [now](MessagePublication& p, auto&) { p.endsAt = now; }, false},
        {"break of the catalog minimum", [](auto&, MessageSelectionContext& c) { c.breakDuration = 5; }, true},
        {"break under the catalog minimum", [](auto&, MessageSelectionContext& c) { c.breakDuration = 4.9; }, false},
        {"break under the message's minimum",
         [](MessagePublication& p, MessageSelectionContext& c) {
             // The break of 59 seconds meets the catalog's minimum, so the refusal comes from the
             // message's own minimum of 60.
             p.presentation = MessagePresentationPolicy{.minimumBreakDuration = 60.0};
             c.breakDuration = 59;
         }, false},
        {"3.10 after minimum 3.9", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.minimumAppVersion = "3.9"}; }, true},
        {"3.10 before minimum 3.11", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.minimumAppVersion = "3.11"}; }, false},
        {"maximum equal", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.maximumAppVersion = "3.10"}; }, true},
        {"maximum 3.9", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.maximumAppVersion = "3.9"}; }, false},
        {"edition in lower case", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.editions = QStringList{"ipad"}}; }, false},
        {"edition listed", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.editions = QStringList{"direct", "iPad"}}; }, true},
        {"empty editions", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.editions = QStringList{}}; }, true},
        {"new without boundary", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.cohort = MessageEligibility::Cohort::newUsers}; }, true},
        {"existing without boundary", [](MessagePublication& p, auto&) { p.eligibility = MessageEligibility{.cohort = MessageEligibility::Cohort::existing}; }, false},
        {"new, installed before the start",
         [now](MessagePublication& p, auto&) {
             // No cohort boundary is given, so the start date a minute ago serves as one. The 2020
             // installation lies before it, and the user does not count as new.
             p.startsAt = now.addingTimeInterval(-60);
             p.eligibility = MessageEligibility{.cohort = MessageEligibility::Cohort::newUsers};
         }, false},
        {"existing, installed before the boundary",
         [now](MessagePublication& p, auto&) {
             // The mirror image with an explicit boundary: an installation before it makes the
             // user an existing one.
             p.eligibility = MessageEligibility{.cohort = MessageEligibility::Cohort::existing, .cohortBoundary = now};
         }, true},
        {"a day after installing",
         [now](MessagePublication& p, MessageSelectionContext& c) {
             // One second short of 86,400, so not a full day has passed and the required one day
             // is not met.
             c.installationDate = now.addingTimeInterval(-86'399);
             p.eligibility = MessageEligibility{.minimumDaysAfterInstall = 1};
         }, false},
        {"a day after installing, days not tested",
         [now](MessagePublication& p, MessageSelectionContext& c) {
             // The same dates as in the case before; the fourth value of the table row turns the
             // day condition off and the message becomes eligible.
             c.installationDate = now.addingTimeInterval(-86'399);
             p.eligibility = MessageEligibility{.minimumDaysAfterInstall = 1};
         }, true, true},
        {"a full day after installing",
         [now](MessagePublication& p, MessageSelectionContext& c) {
             // Exactly 86,400 seconds count as one day, so the limit is inclusive.
             c.installationDate = now.addingTimeInterval(-86'400);
             p.eligibility = MessageEligibility{.minimumDaysAfterInstall = 1};
         }, true},
    };
    // One manager over an empty catalog serves all cases, since isEligible() judges the
    // publication it is handed. The manager still matters: the catalog's minimum break comes from
    // its presentation defaults.
    auto manager = prepared(catalogOf({}));
    for (const Case& c : cases) {
        MessagePublication p = publication("m");
        MessageSelectionContext context = contextAt(now);
        c.change(p, context);
        EXPECT_EQ(manager->isEligible(p, context, false, c.ignoringMinimumDays), c.eligible) << c.name;
    }
}

// Follows how selectionContext() fills in its values: stored settings replace the defaults, and a
// debug cohort in turn replaces the stored installation date.
TEST_F(MessageSelectionTest, ContextTakesSettingsOverridesAndInstallationDate) {
    auto manager = prepared(catalogOf({}));
    auto context = manager->selectionContext(300, false);
    EXPECT_EQ(context.installationDate, clock->now());  // nothing stored yet
    EXPECT_EQ(context.edition, "direct");
    EXPECT_TRUE(context.receivesMessages && context.showsBreakMessages && context.showsPromotionalMessages);

    // From here on the stored date must win over the clock, which served as the installation date
    // while nothing was stored.
    defaults->setDate(at("2025-01-01T00:00:00Z"), MessagesManager::installDateKey);
    defaults->setObject(QStringLiteral(""), MessagesManager::debugEditionKey);
    defaults->setBool(false, MessagesManager::showPromotionsKey);
    context = manager->selectionContext(300, false);
    EXPECT_EQ(context.installationDate, at("2025-01-01T00:00:00Z"));
    EXPECT_EQ(context.edition, "");
    EXPECT_FALSE(context.showsPromotionalMessages);

    // The debug cohort "existing" puts the installation at the epoch, before any realistic
    // boundary, although a date in 2025 is stored.
    defaults->setObject(QStringLiteral("existing"), MessagesManager::debugCohortKey);
    EXPECT_EQ(manager->selectionContext(0, false).installationDate, Date::fromTimeIntervalSince1970(0));
    defaults->setObject(QStringLiteral("new"), MessagesManager::debugCohortKey);
    // Kept for comparison after the clock has moved an hour. The "new" cohort must give the same
    // date both times; if it were read from the clock at each call, the simulated user would never
    // grow any older.
    const Date first = manager->selectionContext(0, false).installationDate;
    clock->advance(3600);
    EXPECT_EQ(first, at("2026-03-10T10:00:00Z"));
    EXPECT_EQ(manager->selectionContext(0, false).installationDate, first);
}

// Gives the messages different numbers of past showings so that each ordering rule decides at
// least one place. The urgent message leads despite two showings; "n1" and "low" have one each,
// "f" and "n3" three each, and within those pairs priority decides.
TEST_F(MessageSelectionTest, CandidateOrder) {
    const Date long_ago = at("2025-01-01T00:00:00Z");
    const MessagePublication urgent = publication("u", MessagePriority::urgent);
    // Low by stored priority but welcome by delivery, so it belongs to the welcome group and shows
    // that the effective priority is what is compared.
    const MessagePublication welcomeA = withDelivery(publication("wa", MessagePriority::low), MessageInitialDelivery::Behavior::welcome);
    const MessagePublication welcomeB = publication("wb", MessagePriority::welcome);
    const MessagePublication normalOnce = publication("n1");
    const MessagePublication normalThrice = publication("n3");
    const MessagePublication low = publication("low", MessagePriority::low);
    const MessagePublication featured = publication("f", MessagePriority::featured);
    // The catalog lists "wb" before "wa", while the list to be sorted has them the other way
    // round, so their final order can only come from the catalog.
    auto manager = withRecords(catalogOf({urgent, welcomeB, welcomeA, normalThrice, normalOnce, low, featured}),
                               {storedRecord(urgent, long_ago, {long_ago, long_ago}),
                                storedRecord(normalOnce, long_ago, {long_ago}),
                                storedRecord(normalThrice, long_ago, {long_ago, long_ago, long_ago}),
                                storedRecord(low, long_ago, {long_ago}),
                                storedRecord(featured, long_ago, {long_ago, long_ago, long_ago})});
    QList<MessagePublication> list = {featured, low, normalThrice, normalOnce, welcomeA, welcomeB, urgent};
    // std::sort is not stable and needs a strict weak ordering, so isOrderedBefore() must settle
    // ties itself and must never say yes for both directions of a pair.
    std::sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return manager->isOrderedBefore(a, b); });
    QStringList ids;
    for (const auto& p : list) ids << p.id;
    // Urgent, welcome in catalog order, then the least shown, priority breaking ties.
    EXPECT_EQ(ids, (QStringList{"u", "wb", "wa", "n1", "low", "f", "n3"}));
}

// The featured message stands first in the catalog yet has to wait until the welcome messages have
// used up their showings; the urgent one goes ahead of them all.
TEST_F(MessageSelectionTest, WelcomeSeriesLeadsAndHoldsOthersBack) {
    const MessagePublication w1 = publication("w1", MessagePriority::welcome);
    const MessagePublication w2 = withDelivery(publication("w2"), MessageInitialDelivery::Behavior::welcome);
    const MessagePublication featured = publication("f", MessagePriority::featured);
    const MessagePublication urgent = publication("u", MessagePriority::urgent);
    auto manager = prepared(lenient({featured, w1, w2, urgent}));
    // Seven breaks use up the catalog exactly: the urgent message is shown once, the other three
    // twice each. The second showing of "w1" comes before the first of "w2", so the series
    // advances one message at a time.
    EXPECT_EQ(breaks(*manager, 7), (QStringList{"u", "w1", "w1", "w2", "w2", "f", "f"}));
    EXPECT_EQ(analytics->kinds().first(), "delivered@u");
    // Delivery is recorded before the presentation, and "w1" is delivered when its own turn comes,
    // not together with "u".
    EXPECT_EQ(analytics->kinds().mid(1, 2), (QStringList{"presented@u", "delivered@w1"}));

    // Previews never get a message, queued or not.
    manager->handleTestingURL(QUrl("lumivex://messages/queue?id=f"));
    // A preview returns nothing and, as the next line checks, does not use up the queued message
    // either.
    EXPECT_EQ(manager->teaserJSON(300, true), std::nullopt);
    EXPECT_EQ(manager->queuedDebugMessageID(), "f");
}

// With messages during breaks turned off, breaks still deliver to the store, but without a teaser
// and without a presentation date.
TEST_F(MessageSelectionTest, BreakMessagesOffDeliverSilentlyOneWelcomeAtATime) {
    defaults->setBool(false, MessagesManager::showDuringBreaksKey);
    const MessagePublication w1 = publication("w1", MessagePriority::welcome);
    const MessagePublication w2 = publication("w2", MessagePriority::welcome);
    auto manager = prepared(lenient({w1, w2}));
    // Three breaks pass but a single welcome message arrives: "w2" is held back for as long as
    // "w1" is unread.
    EXPECT_EQ(breaks(*manager, 3), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(manager->store().records.keys(), QStringList{"w1"});
    EXPECT_TRUE(manager->store().records["w1"].presentationDates.isEmpty());
    EXPECT_EQ(analytics->kinds(), QStringList{"delivered@w1"});

    // Reading "w1" releases the next of the series, which the following break delivers.
    manager->markMessageRead("w1");
    breaks(*manager, 1);
    EXPECT_EQ(manager->store().records.keys(), (QStringList{"w1", "w2"}));

    // Back on: silently delivered messages become break messages again.
    defaults->removeObjectForKey(MessagesManager::showDuringBreaksKey);
    // The teaser is "w2", still unread, and not "w1", which comes first in the catalog but has
    // been read.
    EXPECT_EQ(breaks(*manager, 1), QStringList{"w2"});
}

// Tests canPresent() for the candidate "m" against stored history, one limit at a time. Urgent
// messages pass the daily total and the spacing but not their own limits: one showing in a
// lifetime unless they allow more, one a day, and their active days.
TEST_F(MessageSelectionTest, PresentationGate) {
    // Berlin: 00:01 on 10 March, the presentation the minute before midnight on the 9th.
    const Date midnight = at("2026-03-09T23:01:00Z");
    const Date now = at("2026-03-10T10:00:00Z");
    // Old enough for the repeat interval to have passed: one showing at this date leaves the
    // message presentable, while one ten days ago does not.
    const Date long_ago = at("2025-06-01T10:00:00Z");
    const auto ago = [now](double seconds) { return now.addingTimeInterval(-seconds); };
    const double day = 86'400;
    struct Case {
        const char* name;
        std::function<void(MessagePublication&)> change;  // of the candidate "m"
        // A function and not a list, because the stored record has to hold the candidate after its
        // change, which exists only once the loop has made it.
        std::function<QList<DeliveredMessage>(const MessagePublication&)> records;
        bool shown;
        // The default Date() stands for "use now", so a case names a time just where the hour
        // matters.
        Date at = Date();
        std::function<void(MessageCatalog&)> catalog = {};
    };
    const auto none = [](const MessagePublication&) { return QList<DeliveredMessage>{}; };
    const auto mine = [](Date delivered, QList<Date> shown, std::function<void(DeliveredMessage&)> change = {}) {
        // Captures by value, since the returned function is called from the loop after these
        // parameters are gone.
        return [=](const MessagePublication& p) { return QList<DeliveredMessage>{storedRecord(p, delivered, shown, change)}; };
    };
    const auto urgent = [](MessagePublication& p) { p.priority = MessagePriority::urgent; };
    // Its records count toward the limits shared by the whole catalog, not toward the candidate's
    // own.
    const MessagePublication other = publication("other");
    const Case cases[] = {
        {"new message", [](auto&) {}, none, true},
        {"survey answered", [](auto&) {}, mine(long_ago, {}, [](DeliveredMessage& r) { r.surveyResponse = "yes"; }), false},
        {"dismissed for good", [](auto&) {}, mine(long_ago, {}, [=](DeliveredMessage& r) { r.dismissedDate = ago(100 * day); }), false},
        {"dismissed, return not due",
         [](MessagePublication& p) { p.dismissal = MessageDismissalPolicy{MessageDismissalPolicy::Behavior::scheduledReturn, 7 * 86'400.0}; },
         mine(long_ago, {long_ago}, [=](DeliveredMessage& r) { r.dismissedDate = ago(6 * day); }), false},
        {"dismissed and read, returned",
         [](MessagePublication& p) { p.dismissal = MessageDismissalPolicy{MessageDismissalPolicy::Behavior::scheduledReturn, 7 * 86'400.0}; },
         mine(long_ago, {long_ago}, [=](DeliveredMessage& r) {
             // Dismissed eight days ago with a return after seven, so the message is due. The
             // return also outweighs the read date, which otherwise stops a message that has been
             // shown once.
             r.dismissedDate = ago(8 * day);
             r.readDate = ago(8 * day);
         }), true},
        {"urgent clicked", urgent, mine(long_ago, {}, [=](DeliveredMessage& r) { r.clickedDate = ago(day); }), false},
        {"urgent shown once in its life", urgent, mine(long_ago, {long_ago}), false},
        {"urgent allowed three, shown yesterday",
         [](MessagePublication& p) { p.priority = MessagePriority::urgent; p.presentation = MessagePresentationPolicy{.maximumTotalOccurrences = 3}; },
         mine(long_ago, {ago(day)}), true},
        {"urgent allowed three, shown today",
         [](MessagePublication& p) { p.priority = MessagePriority::urgent; p.presentation = MessagePresentationPolicy{.maximumTotalOccurrences = 3}; },
         mine(long_ago, {ago(60)}), false},
        {"urgent past the day total and spacing", urgent,
         [=](const MessagePublication&) { return QList<DeliveredMessage>{storedRecord(other, ago(60), {ago(60), ago(30)})}; }, true},
        {"urgent past its active days (across the clock change)",
         [](MessagePublication& p) {
             // Active days are calendar days, not blocks of 24 hours. The start is 12:00 in
             // Berlin, and noon the next day is 10:00 UTC because the clocks went forward that
             // night, so the one active day ends after 23 hours.
             p.priority = MessagePriority::urgent;
             p.startsAt = at("2026-03-28T11:00:00Z");
             p.presentation = MessagePresentationPolicy{.maximumActiveDays = 1};
         }, none, false, at("2026-03-29T10:00:00Z")},
        {"urgent within its active days",
         [](MessagePublication& p) {
             // The same message one second earlier is still within its day, which fixes the end of
             // the period as exclusive.
             p.priority = MessagePriority::urgent;
             p.startsAt = at("2026-03-28T11:00:00Z");
             p.presentation = MessagePresentationPolicy{.maximumActiveDays = 1};
         }, none, true, at("2026-03-29T09:59:59Z")},
        {"day total reached", [](auto&) {},
         [=](const MessagePublication&) { return QList<DeliveredMessage>{storedRecord(other, long_ago, {ago(3600), ago(60)})}; }, false},
        {"day total of 0", [](auto&) {}, none, false, Date(), [](MessageCatalog& c) { c.presentationDefaults.maximumTotalPresentationsPerDay = 0; }},
        {"shown before midnight",
         [](MessagePublication& p) { p.presentation = MessagePresentationPolicy{.maximumPresentationsPerDay = 1, .repeatInterval = 0.0}; },
         mine(long_ago, {at("2026-03-09T22:59:00Z")}), true, midnight,
         [](MessageCatalog& c) { c.presentationDefaults.nextMessageInterval = 0; }},
        {"shown after midnight",
         [](MessagePublication& p) { p.presentation = MessagePresentationPolicy{.maximumPresentationsPerDay = 1, .repeatInterval = 0.0}; },
         mine(long_ago, {at("2026-03-09T23:00:30Z")}), false, midnight,
         [](MessageCatalog& c) { c.presentationDefaults.nextMessageInterval = 0; }},
        {"a drip delivered today", [](auto&) {},
         [=](const MessagePublication&) { return QList<DeliveredMessage>{storedRecord(other, ago(3600))}; }, false, Date(),
         [](MessageCatalog& c) { c.presentationDefaults.nextMessageInterval = 0; }},
        {"two immediates delivered today", [](auto&) {},
         [=](const MessagePublication&) {
             // Immediate deliveries do not use up the day's allowance of new messages. The
             // ordinary delivery in the case before does, although it too was never shown.
             return QList<DeliveredMessage>{
                 storedRecord(withDelivery(publication("i1"), MessageInitialDelivery::Behavior::immediate), ago(3600)),
                 storedRecord(withDelivery(publication("i2"), MessageInitialDelivery::Behavior::immediate), ago(3600))};
         }, true},
        {"spacing of the previous message not passed", [](auto&) {},
         [=](const MessagePublication&) {
             // The spacing is that of the message shown last: its own 24 hours apply, not the
             // catalog's one hour, so 23 hours are too few.
             MessagePublication previous = publication("previous");
             previous.presentation = MessagePresentationPolicy{.nextMessageInterval = 86'400.0};
             return QList<DeliveredMessage>{storedRecord(previous, long_ago, {ago(23 * 3600)})};
         }, false, Date(), [](MessageCatalog& c) { c.presentationDefaults.nextMessageInterval = 3600; }},
        {"spacing of the previous message passed", [](auto&) {},
         [=](const MessagePublication&) {
             // After 25 hours the previous message's spacing has passed and the candidate may
             // follow.
             MessagePublication previous = publication("previous");
             previous.presentation = MessagePresentationPolicy{.nextMessageInterval = 86'400.0};
             return QList<DeliveredMessage>{storedRecord(previous, long_ago, {ago(25 * 3600)})};
         }, true, Date(), [](MessageCatalog& c) { c.presentationDefaults.nextMessageInterval = 3600; }},
        {"shown twice in its life", [](auto&) {}, mine(long_ago, {long_ago, long_ago.addingTimeInterval(day)}), false},
        {"shown once long ago", [](auto&) {}, mine(long_ago, {long_ago}), true},
        {"read after one showing", [](auto&) {}, mine(long_ago, {long_ago}, [=](DeliveredMessage& r) { r.readDate = ago(day); }), false},
        {"read without a showing", [](auto&) {}, mine(long_ago, {}, [=](DeliveredMessage& r) { r.readDate = ago(day); }), true},
        {"within the repeat interval", [](auto&) {}, mine(long_ago, {ago(10 * day)}), false},
    };
    for (const Case& c : cases) {
        MessagePublication candidate = publication("m");
        c.change(candidate);
        MessageCatalog catalog = catalogOf({candidate});
        // Runs after the candidate has been placed in the catalog and before the manager is made,
        // so the changed defaults are the ones it works with.
        if (c.catalog) c.catalog(catalog);
        QFile::remove(messagesFolder() + "/Delivered.json");
        auto manager = withRecords(catalog, c.records(candidate));
        // Resolves the default: a case cannot use Date() itself as its time, because that value is
        // taken to mean now.
        const Date when = c.at == Date() ? now : c.at;
        // The case's time reaches canPresent() through the context; the fixture's clock is not
        // moved.
        EXPECT_EQ(manager->canPresent(candidate, contextAt(when)), c.shown) << c.name;
    }
}
