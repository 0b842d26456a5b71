/*
 * Checks the spoken commands and queries of LumivexIntents by what they answer, which scheduler
 * calls they make and what they leave unchanged. An intent answers through a callback once queued
 * work has run, so a test starts the call, drives the ManualQueue and only then reads the result.
 * The fixture tests use a FakeScheduler that records calls as text, with the queue also supplying
 * the clock, so time moves when a test says so. The priority-rule test instead puts
 * SchedulerControlAdapter over the real scheduler from SchedulerHarness, because there the answer
 * depends on what the scheduler does with the new due date.
 */
#include "app/LumivexIntents.h"
#include "app/SchedulerControlAdapter.h"
#include "app/tests/FakeScheduler.h"
#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

using Kind = Break::Schedule::Kind;

// Shared setup: one virtual clock serves the breaks, the intents and the expected dates. The
// member intents is built from the first scheduler, so a test that replaces scheduler has to build
// its own LumivexIntents after the replacement.
class IntentsTest : public ::testing::Test {
public:
    // The clock of Break::State is set for the whole class, not for one break, which is why
    // TearDown takes it away again. Otherwise a later test would run with the clock of a finished
    // fixture.
    void SetUp() override { Break::State::setClock(queue->clock()); }
    void TearDown() override { Break::State::setClock(nullptr); }

    Date now() const { return queue->clock()->now(); }
    // The identifier is the name in lower case, so addBreak("Rest") is later asked for as "rest".
    // The due date counts from the virtual clock; the default of 600 seconds reads as "due in 10
    // minutes".
    SchedulerControl::BreakRef addBreak(const QString& name, double dueIn = 600) {
        auto item = scheduler->add(name, name.toLower());
        item->document()->state()->dates()->nextDue = now().addingTimeInterval(dueIn);
        return item;
    }
    // Runs the call to its end on the virtual clock and answers what it said.
    template <class Call>
    IntentResult run(Call call) {
        // Empty until the callback fires, which tells a call that never answered apart from one
        // that answered with an empty result. In the first case the expectation below fails, and a
        // default result is returned so that the caller can go on.
        std::optional<IntentResult> out;
        call([&](const IntentResult& result) { out = result; });
        // The callback writes to a local variable by reference, so the queued work has to finish
        // here, before this function returns.
        queue->runPending();
        EXPECT_TRUE(out.has_value());
        return out.value_or(IntentResult{});
    }
    // Folds both outcomes into one string. The "error: " prefix makes an unexpected refusal
    // visible in the failure output when a dialog was expected.
    static QString said(const IntentResult& result) { return result.error ? "error: " + *result.error : result.dialog; }

    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    // Members are initialised in the order they are declared, so this one has to stay below queue
    // and scheduler, which its initialiser uses.
    LumivexIntents intents{scheduler, queue->clock(), queue};
};

// Many rows break more than one rule at once, and the expected text then shows which check comes
// first. Pausing a deleted break for 0 minutes must complain about the duration, while making a
// deleted break due in -1 minutes must say that the break is gone. Reordering the checks in an
// intent therefore fails a row here even if each check still works.
TEST_F(IntentsTest, EveryIntentRefusesInItsOrderAndChangesNothing) {
    using Done = LumivexIntents::Done;
    struct Case {
        const char* what;
        // Receives the fixture rather than capturing it, so that it works on the scheduler which
        // the loop has just put in place for this row.
        std::function<void(IntentsTest&)> setup;
        std::function<void(LumivexIntents&, Done)> call;
        QString expected;
    };
    auto none = [](IntentsTest&) {};
    // The running break is also in the list, so it can be found by its identifier "rest" as well
    // as being the current one.
    auto running = [](IntentsTest& t) { t.scheduler->running = t.addBreak("Rest"); };
    // A break being deleted stays in the list with its flag set. That is why the rows using it
    // expect breakGone, whereas a name with no entry in the list gets noSuchBreak.
    auto deleted = [](IntentsTest& t) { t.addBreak("Gone")->document()->state()->setPendingDeletion(true); };
    const std::optional<QString> gone = QStringLiteral("gone");
    // The row that evaluates rules asks for "gone" with an empty list, and still expects
    // evaluatingRules: the state of the scheduler is checked before the break is looked up. The
    // pause of 525601 minutes is one more than the 525600 that make-due accepts in the next test,
    // and is refused with the same message as 0.
    const Case cases[] = {
        {"start while running, even the running break", running,
         [](LumivexIntents& i, Done d) { i.startBreak(QStringLiteral("rest"), d); }, LumivexIntents::alreadyRunning},
        {"start while rules are evaluated, before the break is resolved",
         [](IntentsTest& t) { t.scheduler->evaluatingRules = true; },
         [=](LumivexIntents& i, Done d) { i.startBreak(gone, d); }, LumivexIntents::evaluatingRules},
        {"start while another break's window is being reached",
         [](IntentsTest& t) { t.scheduler->reachingBreakWindow = true; },
         [](LumivexIntents& i, Done d) { i.startBreak(std::nullopt, d); }, LumivexIntents::reachingBreakWindow},
        {"start with nothing due", none, [](LumivexIntents& i, Done d) { i.startBreak(std::nullopt, d); },
         LumivexIntents::noApplicableBreak},
        {"start a deleted break", deleted, [=](LumivexIntents& i, Done d) { i.startBreak(gone, d); },
         LumivexIntents::breakGone},
        {"start a disabled break",
         [](IntentsTest& t) {
             auto item = t.addBreak("Micro");
             item->document()->schedule()->setKind(Kind::once);
             item->document()->state()->setIsEnabled(false);
         },
         [](LumivexIntents& i, Done d) { i.startBreak(QStringLiteral("micro"), d); }, LumivexIntents::cannotStart},
        {"pause: duration before the break", deleted, [=](LumivexIntents& i, Done d) { i.pauseBreaks(gone, 0, false, d); },
         LumivexIntents::durationFrom1},
        {"pause too long", none, [](LumivexIntents& i, Done d) { i.pauseBreaks(std::nullopt, 525601, false, d); },
         LumivexIntents::durationFrom1},
        {"pause a deleted break", deleted, [=](LumivexIntents& i, Done d) { i.pauseBreaks(gone, 30, false, d); },
         LumivexIntents::breakGone},
        {"resume a break that never was", none, [](LumivexIntents& i, Done d) { i.resumeBreaks(QStringLiteral("x"), d); },
         LumivexIntents::noSuchBreak("x")},
        {"status of a name that never was", none,
         [](LumivexIntents& i, Done d) { i.getBreakStatus(QStringLiteral("Nope"), d); },
         LumivexIntents::noSuchBreak("Nope")},
        {"status of an identifier that never named a break", none,
         [](LumivexIntents& i, Done d) { i.getBreakStatus(QStringLiteral("00000000-0000-0000-0000-000000000001"), d); },
         LumivexIntents::noBreakWithIdentifier("00000000-0000-0000-0000-000000000001")},
        {"pause with no breaks", none, [](LumivexIntents& i, Done d) { i.pauseBreaks(std::nullopt, 30, false, d); },
         LumivexIntents::noBreaks},
        {"resume with no breaks", none, [](LumivexIntents& i, Done d) { i.resumeBreaks(std::nullopt, d); },
         LumivexIntents::noBreaks},
        {"reset with no breaks", none, [](LumivexIntents& i, Done d) { i.resetBreakSchedule(std::nullopt, d); },
         LumivexIntents::noBreaks},
        {"postpone: duration first", deleted, [=](LumivexIntents& i, Done d) { i.postponeBreak(gone, -1, d); },
         LumivexIntents::durationFrom1},
        {"postpone with nothing running", [](IntentsTest& t) { t.addBreak("Micro"); },
         [](LumivexIntents& i, Done d) { i.postponeBreak(std::nullopt, 5, d); }, LumivexIntents::noApplicableBreak},
        {"postpone without postpones left",
         [](IntentsTest& t) {
             auto item = t.addBreak("Micro");
             // The limit has to be switched on as well as set to 0; together they leave no
             // postpone for this break.
             item->document()->controls()->setLimitPostpone(true);
             item->document()->controls()->setPostponeLimit(0);
         },
         [](LumivexIntents& i, Done d) { i.postponeBreak(QStringLiteral("micro"), 5, d); }, LumivexIntents::cannotPostpone},
        {"postpone a disabled break",
         [](IntentsTest& t) { t.addBreak("Micro")->document()->state()->setIsEnabled(false); },
         [](LumivexIntents& i, Done d) { i.postponeBreak(QStringLiteral("micro"), 5, d); },
         LumivexIntents::postponeDisabled("Micro")},
        {"make due: the break before the duration", deleted,
         [=](LumivexIntents& i, Done d) { i.makeBreakDueIn(gone, -1, d); }, LumivexIntents::breakGone},
        {"make due with a negative duration", [](IntentsTest& t) { t.addBreak("Micro"); },
         [](LumivexIntents& i, Done d) { i.makeBreakDueIn(QStringLiteral("micro"), -1, d); }, LumivexIntents::durationFrom0},
        {"make a manual break due",
         [](IntentsTest& t) { t.addBreak("Micro")->document()->schedule()->setKind(Kind::manually); },
         [](LumivexIntents& i, Done d) { i.makeBreakDueIn(QStringLiteral("micro"), 5, d); }, LumivexIntents::manualOnly},
        {"make the running break due, even in minutes", running,
         [](LumivexIntents& i, Done d) { i.makeBreakDueIn(QStringLiteral("rest"), 5, d); },
         LumivexIntents::runningItself("Rest")},
        {"make the running break due now", running,
         [](LumivexIntents& i, Done d) { i.makeBreakDueIn(QStringLiteral("rest"), 0, d); },
         LumivexIntents::runningItself("Rest")},
        {"make another break due now during a break",
         [](IntentsTest& t) {
             // Being due now is what clashes with the running break. The next test makes Micro due
             // in 5 minutes while Rest runs, and that is accepted.
             t.scheduler->running = t.addBreak("Rest");
             t.addBreak("Micro");
         },
         [](LumivexIntents& i, Done d) { i.makeBreakDueIn(QStringLiteral("micro"), 0, d); },
         LumivexIntents::dueDuringAnother("Rest", "Micro")},
        {"make a break due now while a break window is being opened",
         [](IntentsTest& t) {
             // No break is running here. The refusal comes from the flag alone, combined with a
             // duration of 0.
             t.scheduler->reachingBreakWindow = true;
             t.addBreak("Micro");
         },
         [](LumivexIntents& i, Done d) { i.makeBreakDueIn(QStringLiteral("micro"), 0, d); },
         LumivexIntents::reachingBreakWindow},
        {"skip with nothing running", none, [](LumivexIntents& i, Done d) { i.skipCurrentBreak(d); },
         LumivexIntents::noBreakRunning},
        {"skip a break without a skip button",
         [](IntentsTest& t) {
             // The running pointer and the list share one break, so the control changed on the
             // next line is the one the skip command reads.
             t.scheduler->running = t.addBreak("Rest");
             t.scheduler->running->document()->controls()->setShowSkip(false);
         },
         [](LumivexIntents& i, Done d) { i.skipCurrentBreak(d); }, LumivexIntents::skipUnavailable},
        {"skip with no skips left",
         [](IntentsTest& t) {
             t.scheduler->running = t.addBreak("Rest");
             t.scheduler->running->document()->controls()->setLimitSkip(true);
             t.scheduler->running->document()->controls()->setSkipLimit(0);
         },
         [](LumivexIntents& i, Done d) { i.skipCurrentBreak(d); }, LumivexIntents::skipUnavailable},
        {"reset a deleted break", deleted, [=](LumivexIntents& i, Done d) { i.resetBreakSchedule(gone, d); },
         LumivexIntents::breakGone},
        {"status with no breaks", none, [](LumivexIntents& i, Done d) { i.getBreakStatus(std::nullopt, d); },
         LumivexIntents::noApplicableBreak},
    };
    for (const auto& c : cases) {
        // Flags, breaks and recorded calls of one row would otherwise carry over into the next. A
        // leftover reachingBreakWindow, for example, could change which refusal comes first.
        scheduler = std::make_shared<FakeScheduler>();
        // Built after the swap above, so that it works with the same scheduler that the setup
        // fills and the checks read.
        LumivexIntents fresh(scheduler, queue->clock(), queue);
        c.setup(*this);
        // Taken after the setup and before the call, as copies of the serialised bytes, so the
        // comparison at the end sees only what the intent itself changed.
        std::vector<QByteArray> before;
        for (const auto& item : scheduler->list) before.push_back(*item->json());
        const auto result = run([&](Done d) { c.call(fresh, d); });
        // The error is optional, so a call that succeeds fails this check too, and not just one
        // that refuses with the wrong text.
        EXPECT_EQ(result.error, c.expected) << c.what;
        // A refusal must come before the first request to the scheduler. A recorded call means
        // that part of the command had already been carried out.
        EXPECT_TRUE(scheduler->calls.isEmpty()) << c.what << ": " << scheduler->calls.join(", ").toStdString();
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(*scheduler->list[i]->json(), before[i]) << c.what;
    }
}

// The rows run in order on the same three breaks, so what one row does to them is still there for
// the next. A new row placed in the middle can change the sentences expected after it.
TEST_F(IntentsTest, CommandsAndDialogs) {
    auto micro = addBreak("Micro", 300);
    auto rest = addBreak("Rest", 900);
    // Due after 100 seconds, earlier than Micro at 300, but being deleted. When no break is named
    // the intents have to pass it over, so the first row expects Micro, and the commands for all
    // breaks record no call for it.
    auto gone = addBreak("Gone", 100);
    gone->document()->state()->setPendingDeletion(true);
    using Done = LumivexIntents::Done;
    struct Case {
        std::function<void(Done)> call;
        QString dialog;
        QStringList calls;
    };
    // Minutes turn into seconds for a pause: 90 minutes is recorded as 5400. An indefinite pause
    // ignores its duration, so -7 is not refused, and records the largest 64-bit signed number.
    // The order of the calls counts as well: "boundary" comes before a start, a postpone or a
    // reset, and when all breaks are reset each one gets its boundary and reset before the next
    // break begins.
    const Case cases[] = {
        {[&](Done d) { intents.getBreakStatus(std::nullopt, d); }, "Micro is due in 5 minutes.", {}},
        {[&](Done d) { intents.startBreak(std::nullopt, d); },
         "Requested the Micro break. Its usual start rules still apply.",
         {"boundary Micro", "requestStart Micro 1 0"}},
        {[&](Done d) { intents.pauseBreaks(std::nullopt, 90, false, d); },
         "All breaks paused for 1 hour, 30 minutes.",
         {"pauseBreak Micro 5400", "pauseBreak Rest 5400", "runPass"}},
        {[&](Done d) { intents.pauseBreaks(QStringLiteral("rest"), -7, true, d); },
         "Rest paused indefinitely.",
         {"pauseBreak Rest 9223372036854775807", "runPass"}},
        {[&](Done d) { intents.resumeBreaks(std::nullopt, d); },
         "All breaks resumed.",
         {"pauseBreak Micro 0", "pauseBreak Rest 0", "runPass"}},
        {[&](Done d) { intents.postponeBreak(QStringLiteral("rest"), 1, d); },
         "Requested postponing Rest for 1 minute.",
         {"boundary Rest", "postponeBreak Rest 1"}},
        {[&](Done d) { intents.makeBreakDueIn(QStringLiteral("micro"), 0, d); },
         "Micro is due now. Its enabled and paused settings still apply.",
         {"saveBreak Micro", "runPass"}},
        {[&](Done d) { intents.makeBreakDueIn(QStringLiteral("micro"), 525600, d); },
         "Micro is due in 8760 hours. Its enabled and paused settings still apply.",
         {"saveBreak Micro", "runPass"}},
        {[&](Done d) { intents.resetBreakSchedule(std::nullopt, d); },
         "All break schedules reset.",
         {"boundary Micro", "resetBreak Micro reset", "boundary Rest", "resetBreak Rest reset"}},
        {[&](Done d) { intents.resetBreakSchedule(QStringLiteral("rest"), d); },
         "The schedule for Rest reset.",
         {"boundary Rest", "resetBreak Rest reset"}},
    };
    for (const auto& c : cases) {
        // Leaves only the calls of this row in the list, which is then compared as a whole, so an
        // extra or repeated call fails as well as a missing one.
        scheduler->calls.clear();
        const auto result = run(c.call);
        EXPECT_EQ(said(result), c.dialog);
        EXPECT_EQ(scheduler->calls, c.calls) << c.dialog.toStdString();
    }
    // The last make-due row asked for 525600 minutes, times 60 for seconds. The reset rows come
    // after it, so this also relies on the fake scheduler recording a reset without moving the due
    // date.
    EXPECT_EQ(micro->document()->state()->dates()->nextDue, now().addingTimeInterval(525600.0 * 60));

    // Skipping the running break; the status then describes it, though another is due earlier.
    scheduler->running = rest;
    scheduler->calls.clear();
    EXPECT_EQ(said(run([&](Done d) { intents.skipCurrentBreak(d); })), "Requested skipping the Rest break.");
    EXPECT_EQ(scheduler->calls, QStringList({"stopBreak 0"}));
    const auto status = run([&](Done d) { intents.getBreakStatus(std::nullopt, d); });
    EXPECT_EQ(status.dialog, "Rest is running.");
    // Stops the test if there is no entity, since the next lines dereference it.
    ASSERT_TRUE(status.entity);
    EXPECT_EQ(status.entity->id, "rest");
    EXPECT_TRUE(status.entity->isActive);
    // Postponing without a chosen break acts on the running one, also a disabled one started by hand.
    EXPECT_EQ(said(run([&](Done d) { intents.postponeBreak(std::nullopt, 5, d); })),
              "Requested postponing Rest for 5 minutes.");
    // The refusals above include postponing a disabled break that is not running. Here the break
    // is running, and that makes the same setting no obstacle.
    rest->document()->state()->setIsEnabled(false);
    EXPECT_EQ(said(run([&](Done d) { intents.postponeBreak(std::nullopt, 5, d); })),
              "Requested postponing Rest for 5 minutes.");
    rest->document()->state()->setIsEnabled(true);
    // Another break made due for after a few minutes stands while this one runs.
    EXPECT_EQ(said(run([&](Done d) { intents.makeBreakDueIn(QStringLiteral("micro"), 5, d); })),
              "Micro is due in 5 minutes. Its enabled and paused settings still apply.");
}

// While the scheduler is not ready, an intent looks again every tenth of a second. The advances
// end between two looks, such as 0.35 or 9.95 seconds, so no check depends on what happens exactly
// on a tick.
TEST_F(IntentsTest, WaitsForTheSchedulerThenGivesUpAfterTenSeconds) {
    addBreak("Micro");
    scheduler->ready = false;
    std::optional<IntentResult> out;
    intents.resumeBreaks(std::nullopt, [&](const IntentResult& r) { out = r; });
    // The looks up to 0.3 seconds have found the scheduler not ready, so there must be no answer
    // yet. The next look falls at 0.4, within the advance of 0.1 that follows.
    queue->advance(0.35);
    EXPECT_FALSE(out);
    scheduler->ready = true;
    queue->advance(0.1);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->dialog, "All breaks resumed.");

    // Never ready: a hundred pauses of a tenth of a second, then the message, and nothing changed.
    scheduler->ready = false;
    // The resume above has recorded its calls. Without this the check at the end for an empty list
    // would fail because of them.
    scheduler->calls.clear();
    out.reset();
    intents.startBreak(std::nullopt, [&](const IntentResult& r) { out = r; });
    // 100 waits of 0.1 make 10 seconds, so 9.95 is just short of giving up, and the further 0.1
    // goes past it.
    queue->advance(9.95);
    EXPECT_FALSE(out);
    queue->advance(0.1);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->error, LumivexIntents::stillStarting);
    EXPECT_TRUE(scheduler->calls.isEmpty());

    // Cancelled while waiting: the cancellation, not the message.
    out.reset();
    // Shared with the waiting intent, which sees the change at its next look. The scheduler is
    // still not ready, so the wait can end only by cancellation or by running out of time.
    auto cancel = std::make_shared<bool>(false);
    intents.startBreak(std::nullopt, [&](const IntentResult& r) { out = r; }, cancel);
    // Far below the ten seconds, so the intent is still waiting when the flag is set.
    queue->advance(1.0);
    *cancel = true;
    queue->advance(0.1);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->cancelled);
    // A cancelled call carries no error text, so a caller can tell it from a refusal.
    EXPECT_FALSE(out->error);
}

// Compares the fields of an entity with the sentence made from them. The two can differ on
// purpose: the fields keep every state, while the sentence names just the most important one.
TEST_F(IntentsTest, EntitySnapshotAndStatusSentence) {
    struct Case {
        const char* what;
        std::function<void(SchedulerControl::BreakRef&)> setup;
        // hasDue says whether the entity gives a due date at all, not whether that date has
        // passed.
        bool active, paused, enabled, hasDue;
        QString sentence;
    };
    // The sentence puts running before disabled and disabled before paused. A pause ending exactly
    // now is already over. Date::distantFuture() stands for no date: as the end of a pause it
    // means until resumed, and as a due date it means that none is scheduled. A due date 5 seconds
    // in the past is still given, and reads as "due now".
    const Case cases[] = {
        {"due later", [](auto&) {}, false, false, true, true, "Micro is due in 10 minutes."},
        {"due date passed", [this](auto& b) { b->document()->state()->dates()->nextDue = now().addingTimeInterval(-5); },
         false, false, true, true, "Micro is due now."},
        {"running and disabled",
         [this](auto& b) {
             scheduler->running = b;
             b->document()->state()->setIsEnabled(false);
         },
         true, false, false, false, "Micro is running."},
        {"disabled and paused",
         [this](auto& b) {
             // Both states are set, and the entity reports isPaused as true while the sentence
             // mentions only that the break is disabled.
             b->document()->state()->setIsEnabled(false);
             b->document()->state()->dates()->pausedUntil = now().addingTimeInterval(60);
         },
         false, true, false, false, "Micro is disabled."},
        {"paused until now is not paused",
         [this](auto& b) { b->document()->state()->dates()->pausedUntil = now(); }, false, false, true, true,
         "Micro is due in 10 minutes."},
        {"paused until resumed",
         [](auto& b) { b->document()->state()->dates()->pausedUntil = Date::distantFuture(); }, false, true, true,
         false, "Micro is paused until resumed."},
        {"manual only", [](auto& b) { b->document()->schedule()->setKind(Kind::manually); }, false, false, true, false,
         "Micro has no scheduled due date."},
        {"used one-time break",
         [](auto& b) {
             // A one-time break loses its due date through the consumed flag; the nextDue set by
             // addBreak is still there but is not reported.
             b->document()->schedule()->setKind(Kind::once);
             b->document()->state()->setOnceConsumed(true);
         },
         false, false, true, false, "Micro has no scheduled due date."},
        {"due in the distant future", [](auto& b) { b->document()->state()->dates()->nextDue = Date::distantFuture(); },
         false, false, true, false, "Micro has no scheduled due date."},
    };
    for (const auto& c : cases) {
        // Removes the running break of an earlier row. It has to come before addBreak and the
        // setup, because both reach the scheduler through the fixture's member.
        scheduler = std::make_shared<FakeScheduler>();
        auto item = addBreak("Micro", 600);
        c.setup(item);
        const auto entity = LumivexBreakEntity::make(item, *scheduler, now());
        EXPECT_EQ(entity.id, "micro") << c.what;
        EXPECT_EQ(entity.isActive, c.active) << c.what;
        EXPECT_EQ(entity.isPaused, c.paused) << c.what;
        EXPECT_EQ(entity.isEnabled, c.enabled) << c.what;
        EXPECT_EQ(entity.nextDueDate.has_value(), c.hasDue) << c.what;
        EXPECT_EQ(entity.statusSentence(now(), now()), c.sentence) << c.what;
    }
    // An entity is a copy: a later change of the break leaves it as it was.
    auto item = scheduler->list.front();
    const auto entity = LumivexBreakEntity::make(item, *scheduler, now());
    item->document()->info()->setName("Renamed");
    EXPECT_EQ(entity.name, "Micro");
}

// Every break paused (the tray's Pause, or pause without a break): the status says all are, and
// until when; one break paused alone is said as that break's.
TEST_F(IntentsTest, StatusSaysWhenEveryBreakIsPausedAndUntilWhen) {
    addBreak("Normal");
    addBreak("Micro");
    const Date until = now().addingTimeInterval(30 * 60);
    // The expected text comes from the function itself, so the test fixes its opening word and the
    // form for an endless pause, but not how the time of day is written.
    const QString untilText = LumivexIntents::untilText(until, now());
    EXPECT_TRUE(untilText.startsWith("until ")) << untilText.toStdString();
    EXPECT_EQ(LumivexIntents::untilText(Date::distantFuture(), now()), QStringLiteral("until resumed"));

    using Done = LumivexIntents::Done;
    // Only one of the two breaks is paused at this point, so the answer has to be about Normal and
    // not about all breaks.
    scheduler->list.front()->document()->state()->dates()->pausedUntil = until;
    EXPECT_EQ(said(run([&](Done d) { intents.getBreakStatus(QStringLiteral("normal"), d); })),
              "Normal is paused " + untilText + ".");
    // Micro's pause ends a minute after Normal's. From here on all breaks are paused, and the
    // expected text carries the earlier of the two ends.
    scheduler->list.back()->document()->state()->dates()->pausedUntil = until.addingTimeInterval(60);
    // Naming a break makes no difference once all are paused: both questions get the sentence
    // about all of them.
    for (const std::optional<QString>& asked : {std::optional<QString>(), std::optional<QString>("normal")})
        EXPECT_EQ(said(run([&](Done d) { intents.getBreakStatus(asked, d); })), "All breaks are paused " + untilText + ".");
}

// Covers the lookups that return lists. They leave out what they cannot offer without an error,
// unlike the commands, which have to say why they refuse.
TEST_F(IntentsTest, QueriesKeepOrderSkipDeletedAndMatchWithoutCaseOrAccents) {
    addBreak("Micro Break");
    addBreak("Café Pause");
    auto deleted = scheduler->add("Old", "micro break");  // same identifier, later in the list
    deleted->document()->state()->setPendingDeletion(true);
    auto hidden = addBreak("Hidden");
    hidden->document()->state()->setPendingDeletion(true);
    auto names = [](const IntentResult& r) {
        QStringList out;
        for (const auto& e : r.entities) out << e.name;
        return out;
    };
    // The result follows the order of the identifiers asked for, not of the list, so the café
    // comes first although it was added second. "hidden" is being deleted and "nope" does not
    // exist; both are dropped silently.
    EXPECT_EQ(names(run([&](auto d) { intents.entities({"café pause", "micro break", "hidden", "nope"}, d); })),
              QStringList({"Café Pause", "Micro Break"}));
    // With nothing asked for, the order is that of the scheduler's list.
    EXPECT_EQ(names(run([&](auto d) { intents.suggestedEntities(d); })), QStringList({"Micro Break", "Café Pause"}));
    EXPECT_EQ(names(run([&](auto d) { intents.entitiesMatching("micro", d); })), QStringList({"Micro Break"}));
    EXPECT_EQ(names(run([&](auto d) { intents.entitiesMatching("CAFE", d); })), QStringList({"Café Pause"}));
    EXPECT_EQ(names(run([&](auto d) { intents.entitiesMatching("hid", d); })), QStringList());

    // The first break with an identifier is the one; when it is being deleted, nothing is found.
    scheduler->list.front()->document()->state()->setPendingDeletion(true);
    EXPECT_TRUE(run([&](auto d) { intents.entities({"micro break"}, d); }).entities.empty());
    // The same break that a query leaves out gets an explicit refusal from a command.
    EXPECT_EQ(run([&](auto d) { intents.resumeBreaks(QStringLiteral("micro break"), d); }).error,
              LumivexIntents::breakGone);
}

// An identifier finds its break in any case; one that is no break's is said as no such break, and
// only a break being deleted as one that no longer exists.
TEST_F(IntentsTest, IdentifiersAreFoundInAnyCaseAndAnUnknownOneIsNoBreak) {
    const QString id = QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-90A1B2C3D4E5");
    // Replaces the lower-case name that addBreak gave as identifier, so a match with the
    // lower-case form below has to come from comparing without regard to case.
    addBreak("Rest")->document()->info()->setIdentifier(id);
    const QString unknown = QStringLiteral("00000000-0000-0000-0000-000000000001");
    struct Case {
        QString text;
        QString said;
    };
    for (const Case& c : {Case{id, "Rest"}, Case{id.toLower(), "Rest"},
                          Case{unknown, "error: " + LumivexIntents::noBreakWithIdentifier(unknown)},
                          Case{"Nope", "error: " + LumivexIntents::noSuchBreak("Nope")}}) {
        const IntentResult result = run([&](auto d) { intents.getBreakStatus(c.text, d); });
        // An answer with neither an error nor an entity becomes an empty string, which equals none
        // of the expected texts and so fails.
        EXPECT_EQ(result.error ? said(result) : result.entity ? result.entity->name : QString(), c.said) << c.text.toStdString();
    }
    EXPECT_EQ(run([&](auto d) { intents.entities({id.toLower()}, d); }).entities.size(), 1u);
    // Deleted since it was seen: gone, in any case.
    scheduler->list.clear();
    // The list is now empty, so this identifier and the unknown one both match nothing. They can
    // be told apart only by what was kept from the earlier lookups that found Rest, which is why
    // the list is cleared after them.
    EXPECT_EQ(run([&](auto d) { intents.getBreakStatus(id.toLower(), d); }).error, LumivexIntents::breakGone);
    EXPECT_EQ(LumivexIntents::noBreakWithIdentifier(unknown),
              "There is no break with the identifier \u201c00000000-0000-0000-0000-000000000001\u201d in Lumivex. Choose "
              "another break.");
}

// make-due on the real scheduler: the answer says what became of the break once its own priority
// rule has had its say, for a break of higher priority due at several distances from it.
TEST(MakeDueOnTheScheduler, TheAnswerSaysWhenThePriorityRuleSkipsTheBreak) {
    // A row gives the distance to the higher-priority break in seconds but the requested delay in
    // minutes; the two must be brought to one unit before they are compared.
    struct Case {
        const char* what;
        bool skipRule;        // Micro's "skip when a higher-priority break is due within 5 minutes"
        double normalDueIn;   // seconds from now to the higher-priority break
        qint64 makeDueIn;     // minutes given to make-due
        bool skipped;
    };
    // The gap counts from the time Micro is asked to be due, not from now. In the fourth row Micro
    // is due at 600 seconds and Normal at 720, a gap of 2 minutes, so it is skipped although
    // Normal is 12 minutes away. In the fifth the gap is 4200 - 600 = 3600 seconds, well outside
    // the 5 minutes.
    const Case cases[] = {
        {"higher break due in 3 minutes", true, 180, 0, true},
        {"higher break due in 3 minutes, rule off", false, 180, 0, false},
        {"higher break due in an hour", true, 3600, 0, false},
        {"made due in 10 minutes, higher break 2 minutes after", true, 720, 10, true},
        {"made due in 10 minutes, higher break an hour after", true, 4200, 10, false},
    };
    for (const Case& c : cases) {
        SchedulerHarness h;
        h.setNow(SchedulerHarness::local(2025, 1, 6, 9));
        // Read after setNow, and used as the one starting point for the due dates set and compared
        // below.
        const Date now = h.clock->now();
        // Normal comes first in the list: it is the break of higher priority.
        auto normal = h.addBreak(QStringLiteral("Normal"), [&](Break& b) {
            b.schedule()->setDurationInterval(std::make_shared<Interval>(10, Interval::Units::minute));
        });
        auto micro = h.addBreak(QStringLiteral("Micro"), [&](Break& b) {
            b.schedule()->setDurationInterval(std::make_shared<Interval>(30, Interval::Units::second));
            b.schedule()->setSkipForHigherPriority(c.skipRule);
            b.schedule()->setSkipForHigherPriorityInterval(std::make_shared<Interval>(5, Interval::Units::minute));
        });
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        // Set once the launch has worked out its due dates.
        normal->state()->dates()->nextDue = now.addingTimeInterval(c.normalDueIn);
        // Half an hour away, so neither requested delay, 0 or 10 minutes, matches the date Micro
        // already has.
        micro->state()->dates()->nextDue = now.addingTimeInterval(1800);
        // The adapter wraps the harness's scheduler, and the intents share its clock and queue, so
        // running that queue moves both the command and the scheduler's own work.
        LumivexIntents intents{std::make_shared<SchedulerControlAdapter>(h.scheduler, true), h.clock, h.queue};
        std::optional<IntentResult> out;
        intents.makeBreakDueIn(QStringLiteral("MICRO-ID"), c.makeDueIn, [&](const IntentResult& r) { out = r; });
        h.runPending();
        ASSERT_TRUE(out.has_value()) << c.what;
        ASSERT_FALSE(out->error) << c.what << ": " << out->error->toStdString();
        const QString answer = out->dialog;
        // Read after the queue has run, because the priority rule may have moved the break on from
        // the date the command gave it.
        const Date due = micro->state()->dates()->nextDue;
        if (c.skipped) {
            EXPECT_TRUE(answer.startsWith(QStringLiteral("Micro was skipped by its priority rule"))) << c.what << ": " << answer.toStdString();
            // It names where the break went, which is after the higher break, not where it was asked to be.
            EXPECT_GT(due, now.addingTimeInterval(c.normalDueIn)) << c.what;
            EXPECT_FALSE(answer.contains(QStringLiteral("is due now"))) << c.what;
        } else {
            const QString expected = c.makeDueIn == 0 ? QStringLiteral("Micro is due now.")
                                                       : QStringLiteral("Micro is due in %1.").arg(LumivexIntents::durationText(c.makeDueIn));
            // Compares only the beginning, since the answer goes on after this sentence.
            EXPECT_TRUE(answer.startsWith(expected)) << c.what << ": " << answer.toStdString();
            if (c.makeDueIn != 0) {
                EXPECT_EQ(due, now.addingTimeInterval(double(c.makeDueIn) * 60)) << c.what;
            }
        }
    }
}

// Whole hours and remaining minutes, leaving out a part that is zero unless both are: 60 is "1
// hour", but 0 is "0 minutes". 121 splits into 2 hours and 1 minute, each with its own singular or
// plural, and 1440 stays "24 hours" because there is no unit above the hour.
TEST(IntentTextTest, DurationText) {
    const std::pair<qint64, const char*> cases[] = {{0, "0 minutes"},      {1, "1 minute"},
                                                    {45, "45 minutes"},    {60, "1 hour"},
                                                    {90, "1 hour, 30 minutes"}, {1440, "24 hours"},
                                                    {121, "2 hours, 1 minute"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(LumivexIntents::durationText(minutes), text) << minutes;
}

}  // namespace
}  // namespace lumivex::testkit
