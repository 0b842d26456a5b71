/*
 * Checks how the health manager asks for access and saves mindfulness sessions, using a fake store
 * whose answers each test sets. Authorization answers arrive through the queue, so a test has to
 * run the pending work before it looks at a result. Saving needs no such step: the fake store and
 * the captured log are checked right after the call.
 */
#include "activity/HealthManager.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Status = HealthStore::AuthorizationStatus;

class HealthManagerTest : public ::testing::Test {
protected:
    // The answer must still be missing when the call returns, because it is delivered on the
    // queue. It is written to a local variable, so the queue is run before the function ends.
    std::optional<bool> authorizeAccess() {
        std::optional<bool> got;
        manager.authorizeAccess([&](bool granted) { got = granted; });
        EXPECT_FALSE(got) << "answered inside the call";
        queue->runPending();
        return got;
    }

    std::shared_ptr<testkit::FakeHealthStore> store = std::make_shared<testkit::FakeHealthStore>();
    std::shared_ptr<testkit::ManualQueue> queue = std::make_shared<testkit::ManualQueue>();
    HealthManager manager{store, queue};
};

// The settings add up from step to step. Once the request itself fails, the authorized status set
// just before no longer helps, and the later steps keep that failure.
TEST_F(HealthManagerTest, OnlyASharingAuthorizedAnswerGrantsAccess) {
    EXPECT_EQ(authorizeAccess(), true);
    store->status = Status::sharingDenied;
    EXPECT_EQ(authorizeAccess(), false);
    store->status = Status::notDetermined;
    EXPECT_EQ(authorizeAccess(), false);
    store->status = Status::sharingAuthorized;
    store->grantSuccess = false;
    EXPECT_EQ(authorizeAccess(), false);
    store->grantError = QStringLiteral("denied by policy");
    EXPECT_EQ(authorizeAccess(), false);
    store->supported = false;
    EXPECT_EQ(authorizeAccess(), false);
}

// A failed request without an error text counts as cancelled, while one with a text passes that
// text on. The result holds one or the other.
TEST_F(HealthManagerTest, AuthorizationFailuresKeepTheirCause) {
    std::optional<HealthManager::AuthorizationResult> got;
    store->grantSuccess = false;
    manager.authorize([&](const auto& result) { got = result; });
    queue->runPending();
    ASSERT_TRUE(got);
    EXPECT_EQ(std::get<HealthManager::HealthError>(*got), HealthManager::HealthError::cancelled);

    store->grantError = QStringLiteral("denied by policy");
    manager.authorize([&](const auto& result) { got = result; });
    queue->runPending();
    EXPECT_EQ(std::get<QString>(*got), QStringLiteral("denied by policy"));
}

// A session of no length, from 500 to 500, is saved like the one from 100 to 400. Only the one
// from 900 to 600 is refused, which leaves two in the store and a line in the log.
TEST_F(HealthManagerTest, SavesSessionsAsGivenAndRefusesOnesThatEndBeforeTheyStart) {
    testkit::LogCapture log;
    manager.saveMindfulness(Date(100), Date(400));
    manager.saveMindfulness(Date(500), Date(500));
    manager.saveMindfulness(Date(900), Date(600));
    ASSERT_EQ(store->saved.size(), 2u);
    EXPECT_EQ(store->saved[0].start, Date(100));
    EXPECT_EQ(store->saved[0].end, Date(400));
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to save mindfulness: the session starts")));

    store->saveError = QStringLiteral("disk full");
    manager.saveMindfulness(Date(100), Date(400));
    EXPECT_TRUE(log.dumps().contains(QStringLiteral("Unable to save mindfulness: disk full")));

    store->supported = false;
    // The log still holds the disk error, so it is emptied first. Without health support even a
    // reversed session then adds no dump.
    log.clear();
    manager.saveMindfulness(Date(900), Date(600));
    EXPECT_TRUE(log.dumps().isEmpty());
}

}  // namespace
}  // namespace lumivex
