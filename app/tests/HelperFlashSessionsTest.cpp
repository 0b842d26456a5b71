// Flash actions reach the break window: on the running break's connection while a break runs, else
// on a connection of their own that closes a second after the flash.
#include "app/HelperFlashSessions.h"
#include "model/break/State.h"
#include "scheduler/SchedulerHelperSession.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/FakeHelper.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// The tests expect these bytes to reach the helper unchanged.
const QByteArray flashJSON = R"({"flash":{"hue":0,"saturation":1,"brightness":1,"alpha":1},"milliseconds":300,"effect":"fixed"})";

class HelperFlashSessionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sessions->attach(*h.scheduler);
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    }
    // Work passes between Qt's event loop and the harness's queue, so one round may only post the
    // next step; twenty rounds let a chain of steps finish. Timed steps still wait for h.advance.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            h.runPending();
        }
    }
    // Runs a flash and gives what its reply said (nothing at all: "no reply").
    struct Outcome {
        bool replied = false;
        std::optional<QString> error;
    };
    // The outcome is shared because the reply may come after this returns, as when the helper has
    // yet to answer; the caller can then look at it again later.
    std::shared_ptr<Outcome> flash(HelperFlashSession& session) {
        auto outcome = std::make_shared<Outcome>();
        session.flashScreen(flashJSON, [outcome](std::optional<QString> error) {
            EXPECT_FALSE(outcome->replied) << "a second reply";
            outcome->replied = true;
            outcome->error = std::move(error);
        });
        settle();
        return outcome;
    }

    // Order matters: the sessions need the connector, the harness needs the sessions, and sources
    // needs all three.
    std::shared_ptr<FakeHelperConnector> connector = std::make_shared<FakeHelperConnector>();
    std::shared_ptr<SchedulerSessions> sessions = std::make_shared<SchedulerSessions>(connector);
    SchedulerHarness h{sessions};
    FlashSessionSources sources = flashSessionSources(sessions, connector, h.queue);
};

// The break is due now, so advancing one second opens the helper's connection; once the helper
// reports StartingBreak, running() yields a session. The flash then travels over that same
// connection, and its reply waits until the helper answers the request's id.
TEST_F(HelperFlashSessionsTest, WhileABreakRunsTheFlashGoesOnItsConnection) {
    EXPECT_EQ(sources.running(), nullptr) << "no break runs yet";
    auto b = h.addBreak("Walk", [&](Break& b) { b.state()->dates()->nextDue = h.now(); });
    h.advance(1);
    settle();
    ASSERT_EQ(connector->opens, 1);
    auto helper = connector->helper();
    helper->report(ipc::StartingBreak{b->info()->identifier()});
    settle();

    auto running = sources.running();
    ASSERT_NE(running, nullptr);
    auto outcome = flash(*running);
    const auto request = helper->last<ipc::FlashScreen>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->options, flashJSON);
    EXPECT_EQ(connector->opens, 1) << "no second connection";
    EXPECT_FALSE(outcome->replied) << "the reply waits for the flash to be over";
    helper->answer(request->id);
    settle();
    EXPECT_TRUE(outcome->replied);
    EXPECT_EQ(outcome->error, std::nullopt);

    // Stopping it is not the end of the break's connection.
    running->stop();
    settle();
    EXPECT_FALSE(helper->isClosed());

    // The helper goes away with the break it had taken: a flash asked for now gets an error, never silence.
    helper->vanish();
    settle();
    EXPECT_EQ(sources.running(), nullptr);
    // An expired pointer stands for a helper already gone; the session must still reply, with an
    // error.
    auto late = std::make_shared<RunningBreakFlashSession>(std::weak_ptr<SchedulerHelperSession>());
    EXPECT_TRUE(flash(*late)->error);
}

TEST_F(HelperFlashSessionsTest, WithoutABreakAFlashOpensItsOwnConnectionAndClosesItASecondAfter) {
    auto temporary = sources.temporary();
    ASSERT_NE(temporary, nullptr);
    auto first = flash(*temporary);
    auto second = flash(*temporary);
    ASSERT_EQ(connector->opens, 1) << "both flashes on one connection";
    auto helper = connector->helper();
    // Both requests are needed, each with its own id, so the whole message list is searched;
    // last() would give just one.
    std::vector<qint64> ids;
    for (const auto& message : helper->received())
        if (const auto* request = std::get_if<ipc::FlashScreen>(&message)) ids.push_back(request->id);
    ASSERT_EQ(ids.size(), 2u);
    for (qint64 id : ids) helper->answer(id);
    settle();
    EXPECT_TRUE(first->replied && !first->error);
    EXPECT_TRUE(second->replied && !second->error);

    temporary->stop();
    // Half a second, then 0.6 more, makes 1.1: the first check falls before the one-second delay
    // is over, the second after it.
    h.advance(0.5);
    settle();
    EXPECT_FALSE(helper->isClosed()) << "closed before the helper had time to finish";
    h.advance(0.6);
    settle();
    EXPECT_TRUE(helper->isClosed());
    EXPECT_TRUE(flash(*temporary)->error) << "a stopped session takes no more flashes";
}

TEST_F(HelperFlashSessionsTest, AFlashThatCannotReachTheHelperIsAnsweredWithTheReason) {
    connector->reachable = false;
    // The temporary session lives to the end of this statement, and flash() settles before
    // returning, so the reply is in before the session is destroyed.
    auto outcome = flash(*sources.temporary());
    EXPECT_TRUE(outcome->replied);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(*outcome->error, "Connection refused");

    // A session dropped before its connection opened answers what waited.
    connector->reachable = true;
    auto dropped = sources.temporary();
    auto pending = std::make_shared<std::optional<QString>>();
    // Calls flashScreen directly, since flash() would settle and let the connection open before
    // the drop.
    dropped->flashScreen(flashJSON, [pending](std::optional<QString> error) { *pending = error.value_or("none"); });
    dropped.reset();
    settle();
    // Only that some reply came is checked: the optional stays empty if the callback never runs.
    EXPECT_TRUE(pending->has_value());
}

}  // namespace
}  // namespace lumivex::testkit
