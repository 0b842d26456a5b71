/*
 * Covers a success-or-failure value and its delivery to a callback on the main thread. The first
 * test reads the cases directly. The other two call send and then turn the event loop by hand,
 * because nothing is delivered until that loop runs. They need an application object that already
 * exists and belongs to the main thread.
 */
#include "foundation/Result.h"

#include "FoundationTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using zarvo::Result;

namespace {

// Runs the main thread's event loop until the condition holds or a generous deadline passes.
template <typename Condition>
bool processEventsUntil(Condition done) {
    // Each pass is limited to 50 ms, after which the condition and the 10 s deadline are tested
    // again.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Asked once more, so a condition met during the last pass still counts.
    return done();
}

}  // namespace

TEST(Result, CasesAndAccessors) {
    const auto ok = Result<int>::success(42);
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_FALSE(ok.isFailure());
    EXPECT_EQ(ok.value(), 42);
    EXPECT_FALSE(ok.error().has_value());

    const auto failed = Result<int>::failure(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_FALSE(failed.isSuccess());
    EXPECT_TRUE(failed.isFailure());
    EXPECT_FALSE(failed.value().has_value());
    ASSERT_TRUE(failed.error().has_value());
    try {
        // An exception_ptr cannot be read directly; rethrowing it recovers the type and message.
        std::rethrow_exception(*failed.error());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }

    // Value and error of the same type stay apart.
    const auto sameTypes = Result<QString, QString>::failure(QStringLiteral("no"));
    EXPECT_TRUE(sameTypes.isFailure());
    EXPECT_FALSE(sameTypes.value().has_value());
    EXPECT_EQ(sameTypes.error(), QStringLiteral("no"));
}

TEST(Result, SendOnTheMainThreadWaitsForTheCurrentWork) {
    int calls = 0;
    std::optional<int> received;
    Result<int>::success(7).send([&](const Result<int>& r) {
        ++calls;
        received = r.value();
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    });
    // No events have been processed since send, so a count of 1 here would mean a direct call.
    EXPECT_EQ(calls, 0) << "delivered before the caller's work finished";
    ASSERT_TRUE(processEventsUntil([&] { return calls > 0; }));
    // One more pass gives a duplicate delivery the chance to appear before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, 7);
}

TEST(Result, SendFromAnotherThreadArrivesOnTheMainThreadInOrder) {
    std::vector<int> order;
    bool allOnMain = true;
    // The main thread is blocked in join while the worker sends, so callbacks run only afterwards,
    // in the loop below. That is why order and allOnMain need no lock.
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            Result<int, QString>::success(i).send([&](Result<int, QString> r) {
                allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
                order.push_back(r.value().value_or(-1));
            });
        }
        // A failure must keep its place behind the five successes: 99 marks it as intact, -1 as
        // damaged.
        Result<int, QString>::failure(QStringLiteral("late")).send([&](Result<int, QString> r) {
            order.push_back(r.isFailure() && r.error() == QStringLiteral("late") ? 99 : -1);
        });
    });
    worker.join();
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 6; }));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 99}));
}
