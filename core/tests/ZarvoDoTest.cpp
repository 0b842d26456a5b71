#include "core/ZarvoDo.h"

#include "platform/QtMainQueue.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using lumivex::QtMainQueue;
using lumivex::ZarvoDo;
using lumivex::testkit::ManualQueue;
using lumivex::testkit::runEventLoopUntil;

namespace {

// The shared instance over a manual queue, so every test drives time itself.
struct ZarvoDoManual : ::testing::Test {
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    QStringList ran;

    void SetUp() override { ZarvoDo::setDefaultDo(std::make_shared<ZarvoDo>(queue)); }
    void TearDown() override { ZarvoDo::setDefaultDo(nullptr); }

    ZarvoDo::Block record(const QString& what) {
        return [this, what] { ran << what; };
    }
    // Records where the block ran: "m" on the main queue, "b" on the background queue.
    ZarvoDo::Block recordWhere(const QString& what) {
        return [this, what] {
            ran << what + (queue->isMainThread() ? "@m" : queue->background().isCurrent() ? "@b" : "@?");
        };
    }
    QStringList pending() const { return ZarvoDo::defaultDo()->pendingIdentifiers(); }
};

}  // namespace

TEST_F(ZarvoDoManual, MainWorkNeverRunsInsideTheCall) {
    ZarvoDo::doInMain(nullptr);
    ZarvoDo::doInMain(record("1"));
    ZarvoDo::afterDoInMain(0, record("2"));
    ZarvoDo::afterDoInMain(-5, record("3"));
    ZarvoDo::afterDoInMain(std::nan(""), record("4"));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(queue->pendingCount(), 4u);
    queue->runPending();
    EXPECT_EQ(ran, (QStringList{"1", "2", "3", "4"}));
}

TEST_F(ZarvoDoManual, SoonestAndImmediatelyRunInlineOnlyOnMain) {
    ZarvoDo::doSoonestInMain(record("soonest"));
    ZarvoDo::doImmediatelyInMain(record("immediately"));
    EXPECT_EQ(ran, (QStringList{"soonest", "immediately"}));

    ran.clear();
    ZarvoDo::doInBackground([&] {
        ZarvoDo::doSoonestInMain(recordWhere("soonest"));
        ran << "after soonest";
        ZarvoDo::doImmediatelyInMain(recordWhere("immediately"));  // the caller waits for it
        ran << "after immediately";
    });
    queue->runPending(ManualQueue::Side::Background);
    EXPECT_EQ(ran, (QStringList{"after soonest", "immediately@m", "after immediately"}));
    queue->runPending();
    EXPECT_EQ(ran.last(), "soonest@m");
}

TEST_F(ZarvoDoManual, BackgroundThenMain) {
    struct Case {
        const char* name;
        bool background, main;
        QStringList expected;
    };
    const Case cases[] = {
        {"both", true, true, {"bg@b", "main@m"}},
        {"background only", true, false, {"bg@b"}},
        {"main only", false, true, {"main@m"}},
        {"neither", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        ZarvoDo::doInBackground(c.background ? recordWhere("bg") : nullptr, c.main ? recordWhere("main") : nullptr);
        // The main block is not even submitted before the background block has finished.
        EXPECT_EQ(queue->pendingCount(ManualQueue::Side::Main), c.background || !c.main ? 0u : 1u);
        queue->runPending();
        EXPECT_EQ(ran, c.expected);
    }
}

TEST_F(ZarvoDoManual, DelayedWorkRunsAtItsDeadline) {
    ZarvoDo::afterDoInMain(2.0, record("main 2s"));
    ZarvoDo::after(1.0, recordWhere("bg 1s"), recordWhere("then"));
    ZarvoDo::afterDoInBackground(3.0, recordWhere("bg 3s"));
    ZarvoDo::afterDoInMain(std::numeric_limits<double>::infinity(), record("never"));
    ZarvoDo::afterDoInMain(1e12, record("never either"));  // beyond the nanosecond count
    queue->advance(0.999);
    EXPECT_TRUE(ran.isEmpty());
    queue->advance(0.001);
    EXPECT_EQ(ran, (QStringList{"bg 1s@b", "then@m"}));
    queue->advance(5);
    EXPECT_EQ(ran, (QStringList{"bg 1s@b", "then@m", "main 2s", "bg 3s@b"}));
    EXPECT_EQ(queue->pendingCount(), 0u);
}

TEST_F(ZarvoDoManual, ANewSchedulingUnderTheSameIdentifierReplacesTheOld) {
    ZarvoDo::after(5, "save", record("first bg"), record("first main"));
    queue->advance(2);
    ZarvoDo::afterDoInMain(5, "save", record("second"));
    queue->advance(60);
    EXPECT_EQ(ran, (QStringList{"second"}));
    EXPECT_TRUE(pending().isEmpty());

    // Both blocks empty: only the cancellation.
    ZarvoDo::afterDoInMain(5, "save", record("third"));
    ZarvoDo::after(5, "save", nullptr, nullptr);
    EXPECT_TRUE(pending().isEmpty());
    queue->advance(60);
    EXPECT_EQ(ran, (QStringList{"second"}));

    // A null identifier is plain work that nothing can cancel.
    ZarvoDo::afterDoInMain(1, QString(), record("plain"));
    ZarvoDo::cancel(QString());
    queue->advance(2);
    EXPECT_EQ(ran.last(), "plain");
}

TEST_F(ZarvoDoManual, CancelStopsPendingWorkAndIgnoresFinishedOrUnknown) {
    ZarvoDo::afterDoInBackground(5, "a", record("a"));
    ZarvoDo::afterDoInMain(5, "b", record("b"));
    ZarvoDo::after(5, "c", record("c bg"), record("c main"));
    EXPECT_EQ(pending(), (QStringList{"a", "b", "c"}));
    ZarvoDo::cancel("b");
    ZarvoDo::cancel("unknown");
    queue->advance(5);
    EXPECT_EQ(ran, (QStringList{"a", "c bg", "c main"}));
    EXPECT_TRUE(pending().isEmpty()) << "finished work forgets its identifier";
    ZarvoDo::cancel("a");

    // Cancelled while its background block runs: the running part finishes, main still follows.
    ran.clear();
    ZarvoDo::after(1, "d", [&] {
        ZarvoDo::cancel("d");
        ran << "d bg";
    }, record("d main"));
    queue->advance(2);
    EXPECT_EQ(ran, (QStringList{"d bg", "d main"}));
}

TEST_F(ZarvoDoManual, DoNowRunsAtOnceOnTheCallersThreadAndNeverAgain) {
    ZarvoDo::after(60, "report", recordWhere("bg"), recordWhere("main"));
    ZarvoDo::doNow("report");
    EXPECT_EQ(ran, (QStringList{"bg@m"})) << "the background block ran inside the call, on the caller's thread";
    EXPECT_TRUE(pending().isEmpty());
    queue->runPending();
    EXPECT_EQ(ran, (QStringList{"bg@m", "main@m"}));
    queue->advance(120);
    EXPECT_EQ(ran.size(), 2) << "the deadline passes without effect";

    ZarvoDo::doNow("report");  // nothing pending
    ZarvoDo::doNow(QString());
    EXPECT_EQ(ran.size(), 2);
}

TEST_F(ZarvoDoManual, DoNowOfMainWorkFromAnotherThreadStillRunsItOnMain) {
    ZarvoDo::afterDoInMain(60, "ui", recordWhere("ui"));
    ZarvoDo::doInBackground([] { ZarvoDo::doNow("ui"); });
    queue->runPending(ManualQueue::Side::Background);
    EXPECT_EQ(ran, (QStringList{"ui@m"}));
    queue->advance(120);
    EXPECT_EQ(ran.size(), 1);
}

TEST_F(ZarvoDoManual, DoAllNowWithPrefix) {
    struct Case {
        QString prefix;
        QStringList runs;
    };
    const Case cases[] = {
        {"", {"break", "break.1", "break.2", "Break.3", "other"}},
        {QString(), {"break", "break.1", "break.2", "Break.3", "other"}},
        {"break", {"break", "break.1", "break.2"}},
        {"break.", {"break.1", "break.2"}},
        {"Break", {"Break.3"}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        ran.clear();
        for (const QString id : {"break", "break.1", "break.2", "Break.3", "other"}) {
            ZarvoDo::afterDoInBackground(30, id, record(id));
        }
        ZarvoDo::doAllNowWithPrefix(c.prefix);
        EXPECT_EQ(ran, c.runs);
        for (const QString id : {"break", "break.1", "break.2", "Break.3", "other"}) ZarvoDo::cancel(id);
        queue->advance(60);
        EXPECT_EQ(ran, c.runs);
    }
}

TEST_F(ZarvoDoManual, WorkThatSchedulesItsOwnIdentifierAgainStaysCancellable) {
    // A poll that re-arms itself: the newer scheduling must not be forgotten when the older ends.
    int polls = 0;
    std::function<void()> poll = [&] {
        ++polls;
        ZarvoDo::afterDoInMain(1, "poll", poll);
    };
    ZarvoDo::afterDoInMain(1, "poll", poll);
    queue->advance(3);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(pending(), (QStringList{"poll"}));
    ZarvoDo::cancel("poll");
    queue->advance(10);
    EXPECT_EQ(polls, 3);

    // The same through doNow, with a background block and a main block.
    ZarvoDo::after(5, "job", [] { ZarvoDo::afterDoInMain(5, "job", [] {}); }, record("job main"));
    ZarvoDo::doNow("job");
    queue->runPending();
    EXPECT_EQ(pending(), (QStringList{"job"}));
}

TEST_F(ZarvoDoManual, BlocksMayCallZarvoDoFromInsideWithoutDeadlock) {
    ZarvoDo::after(1, "outer", [&] {
        ZarvoDo::cancel("other");
        ZarvoDo::afterDoInMain(1, "inner", record("inner"));
        ZarvoDo::doNow("inner");
        ZarvoDo::doAllNowWithPrefix("nothing");
        ran << "outer";
    }, nullptr);
    ZarvoDo::afterDoInMain(5, "other", record("other"));
    queue->advance(10);
    EXPECT_EQ(ran, (QStringList{"inner", "outer"}));
}

// ---- the same on the real event loop and worker thread ----

namespace {

struct ZarvoDoQt : ::testing::Test {
    std::shared_ptr<QtMainQueue> queue = std::make_shared<QtMainQueue>();
    std::mutex mutex;
    QStringList ran;
    std::thread::id mainId = std::this_thread::get_id();

    void SetUp() override { ZarvoDo::setDefaultDo(std::make_shared<ZarvoDo>(queue)); }
    void TearDown() override { ZarvoDo::setDefaultDo(nullptr); }

    ZarvoDo::Block record(const QString& what) {
        return [this, what] {
            std::lock_guard lock(mutex);
            ran << what + (std::this_thread::get_id() == mainId ? "@m" : "@b");
        };
    }
    // A list of its own, not one sharing its storage with `ran`: the worker may grow that storage in
    // place once it sees itself as the only holder, and the copy's release would not be ordered before.
    QStringList snapshot() {
        std::lock_guard lock(mutex);
        return QStringList(ran.cbegin(), ran.cend());
    }
    bool waitFor(int count) {
        return runEventLoopUntil([&] { return snapshot().size() >= count; });
    }
};

}  // namespace

TEST_F(ZarvoDoQt, OrderingOnTheEventLoop) {
    ZarvoDo::afterDoInMain(0.03, record("late"));
    ZarvoDo::doInMain(record("1"));
    ZarvoDo::afterDoInMain(0, record("2"));
    // After the two delays are set: a thread's start (slow under the race checker) between them could
    // take longer than the 30 ms that order them.
    ZarvoDo::doInBackground(record("bg"), record("after bg"));
    ZarvoDo::doSoonestInMain(record("inline"));
    EXPECT_TRUE(snapshot().contains("inline@m"));
    EXPECT_FALSE(snapshot().contains("1@m"));
    ASSERT_TRUE(waitFor(6));
    const QStringList all = snapshot();
    QStringList mainOnly = all.filter("@m");
    mainOnly.removeAll("after bg@m");
    EXPECT_EQ(mainOnly, (QStringList{"inline@m", "1@m", "2@m", "late@m"})) << all.join(", ").toStdString();
    EXPECT_LT(all.indexOf("bg@b"), all.indexOf("after bg@m"));
}

TEST_F(ZarvoDoQt, CancelAndReplaceOnTheEventLoop) {
    // The replaced and the cancelled work would come well after they are replaced or cancelled,
    // even on a slow machine or under the thread checker, and well before the marker.
    ZarvoDo::after(0.3, "id", record("first bg"), record("first main"));
    ZarvoDo::afterDoInMain(0.04, "id", record("second"));
    ZarvoDo::afterDoInBackground(0.3, "gone", record("gone"));
    ZarvoDo::cancel("gone");
    ZarvoDo::afterDoInMain(0.6, "marker", record("marker"));
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(snapshot(), (QStringList{"second@m", "marker@m"}));
    EXPECT_TRUE(ZarvoDo::defaultDo()->pendingIdentifiers().isEmpty());
}

TEST_F(ZarvoDoQt, ImmediatelyFromTheBackgroundWaitsForTheMainThread) {
    std::atomic<bool> done{false};
    ZarvoDo::doInBackground([&] {
        ZarvoDo::doImmediatelyInMain(record("main"));
        record("after")();
        done = true;
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return done.load(); }));
    EXPECT_EQ(snapshot(), (QStringList{"main@m", "after@b"}));
}

TEST_F(ZarvoDoQt, ManyThreadsSchedulingCancellingAndRunningEarly) {
    // The table of pending work is shared by every thread that schedules, cancels, runs early or
    // finishes work; hammer it from several threads at once.
    struct Counts {
        std::atomic<int> background{0}, mainExpected{0}, main{0};
    };
    // Held by the blocks themselves: a block still in flight when the test ends touches nothing dead.
    const auto counts = std::make_shared<Counts>();
    constexpr int threads = 6, rounds = 400;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([counts, t] {
            std::mt19937 random(t);
            for (int i = 0; i < rounds; ++i) {
                const QString id = QStringLiteral("job.%1").arg(random() % 8);
                const double delay = 0.001 * (random() % 3);
                switch (random() % 5) {
                case 0: ZarvoDo::afterDoInBackground(delay, id, [counts] { ++counts->background; }); break;
                case 1:
                    ZarvoDo::after(
                        delay, id,
                        [counts] {
                            ++counts->background;
                            ++counts->mainExpected;
                        },
                        [counts] { ++counts->main; });
                    break;
                case 2: ZarvoDo::cancel(id); break;
                case 3: ZarvoDo::doNow(id); break;
                case 4: ZarvoDo::doAllNowWithPrefix(QStringLiteral("job.")); break;
                }
            }
        });
    }
    for (auto& w : workers) w.join();  // none of their calls waits for the main thread
    ZarvoDo::doAllNowWithPrefix(QString());
    // The background queue is serial: once this marker has run, so has every block before it.
    std::atomic<bool> marker{false};
    ZarvoDo::defaultDo()->backgroundQueue().async([&marker] { marker = true; });
    ASSERT_TRUE(runEventLoopUntil([&] { return marker.load(); }));
    ASSERT_TRUE(runEventLoopUntil([&] {
        return counts->main == counts->mainExpected && ZarvoDo::defaultDo()->pendingIdentifiers().isEmpty();
    }));
    EXPECT_GT(counts->background.load(), 0);
}
