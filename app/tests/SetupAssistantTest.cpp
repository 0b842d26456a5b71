/*
 * Drives the setup assistant through its own buttons and pickers, over a fake scheduler that keeps
 * the breaks in a list and logs the calls made on it. Each test begins with the assistant open on
 * the breaks page; a first Continue stores that page and shows the idle page, a second ends the
 * assistant. What was stored is read back from the scheduler, and the end shows in a counted
 * notification and in the idle detector moving from pendingSetup to eventMonitor. A test that
 * needs another first run sets the detector back to pendingSetup before opening the assistant
 * again.
 */
#include "ShellFixture.h"

#include "app/SetupWindowController.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "platform/testing/EventLoop.h"
#include "settings-ui/interval/IntervalPicker.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace lumivex::testkit {
namespace {

using Detector = Settings::Advanced::IdleDetector;

class SetupAssistantTest : public ::testing::Test {
protected:
    // The members are built in the order they are declared, and later ones use earlier ones: the
    // scheduler takes the settings, the centre takes the queue, and the subscription needs the
    // centre and the counter. Keep that order when adding to them.
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>(settings);
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>(queue);
    int closedNotifications = 0;
    // The check inside the observer runs in every test whose assistant closes with this
    // notification: the detector may move to its new value only after the observers have been
    // told.
    Subscription closed = center->addObserver(AppDelegate::setupAssistantDidCloseNotification(), [this](const Notification&) {
        ++closedNotifications;
        // The launch continues while the detector still waits for the setup.
        EXPECT_EQ(settings->advanced()->idleDetector(), Detector::pendingSetup);
    });
    // Turns null by itself once the window controller is deleted, so a test can see that the
    // assistant has ended, and TearDown closes only one that is still there.
    QPointer<SetupWindowController> controller;

    void SetUp() override { open(); }
    void TearDown() override {
        if (controller) controller->close();
    }
    void open() {
        controller = SetupWindowController::setupWindowController(scheduler, center);
        controller->showWindow();
    }
    SetupViewController* content() { return controller->viewController(); }
    // Gives null when another page is showing, which is why tests assert on it after going back.
    // Ask for it again after a page change rather than keeping the pointer.
    BreaksSetupController* breaksPage() { return qobject_cast<BreaksSetupController*>(content()->currentPage()); }
    // The event loop runs for a moment after the click, so that work the click left queued is done
    // before the test looks at the result.
    void pressContinue() {
        content()->continueButton()->click();
        runEventLoopFor(1);
    }
    // The same button reads "Skip" on the breaks page and "Go Back" on the idle page, so this ends
    // the assistant from the first and returns to the breaks from the second.
    void pressBack() {
        content()->previousButton()->click();
        runEventLoopFor(1);
    }
    SchedulerControl::BreakRef find(const QString& id) { return scheduler->breakWithIdentifier(id); }
    // Puts a break's schedule in one line, the duration first: 10 minutes in each hour reads "10
    // minutes every 1 hour".
    static QString schedule(const SchedulerControl::BreakRef& b) {
        const auto& s = *b->document()->schedule();
        return s.durationInterval()->amountWithFullUnitsName() + " every " + s.frequencyInterval()->amountWithFullUnitsName();
    }
};

TEST_F(SetupAssistantTest, ContinueTwiceAddsBothDefaultBreaks) {
    ASSERT_NE(breaksPage(), nullptr);
    EXPECT_EQ(content()->previousButton()->text(), "Skip");
    EXPECT_TRUE(breaksPage()->normalIncludeCheck->isChecked());
    EXPECT_TRUE(breaksPage()->microIncludeCheck->isChecked());
    EXPECT_TRUE(scheduler->list.empty());  // nothing is added before Continue

    pressContinue();
    EXPECT_EQ(content()->currentIndex(), 1u);
    EXPECT_EQ(content()->previousButton()->text(), "Go Back");
    pressContinue();

    // The fake scheduler finds a break by its plain name.
    ASSERT_TRUE(find("Normal") && find("Micro"));
    EXPECT_EQ(schedule(find("Normal")), schedule(BreaksSetupController::makeDefaultBreak("Normal")));
    EXPECT_EQ(find("Micro")->document()->info()->name(), "Micro");
    EXPECT_EQ(find("Normal")->document()->controls()->beginningSeconds(), 10);
    EXPECT_EQ(find("Micro")->document()->controls()->endingSeconds(), 2);
    EXPECT_TRUE(find("Micro")->document()->info()->comments().startsWith("Very brief and frequent breaks.  You"));
    EXPECT_EQ(find("Normal")->document()->state()->statusString(), "click to configure break");
    // The whole log is compared, so the order counts and nothing extra may be called: each break
    // is added and then reset, with its status text, before the next one is added.
    EXPECT_EQ(scheduler->calls, (QStringList{"addBreak Normal", "resetBreak Normal click to configure break",
                                             "addBreak Micro", "resetBreak Micro click to configure break"}));
    EXPECT_EQ(closedNotifications, 1);
    EXPECT_EQ(settings->advanced()->idleDetector(), Detector::eventMonitor);
    EXPECT_EQ(SetupWindowController::current(), nullptr);
}

TEST_F(SetupAssistantTest, DefaultBreaksHaveTheirGivenSchedules) {
    EXPECT_EQ(schedule(BreaksSetupController::makeDefaultBreak("Normal")), "10 minutes every 1 hour");
    EXPECT_EQ(schedule(BreaksSetupController::makeDefaultBreak("Micro")), "15 seconds every 15 minutes");
}

TEST_F(SetupAssistantTest, SkipAddsNothingButStillMovesIdleDetection) {
    // On the first page this is Skip. The empty call log says more than the empty list: no break
    // was added and then taken out again.
    pressBack();
    EXPECT_TRUE(scheduler->list.empty());
    EXPECT_TRUE(scheduler->calls.isEmpty());
    EXPECT_EQ(closedNotifications, 1);
    EXPECT_EQ(settings->advanced()->idleDetector(), Detector::eventMonitor);
    // The next request builds a new assistant.
    open();
    EXPECT_NE(breaksPage(), nullptr);
}

TEST_F(SetupAssistantTest, UncheckedMicroIsNotAddedAndComesBackUncheckedOnGoBack) {
    IntervalPicker* normalDuration = breaksPage()->normalDurationIntervalPicker;
    // The default of 10 minutes is replaced by typing over the amount cell; the units stay as they
    // were. Return is not pressed, so Continue has to take up a value that is still being typed.
    normalDuration->editCell(IntervalPicker::Cell::amount);
    QTest::keyClicks(normalDuration, "20");
    breaksPage()->microIncludeCheck->setChecked(false);
    EXPECT_FALSE(breaksPage()->microDurationIntervalPicker->isEnabled());
    pressContinue();
    EXPECT_FALSE(find("Micro"));
    ASSERT_TRUE(find("Normal"));
    EXPECT_EQ(schedule(find("Normal")), "20 minutes every 1 hour");
    EXPECT_EQ(find("Normal")->document()->controls()->beginningSeconds(), 10);

    pressBack();
    ASSERT_NE(breaksPage(), nullptr);
    EXPECT_FALSE(breaksPage()->microIncludeCheck->isChecked()) << "the page shows what Continue stored";
    EXPECT_EQ(breaksPage()->normalDurationIntervalPicker->amount(), 20);
    // A second Continue saves what exists instead of adding it again.
    pressContinue();
    // Counted over both presses of Continue: the first added Normal, the second may only save it.
    // Micro, unticked both times, is still absent.
    EXPECT_EQ(scheduler->calls.count("addBreak Normal"), 1);
    EXPECT_TRUE(scheduler->calls.contains("saveBreak Normal"));
    EXPECT_FALSE(find("Micro"));
}

// A default break unticked and Continue, then Go Back: the box shows it unticked, and however the
// assistant ends (Skip there, or Continue and Done) the break stays as stored: off when it was
// there already, absent when it was not.
TEST_F(SetupAssistantTest, AnUntickedBreakStaysUntickedAfterGoBackAndAsStoredHoweverTheAssistantEnds) {
    // Two breaks, there before or not, ended by Skip or by Done: eight runs in all. Each run ends
    // by opening the assistant again, so the next one, and TearDown after the last, has a window
    // to close.
    for (const char* which : {"Normal", "Micro"})
        for (const bool existed : {false, true})
            for (const bool skip : {false, true}) {
                SCOPED_TRACE(std::string(which) + (existed ? ", there before" : ", new") + (skip ? ", Skip" : ", Continue and Done"));
                controller->close();
                // Emptied after the old assistant has closed and before the new one opens, so that
                // it finds just the breaks this run puts there.
                scheduler->list.clear();
                // A new run of the assistant, as a new user's first launch has.
                settings->advanced()->setIdleDetector(Detector::pendingSetup);
                if (existed) {
                    scheduler->add("Normal");
                    scheduler->add("Micro");
                }
                open();
                // Looks the box up at every use, because the page showing after Go Back need not
                // be the one that was there before.
                const auto box = [&] {
                    return QString(which) == "Normal" ? breaksPage()->normalIncludeCheck : breaksPage()->microIncludeCheck;
                };
                ASSERT_TRUE(box()->isChecked());
                box()->setChecked(false);
                pressContinue();
                // Tells three outcomes apart, since a break switched off and a break that does not
                // exist would both count as "not on".
                const auto stored = [&] { return find(which) ? (find(which)->document()->state()->isEnabled() ? "on" : "off") : "absent"; };
                const std::string want = existed ? "off" : "absent";
                EXPECT_EQ(stored(), want);
                pressBack();
                ASSERT_NE(breaksPage(), nullptr);
                EXPECT_FALSE(box()->isChecked());
                // After Go Back the breaks page is showing, so one press of the left button is
                // Skip. The other way takes two presses of Continue: one to the idle page, one for
                // Done.
                if (skip) {
                    pressBack();
                } else {
                    pressContinue();
                    pressContinue();
                }
                EXPECT_EQ(controller, nullptr) << "the assistant has ended";
                // Asked again after the end, since closing must not bring back or switch on what
                // Continue stored as off or absent.
                EXPECT_EQ(stored(), want);
                settings->advanced()->setIdleDetector(Detector::pendingSetup);
                open();
            }
}

// A break comes round no sooner than it lasts: once the user is done with a picker (Return), the
// other one of the pair follows the value as typed, and only then.
TEST_F(SetupAssistantTest, APairOfPickersIsKeptInLineOnceAValueIsTyped) {
    IntervalPicker* normalDuration = breaksPage()->normalDurationIntervalPicker;
    IntervalPicker* normalFrequency = breaksPage()->normalFrequencyIntervalPicker;
    normalDuration->setFocus(Qt::MouseFocusReason);
    normalDuration->editCell(IntervalPicker::Cell::amount);
    // The units are minutes, so this makes 90 minutes, longer than the hour between breaks. Return
    // then raises the frequency to 90 minutes as well, and the duration just typed is kept.
    QTest::keyClicks(normalDuration, "90");
    EXPECT_EQ(normalFrequency->stringValue(), "1 hour") << "nothing follows while the value is typed";
    QTest::keyClick(normalDuration, Qt::Key_Return);
    EXPECT_EQ(normalFrequency->stringValue(), "90 minutes");

    IntervalPicker* microDuration = breaksPage()->microDurationIntervalPicker;
    IntervalPicker* microFrequency = breaksPage()->microFrequencyIntervalPicker;
    microFrequency->setFocus(Qt::MouseFocusReason);
    // The same rule from the other side. Micro starts as 15 seconds every 15 minutes; Down turns
    // the minutes into seconds, Left goes to the amount, and 5 is typed. A break every 5 seconds
    // cannot last 15, so here the duration comes down to 5 seconds.
    microFrequency->editCell(IntervalPicker::Cell::units);
    QTest::keyClick(microFrequency, Qt::Key_Down);
    QTest::keyClick(microFrequency, Qt::Key_Left);
    QTest::keyClicks(microFrequency, "5");
    QTest::keyClick(microFrequency, Qt::Key_Return);
    EXPECT_EQ(microDuration->stringValue(), "5 seconds");
    pressContinue();
    EXPECT_EQ(schedule(find("Normal")), "90 minutes every 90 minutes");
    EXPECT_EQ(schedule(find("Micro")), "5 seconds every 5 seconds");
}

// What the page shows after Go Back is what the due dates follow: a changed frequency starts the
// break's countdown again, as a first Continue does; an unchanged one is only saved.
TEST_F(SetupAssistantTest, AScheduleChangedAfterGoBackIsWhatTheDueDateFollows) {
    pressContinue();
    ASSERT_TRUE(find("Micro"));
    EXPECT_EQ(scheduler->calls.count("resetBreak Micro click to configure break"), 1);
    pressBack();
    IntervalPicker* microFrequency = breaksPage()->microFrequencyIntervalPicker;
    microFrequency->editCell(IntervalPicker::Cell::amount);
    QTest::keyClicks(microFrequency, "2");
    // Forgets the calls of the first Continue, so that the counts below speak only of the second
    // one.
    scheduler->calls.clear();
    pressContinue();
    // Takes the part after " every ", the frequency. The 2 minutes typed are still longer than
    // Micro's 15 seconds, so nothing else has to give way.
    EXPECT_EQ(schedule(find("Micro")).section(" every ", 1), "2 minutes");
    EXPECT_EQ(scheduler->calls.count("resetBreak Micro click to configure break"), 1) << scheduler->calls.join(", ").toStdString();
    EXPECT_EQ(scheduler->calls.count("resetBreak Normal click to configure break"), 0);
    EXPECT_TRUE(scheduler->calls.contains("saveBreak Normal"));
}

// The assistant has to know which breaks it added itself: those are deleted when unticked, while
// breaks that were there before it opened are only switched off, as the next test checks.
TEST_F(SetupAssistantTest, UncheckingABreakAddedInThisRunRemovesItAgain) {
    pressContinue();
    ASSERT_TRUE(find("Micro"));
    pressBack();
    breaksPage()->microIncludeCheck->setChecked(false);
    pressContinue();
    EXPECT_FALSE(find("Micro"));
    EXPECT_TRUE(scheduler->calls.contains("deleteBreak Micro"));
}

TEST_F(SetupAssistantTest, ReopeningNeverDeletesExistingBreaks) {
    // The assistant opened by SetUp has to go first, so that the one under test opens with both
    // breaks already in the scheduler.
    controller->close();
    // The user has disabled Micro since the first run.
    auto normal = scheduler->add("Normal");
    auto micro = scheduler->add("Micro");
    micro->document()->state()->setIsEnabled(false);
    open();
    EXPECT_FALSE(breaksPage()->microIncludeCheck->isChecked()) << "it is off";
    EXPECT_TRUE(breaksPage()->normalIncludeCheck->isChecked());

    // Continue with the boxes left as shown keeps both as they were.
    pressContinue();
    EXPECT_TRUE(find("Micro"));
    EXPECT_FALSE(micro->document()->state()->isEnabled());
    EXPECT_TRUE(normal->document()->state()->isEnabled());

    // Unchecking an existing break switches it off and keeps it with its history.
    pressBack();
    breaksPage()->normalIncludeCheck->setChecked(false);
    pressContinue();
    EXPECT_TRUE(find("Normal"));
    EXPECT_FALSE(normal->document()->state()->isEnabled());
    // The calls are joined into one text so that a deletion of either break would be found,
    // whatever name follows the word.
    EXPECT_FALSE(scheduler->calls.join(",").contains("deleteBreak"));
}

TEST_F(SetupAssistantTest, ClosingTheWindowClosesTheAssistantOnce) {
    // Closes the window itself, as its title bar would, rather than through the controller. The
    // notification is expected during the close, without running the event loop, and just once.
    controller->window()->close();
    EXPECT_EQ(closedNotifications, 1);
    EXPECT_TRUE(scheduler->list.empty());
}

// Escape, wherever the keyboard is in the window, leaves the assistant as Skip does: on the breaks
// page nothing is added; after Continue the breaks added stay.
TEST_F(SetupAssistantTest, EscapeClosesTheAssistantAsSkipDoes) {
    for (const bool afterContinue : {false, true}) {
        SCOPED_TRACE(afterContinue ? "on the idle page" : "on the breaks page");
        if (afterContinue) {
            // The first round has ended the assistant SetUp opened, so the second needs a new
            // first run, taken on to the idle page.
            settings->advanced()->setIdleDetector(Detector::pendingSetup);
            open();
            pressContinue();
        }
        // The counter carries over from the first round, so each round compares with its own
        // starting value.
        const int before = closedNotifications;
        // The key is sent to a button holding the focus, not to the window, to show that Escape
        // works from inside the page.
        QWidget* focus = content()->continueButton();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        runEventLoopFor(1);
        EXPECT_EQ(closedNotifications, before + 1);
        EXPECT_FALSE(SetupWindowController::current());
        EXPECT_EQ(settings->advanced()->idleDetector(), Detector::eventMonitor);
        // Leaving from the idle page keeps the 2 breaks Continue added; leaving from the breaks
        // page leaves the list at 0.
        EXPECT_EQ(scheduler->list.size(), afterContinue ? 2u : 0u);
    }
}

}  // namespace
}  // namespace lumivex::testkit
