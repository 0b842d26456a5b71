// What the desktop is told of a break or the settings not saved for their size: once when a save is
// first refused, however many saves the typing asks for, and again at a quit that leaves the edits
// off the disk.
#include "app/SchedulerWiring.h"
#include "core/AbstractJSON.h"
#include "model/break/Info.h"
#include "model/settings/Rule.h"
#include "model/settings/Rules.h"
#include "model/settings/SettingsManager.h"
#include "platform/media/testing/FakeMedia.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// A comment typed key by key past the size a break may hold, saved at every pause as the program
// saves it, then shortened but not enough: one notification. The quit that follows tells it again.
TEST(NotSavedForSize, ABreakTypedPastTheLimitIsToldOnceAndAgainAtTheQuit) {
    SchedulerHarness h;
    auto notifications = std::make_shared<FakeUserNotifications>();
    SchedulerSubsystems subsystems;
    subsystems.notifications = notifications;
    h.scheduler = makeScheduler(h.scheduler->services(), subsystems);
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    auto walk = h.addBreak("Walk");
    // As the program saves a break: through the scheduler, on its main queue.
    const auto save = [&] {
        h.scheduler->persistence().saveBreak(walk);
        h.runPending();
    };
    const QString start(AbstractJSON::maximumUserSize - 4096, QLatin1Char('x'));
    walk->info()->setComments(start);
    save();
    ASSERT_TRUE(notifications->requests.empty());

    QString typed = start;
    for (int pause = 0; pause < 8; ++pause) {
        typed += QString(1000, QLatin1Char('y'));
        walk->info()->setComments(typed);
        save();
    }
    for (int pause = 0; pause < 3; ++pause) {
        typed.chop(500);
        walk->info()->setComments(typed);
        save();
    }
    ASSERT_EQ(notifications->requests.size(), 1u);
    EXPECT_EQ(notifications->requests[0].title, "The break \u201cWalk\u201d was not saved");
    EXPECT_TRUE(notifications->requests[0].body.endsWith("Shorten its comments to save it."))
        << notifications->requests[0].body.toStdString();

    {
        // The notification service never answers: the quit waits its time, no more, lets the
        // notice go and says so.
        LogCapture logs;
        tellNotSavedAtQuit(h.breakManager.get(), h.settingsManager.get(), notifications, 10);
        ASSERT_EQ(notifications->requests.size(), 2u);
        EXPECT_EQ(notifications->requests[1].title, "Changes not saved");
        EXPECT_TRUE(notifications->requests[1].body.contains("the break \u201cWalk\u201d"))
            << notifications->requests[1].body.toStdString();
        EXPECT_EQ(notifications->withdrawn, std::vector<QString>{notifications->requests[1].identifier});
        // The notice told while editing still waits; the quit's own is let go of.
        EXPECT_EQ(notifications->pendingIdentifiers, std::vector<QString>{notifications->requests[0].identifier});
        EXPECT_TRUE(logs.contains("Changes not saved could not be told: the notification service did not answer"))
            << logs.lines().join('\n').toStdString();
    }

    // Saved once it is short enough: a quit then says nothing.
    walk->info()->setComments("short");
    save();
    tellNotSavedAtQuit(h.breakManager.get(), h.settingsManager.get(), notifications, 10);
    EXPECT_EQ(notifications->requests.size(), 2u);
}

// The settings likewise, and the notification says what to shorten.
TEST(NotSavedForSize, SettingsTypedPastTheLimitAreToldOnceWithWhatToShorten) {
    using Rule = Settings::Rules::Rule;
    SchedulerHarness h;
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    auto notifications = std::make_shared<FakeUserNotifications>();
    tellRefusedSettingsSaves(*h.settingsManager, notifications, {});
    auto rule = std::make_shared<Rule>();
    rule->kind = Rule::Kind::calendar;
    for (qsizetype length = AbstractJSON::maximumUserSize - 2000; length < AbstractJSON::maximumUserSize + 6000;
         length += 1000) {
        rule = std::make_shared<Rule>(*rule);
        rule->filter = QString(length, QLatin1Char('f'));
        h.settingsManager->settings()->rules()->setItems({rule});
        h.scheduler->persistence().saveSettings();
        h.runPending();
    }
    ASSERT_EQ(notifications->requests.size(), 1u);
    EXPECT_EQ(notifications->requests[0].title, "The settings were not saved");
    EXPECT_TRUE(notifications->requests[0].body.contains("the rules")) << notifications->requests[0].body.toStdString();

    tellNotSavedAtQuit(h.breakManager.get(), h.settingsManager.get(), notifications, 10);
    ASSERT_EQ(notifications->requests.size(), 2u);
    EXPECT_TRUE(notifications->requests[1].body.contains("the settings"));
}

}  // namespace
}  // namespace lumivex::testkit
