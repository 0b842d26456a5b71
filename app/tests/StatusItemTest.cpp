/*
 * Checks what the tray item shows and does: the computed title, image and tool tip, the item's
 * reaction to launch and tray host changes, its clicks, its quick command menu and the pie label.
 * The display tests build breaks in a fake scheduler, set dates on their models and pass the
 * scheduler's list to a compute function together with the queue's current time. The item tests
 * hand over callbacks that record into locals, then advance the manual queue or report a host
 * change and compare what was recorded. Time stands still unless a test advances the queue, so
 * expected texts can be exact to the second.
 */
#include "app/PieImageFactory.h"
#include "app/StatusItem.h"
#include "app/StatusItemDisplay.h"
#include "app/tests/FakeScheduler.h"
#include "app/tests/ShellFixture.h"
#include "core/DateHelpers.h"
#include "core/Interval.h"
#include "core/widgets/TargetAction.h"
#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "model/settings/Options.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsChanges.h"
#include "model/settings/SettingsOptions.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// A fixed clock for the breaks' own pause questions and the item, and a fake scheduler.
class StatusFixture : public ::testing::Test {
protected:
    // The clock is set on the Break::State class and not on one object, so it would outlast this
    // fixture. TearDown takes it away again, so that a later test does not run on the clock of a
    // finished one.
    void SetUp() override { Break::State::setClock(queue->clock()); }
    void TearDown() override { Break::State::setClock(nullptr); }

    // Read afresh from the queue's clock at each call, so a date built from it after
    // queue->advance() is later than one built before.
    Date now() const { return queue->clock()->now(); }
    // dueIn counts seconds from the fixed now, and a negative value makes an overdue break. The
    // duration is cut to whole seconds by the cast. The returned reference gives a test access to
    // the same model that display() reads through the scheduler's list, so dates may still be
    // changed after adding.
    SchedulerControl::BreakRef addBreak(const QString& name, double dueIn, double durationSeconds = 300) {
        auto item = scheduler->add(name);
        auto& model = *item->document();
        model.state()->dates()->nextDue = now().addingTimeInterval(dueIn);
        model.schedule()->setDurationInterval(std::make_shared<Interval>(qint64(durationSeconds), Interval::Units::second));
        return item;
    }
    // Writes the date straight into the model and goes round the scheduler, so the pause leaves no
    // entry in the fake's list of calls.
    static void pause(const SchedulerControl::BreakRef& item, Date until) {
        item->document()->state()->dates()->pausedUntil = until;
    }
    // Computes from the scheduler's list as it is at this moment; a change to a model shows only
    // in a later call. Change logging is switched on because the tests also compare the log line
    // that comes with the result.
    StatusItemDisplay::Result display(qint64 titleKind, qint64 iconKind = 5, bool onlyLong = false) {
        StatusItemDisplay::Options options;
        options.titleKind = titleKind;
        options.iconKind = iconKind;
        options.statusOnlyLong = onlyLong;
        options.logChanges = true;
        return StatusItemDisplay::compute(scheduler->list, options, now());
    }

    // Created anew for each test, since gtest builds a fresh fixture object every time; breaks and
    // recorded calls do not carry over from one test to the next.
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
};

// ---- The countdown text ----

TEST(StatusIntervalTest, CountdownsShowTheCurrentSecondAndDurationsWholeSeconds) {
    struct Case {
        double seconds;
        bool countdown;
        const char* text;
    };
    // A countdown agrees with rounding up and taking one off, not below zero: 90.0 gives 89,
    // "01:29", while 90.5 gives 91 - 1 = 90, "01:30". A plain duration is cut down, so 59.9 is
    // "00:59". From 3600 whole seconds the text changes from minutes and seconds to hours and
    // minutes: a countdown of 3600.0 is still "59:59", one of 3600.5 is "01:00". Anything below
    // zero, even -0.1, is "waiting".
    const Case cases[] = {
        {90.0, true, "01:29"},   {90.5, true, "01:30"},  {60.0, true, "00:59"},   {3600.0, true, "59:59"},
        {3600.5, true, "01:00"}, {0.0, true, "00:00"},   {0.4, true, "00:00"},    {-0.1, true, "waiting"},
        {300.0, false, "05:00"}, {59.9, false, "00:59"}, {3600.0, false, "01:00"}, {0.0, false, "00:00"},
        {-5.0, false, "waiting"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusItemDisplay::statusInterval(c.seconds, c.countdown), QString::fromLatin1(c.text))
            << c.seconds << (c.countdown ? " countdown" : " elapsed");
}

// ---- Title, image and tool tip in each branch ----

TEST_F(StatusFixture, NoBreaksAtAllShowNoneWhateverTheKinds) {
    LogCapture log;
    // Of these kinds 10 alone stands for an application icon, which needs no break to draw. The
    // others yield an image of kind none, yet an image is still present, unlike in the paused
    // branch with an application icon.
    for (qint64 icon : {0, 5, 6, 10}) {
        const auto result = display(0, icon);
        EXPECT_EQ(result.title, "none");
        EXPECT_EQ(result.toolTip.toStdString(), "Lumivex\n\nNo breaks are active\n\nRight-click for quick commands.");
        ASSERT_TRUE(result.image);
        EXPECT_EQ(result.image->kind, icon == 10 ? StatusItemDisplay::Image::Kind::named
                                                 : StatusItemDisplay::Image::Kind::none);
        EXPECT_EQ(result.logLine, "Status: none");
    }
}

TEST_F(StatusFixture, PausedBranchShowsThePauseEndAndPausedTemplate) {
    auto first = addBreak("Micro", 100);
    // 1800 seconds of pause against an endless one. The endless one belongs to the break that is
    // due sooner, so the title tells which of the two was picked: "--" for no end, a countdown for
    // the other.
    pause(first, now().addingTimeInterval(1800));
    auto second = addBreak("Rest", 50);
    pause(second, Date::distantFuture());
    // Sorted by due date, Rest (paused until resumed) is the paused break.
    auto result = display(StatusItemDisplay::detailedCountdown);
    EXPECT_EQ(result.title, "--");
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.image->name, "StatusPausedTemplate");
    EXPECT_TRUE(result.toolTip.startsWith("Lumivex\n\nPaused about "));
    ASSERT_TRUE(result.logLine);
    EXPECT_TRUE(result.logLine->startsWith("Status: paused: ")) << result.logLine->toStdString();

    // Ending the pause and disabling the break takes Rest out of the choice without making it
    // active. Were it merely resumed, there would be an active break and the paused branch would
    // not be reached.
    second->document()->state()->dates()->pausedUntil = Date::distantPast();
    second->document()->state()->setIsEnabled(false);
    result = display(StatusItemDisplay::detailedCountdown, 10);
    // Title and tool tip round the same 1800 seconds differently: the countdown shows 1799,
    // "29:59", and the tool tip says 30 minutes.
    EXPECT_EQ(result.title, "29:59");
    EXPECT_FALSE(result.image);  // the application icon is left as it is
    EXPECT_EQ(result.toolTip.toStdString(), "Lumivex\n\nPaused about 30 minutes\n\nRight-click for quick commands.");
}

// A disabled break has no pause end to count towards, so the interval is zero. Kinds that format
// an interval show "00:00", the remaining ones stay empty, and the log line marks the zero as
// "forever".
TEST_F(StatusFixture, EveryBreakDisabledTakesThePausedBranchWithAZeroInterval) {
    addBreak("Micro", 100)->document()->state()->setIsEnabled(false);
    struct Case {
        qint64 kind;
        const char* title;
    };
    // Kinds 2 and 5 are the two here that print a length of time. An empty title is a valid result
    // and differs from the "none" shown when there are no breaks at all.
    const Case cases[] = {{0, ""}, {1, ""}, {2, "00:00"}, {3, ""}, {4, ""}, {5, "00:00"}, {7, ""}};
    for (const auto& c : cases) {
        const auto result = display(c.kind);
        EXPECT_EQ(result.title, QString::fromLatin1(c.title)) << c.kind;
        EXPECT_EQ(result.toolTip.toStdString(), "Lumivex\n\nPaused about 0 seconds\n\nRight-click for quick commands.");
        EXPECT_EQ(result.logLine, "Status: paused: 0.0 (forever)");
    }
}

// Micro is due first, so each title is worked out from its 90.5 seconds and its length of 30. Rest
// is there to show that the later break changes the tool tip but not the title.
TEST_F(StatusFixture, NextBreakTitlesForEveryKind) {
    addBreak("Micro", 90.5, 30);
    addBreak("Rest", 4000, 600);
    struct Case {
        qint64 kind;
        QString title;
    };
    const Date due = now().addingTimeInterval(90.5);
    // Kind 1 gives 90.5 seconds as "2m", while kind 2 counts it down as "01:30". Kind 3 is the
    // time the break is due and kind 4 the time it would end, 30 seconds later. Kinds 5 and 13
    // show the break's own length, "00:30".
    const Case cases[] = {
        {0, ""},
        {1, "2m"},
        {2, "01:30"},
        {3, zarvo_formattedStringUsingDateStyle(due, 0, 1)},
        {4, zarvo_formattedStringUsingDateStyle(due.addingTimeInterval(30), 0, 1)},
        {5, "00:30"},
        // Nothing done yet: the next break stands in and the last-done kinds have no date, so
        // there is no time since the last break to show.
        {10, ""},
        {11, ""},
        {12, ""},
        {13, "00:30"},
        {7, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(display(c.kind).title, c.title) << c.kind;
    const auto result = display(2);
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.image->kind, StatusItemDisplay::Image::Kind::label);
    // The image carries the break whose label is to be drawn, so the drawing can be done later and
    // by other code. Here it must be the same break the title speaks of.
    EXPECT_EQ(result.image->labelOf, scheduler->list[0]);
    // Several breaks get a bullet line each, in order of their due date. The times are
    // approximate: 4000 seconds, a little over an hour, reads "about 1 hour".
    EXPECT_EQ(result.toolTip.toStdString(),
              "Lumivex\n\n• Micro break due in about 2 minutes\n• Rest break due in about 1 hour"
              "\n\nRight-click for quick commands.");
    EXPECT_TRUE(result.logLine->startsWith("Status: normal: 90.5 (")) << result.logLine->toStdString();
}

TEST_F(StatusFixture, LastDoneKindsDescribeTheBreakDoneMostRecently) {
    // The order is reversed on purpose: Micro is due first, but Rest was done last. A last-done
    // kind that wrongly took the next break would show Micro's 3000 seconds or its length of 30.
    auto micro = addBreak("Micro", 600, 30);
    auto rest = addBreak("Rest", 4000, 600);
    micro->document()->state()->dates()->lastDone = now().addingTimeInterval(-3000);
    rest->document()->state()->dates()->lastDone = now().addingTimeInterval(-125.7);
    // Elapsed time is cut down: 125.7 seconds become 125, "02:05". The countdown rule would have
    // given one second less for a whole number.
    EXPECT_EQ(display(11).title, "02:05");  // whole seconds gone, not one short
    // Rest's length of 600 seconds, not Micro's 30, because kind 13 follows the break done last as
    // soon as there is one.
    EXPECT_EQ(display(13).title, "10:00");
    // The date expected is Rest's last-done time plus its length of 600 seconds, so it lies 474.3
    // seconds ahead of now.
    EXPECT_EQ(display(12).title, zarvo_formattedStringUsingDateStyle(now().addingTimeInterval(-125.7 + 600), 0, 1));
    const auto result = display(11, 6);
    EXPECT_EQ(result.image->labelOf, rest);
    EXPECT_EQ(result.toolTip.toStdString(),
              "Lumivex\n\n• Micro break due in about 10 minutes (last done 50 minutes ago)"
              "\n• Rest break due in about 1 hour (last done 2 minutes ago)\n\nRight-click for quick commands.");
    // Only long breaks count, without falling back: Rest alone is long enough.
    EXPECT_EQ(display(11, 6, true).image->labelOf, rest);
}

TEST_F(StatusFixture, ABreakDoneAheadOfTheClockIsNoCountdown) {
    // The clock set back after the break: its stored end lies ahead of now.
    auto micro = addBreak("Micro", 600, 30);
    // 3540 seconds in the future, as after the clock was set back by about an hour. The elapsed
    // time would be negative, and the tool tip has to hold it at zero.
    micro->document()->state()->dates()->lastDone = now().addingTimeInterval(3540);
    const auto tip = display(11).toolTip.toStdString();
    EXPECT_NE(tip.find("(last done 0 seconds ago)"), std::string::npos) << tip;
}

TEST_F(StatusFixture, OverdueAndShortBreaks) {
    // Five seconds overdue and 20 seconds long, which is short by the measure used for the
    // only-long option.
    addBreak("Micro", -5, 20);
    auto result = display(2);
    EXPECT_EQ(result.title, "waiting");
    EXPECT_EQ(result.toolTip.toStdString(),
              "Lumivex\n\nMicro break due now; waiting for you to finish what you're doing"
              "\n\nRight-click for quick commands.");
    // Every active break is short: the earliest serves all the same.
    EXPECT_EQ(display(2, 5, true).nextBreak, scheduler->list[0]);
    // Rest is long, so with onlyLong set it is chosen although Micro is already overdue and comes
    // earlier in the list. The fallback to short breaks applies as long as there is no long one.
    addBreak("Rest", 100, 600);
    EXPECT_EQ(display(2, 5, true).nextBreak, scheduler->list[1]);
}

TEST_F(StatusFixture, ApplicationIconsOnlyForTheKindsTheyHave) {
    struct Case {
        qint64 kind;
        const char* name;
    };
    const Case cases[] = {{10, "Lumivex-color"},  {13, "Lumivex-white"}, {20, "LumivexPalmTemplate"},
                          {27, "pause.circle.fill"}, {35, "figure.cooldown"}, {0, ""}, {5, ""}, {6, ""},
                          {14, ""},                {36, ""}};
    for (const auto& c : cases) EXPECT_EQ(StatusItemDisplay::appIcon(c.kind).name, QString::fromLatin1(c.name)) << c.kind;
}

// ---- The item ----

TEST_F(StatusFixture, ItemWithoutTrayLogsOnceAndKeepsAWindowInTheTaskbar) {
    // The callbacks capture the locals below by reference. The item is declared after them and
    // therefore destroyed first, so no callback can outlive what it refers to.
    StatusItemServices services;
    services.clock = queue->clock();
    services.queue = queue;
    bool started = false;
    int taskbar = 0;
    int window = 0;
    services.fullyStarted = [&] { return started; };
    services.trayAvailable = [] { return false; };
    services.useTaskbarEntry = [&] { ++taskbar; };
    services.revealWindow = [&] { ++window; };
    StatusItem item(scheduler, services);
    LogCapture log;
    // Asked for before the launch is done, the wish is kept and tried again each second. The first
    // advance finds the program still starting, and the second finds it started and carries the
    // wish out.
    item.showHide(true);
    EXPECT_FALSE(item.prepared());
    queue->advance(1.0);
    EXPECT_FALSE(item.prepared());
    started = true;
    queue->advance(1.0);
    ASSERT_TRUE(item.prepared());
    // No icon: one made now would tie Qt to the kind of tray there is at this moment.
    EXPECT_FALSE(item.trayIcon());
    item.showHide(false);
    item.showHide(true);
    EXPECT_EQ(taskbar, 2);
    EXPECT_EQ(window, 2) << "a window stands in each time, not only the taskbar flag";
    EXPECT_EQ(log.lines().filter("No system tray is available").size(), 1);

    // A host that comes long after the start: the item is shown with what the refreshes computed.
    addBreak("Micro", 90.5);
    // Refreshes are computed and stored although there is no icon to show them, so an icon made
    // later starts out with current content.
    item.updateForBreaks(scheduler->list);
    // trayAvailable still answers false here. What makes the icon appear is the argument of this
    // call, so the notice itself is taken as the host's present state.
    item.trayHostChanged(true);
    ASSERT_TRUE(item.trayIcon());
    EXPECT_EQ(item.trayIcon()->toolTip(), item.shownToolTip());
    // The title goes on a line of its own in front of the computed tool tip.
    EXPECT_TRUE(item.shownToolTip().startsWith(item.lastDisplay().title + "\nLumivex\n"));
    EXPECT_EQ(log.lines().filter("A tray host is there: the tray item is shown").size(), 1);

    // Asked before the launch is done, the last wish is carried out when it finishes, not a second later.
    StatusItem early(scheduler, services);
    // Both items hold callbacks that refer to the same flag. Setting it back to false does not
    // disturb the first item, which is already prepared.
    started = false;
    early.showHide(true);
    early.showHide(false);
    early.showHide(true);
    started = true;
    // launchFinished() acts at once on the wish that was stored last, a show after show, hide,
    // show. The advance that follows lets any timer still waiting run out, to prove it does no
    // harm.
    early.launchFinished();
    EXPECT_TRUE(early.prepared());
    queue->advance(1.0);
    EXPECT_TRUE(early.prepared()) << "the second's retry finds nothing left to do";
}

// The host's state not known yet when the item is first shown (the bus answers later): nothing is
// decided until it is; then no host puts the window in the taskbar, and a host that comes later
// takes its place.
TEST_F(StatusFixture, ItemWaitsForTheHostsAnswerThenFollowsAHostThatComesLater) {
    // fullyStarted is left unset, and the item then counts as started: it is prepared right after
    // showHide().
    StatusItemServices services;
    services.clock = queue->clock();
    services.queue = queue;
    // Three states: empty for not known yet, false for no host, true for a host. An item that
    // treated empty as false would put the window in the taskbar too early.
    std::optional<bool> host;
    QStringList calls;
    services.trayAvailable = [&] { return host; };
    services.useTaskbarEntry = [&] { calls << "taskbar"; };
    services.revealWindow = [&] { calls << "window"; };
    services.trayReturned = [&] { calls << "returned"; };
    StatusItem item(scheduler, services);
    LogCapture log;
    item.showHide(true);
    // Prepared means that the wish to show was accepted, not that there is an icon. Code that uses
    // trayIcon() has to test it separately.
    EXPECT_TRUE(item.prepared());
    EXPECT_FALSE(item.trayIcon());
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();

    host = false;
    // The same answer is reported twice, and the second time must change nothing. The list
    // compared next would otherwise hold each call twice.
    item.trayHostChanged(false);
    item.trayHostChanged(false);
    // The order counts as well: the taskbar entry is asked for before the window is revealed.
    EXPECT_EQ(calls, QStringList({"taskbar", "window"}));
    EXPECT_FALSE(item.trayIcon());
    EXPECT_EQ(log.lines().filter("No system tray is available: Lumivex keeps a window in the taskbar").size(), 1);
    calls.clear();

    host = true;
    item.trayHostChanged(true);
    item.trayHostChanged(true);
    // trayReturned is called once, on the change from no host to a host, and not for the repeated
    // report.
    EXPECT_EQ(calls, QStringList({"returned"}));
    ASSERT_TRUE(item.trayIcon());
    calls.clear();

    // Known at once as there: the icon, and nothing standing in.
    StatusItem second(scheduler, services);
    second.showHide(true);
    EXPECT_TRUE(second.trayIcon());
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
}

// A panel restarting: the item that was in the tray loses its host, then a host comes back.
TEST_F(StatusFixture, TrayHostGoingAwayPutsAWindowInTheTaskbarAndComingBackShowsTheItemAgain) {
    StatusItemServices services;
    services.clock = queue->clock();
    services.queue = queue;
    // A plain bool is enough here, since the host's state is known from the start; the callback's
    // result converts to the optional.
    bool host = true;
    QStringList calls;
    services.trayAvailable = [&] { return host; };
    services.useTaskbarEntry = [&] { calls << "taskbar"; };
    services.revealWindow = [&] { calls << "window"; };
    services.trayReturned = [&] { calls << "returned"; };
    StatusItem item(scheduler, services);
    LogCapture log;
    // Not shown yet: nothing to stand in for.
    item.trayHostChanged(false);
    item.trayHostChanged(true);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    item.showHide(true);
    ASSERT_TRUE(item.trayIcon());
    // Gives the tool tip a text of its own, so that the comparison after the host's return would
    // notice an item that came back empty.
    addBreak("Micro", 600);
    item.updateForBreaks(scheduler->list);

    // Two rounds show that the state is fully reset after a return. The log lines pile up over the
    // rounds, so each count has to equal the number of the round.
    for (int round = 1; round <= 2; ++round) {
        host = false;
        item.trayHostChanged(false);
        item.trayHostChanged(false);
        EXPECT_EQ(calls, QStringList({"taskbar", "window"}));
        EXPECT_EQ(log.lines().filter("The tray host went away: Lumivex keeps a window in the taskbar").size(), round);
        calls.clear();
        // Taken as a copy while the host is away. The item is made anew on return, so a pointer to
        // the old icon must not be kept across that call.
        const QString toolTip = item.trayIcon()->toolTip();
        host = true;
        item.trayHostChanged(true);
        item.trayHostChanged(true);
        EXPECT_EQ(calls, QStringList({"returned"}));
        calls.clear();
        EXPECT_EQ(log.lines().filter("A tray host is back: the tray item is shown again").size(), round);
        // A new item, registered afresh with the host that is there now, showing what the old one did.
        ASSERT_TRUE(item.trayIcon());
        EXPECT_TRUE(item.prepared());
        EXPECT_TRUE(toolTip.contains("Micro break due in about 10 minutes")) << toolTip.toStdString();
        EXPECT_EQ(item.trayIcon()->toolTip(), toolTip);
        // This message belongs to an item that had no host when it was to be shown. Losing a host
        // is logged in other words, and the two must not be mixed.
        EXPECT_EQ(log.lines().filter("No system tray is available").size(), 0);
    }
}

// Three things decide a click: whether the taskbar entry is wanted, whether the settings window is
// visible and whether it is in front. The callbacks update visible as real windows would, so a
// second click meets the result of the first.
TEST_F(StatusFixture, ClickTogglesTheSettingsWithTaskbarEntryElseOpensThePopup) {
    StatusItemServices services;
    services.clock = queue->clock();
    services.queue = queue;
    services.trayAvailable = [] { return true; };
    bool visible = false;
    QStringList calls;
    bool inFront = true;
    services.settingsWindowVisible = [&] { return visible; };
    services.inFront = [&] { return inFront; };
    services.showSettings = [&] { calls << "show"; visible = true; };
    services.closeSettingsWindow = [&] { calls << "close"; visible = false; };
    services.restorePreviousFrontApp = [&] { calls << "restore"; };
    StatusItem item(scheduler, services);
    item.showHide(true);
    // Started after showHide(), so the capture holds just what the clicks write and the counts
    // below can be exact.
    LogCapture log;
    item.statusItemClicked();
    item.statusItemClicked();
    // The first click shows the window. The second finds it visible and in front, closes it, and
    // after that gives the front back to the previous program.
    EXPECT_EQ(calls, QStringList({"show", "close", "restore"}));
    // Each click's reasoning goes to the journal at debug priority, its text kept, never to the terminal.
    EXPECT_EQ(log.debugs().filter("shouldShowHandler: ").size(), 2);
    EXPECT_EQ(log.lines().filter("shouldShowHandler: ").size(), 2) << "a debug line is not also a plain one";
    // The text of the first click, when the window was not yet visible, hence the 0 at its end.
    EXPECT_TRUE(log.debugs().contains(
        "shouldShowHandler: menu bar owning app: com.zarvo.lumivex; Lumivex: com.zarvo.lumivex; settings visible: 0"))
        << log.debugs().join('\n').toStdString();
    // A visible window behind another program's is brought forward, not closed.
    visible = true;
    inFront = false;
    calls.clear();
    item.statusItemClicked();
    EXPECT_EQ(calls, QStringList({"show"}));
    EXPECT_FALSE(item.popover());

    // Without the taskbar entry a click opens the popup, whatever the settings window's state. The
    // window is still visible here and plays no part.
    scheduler->settings()->options()->setShowDockIcon(false);
    item.statusItemClicked();
    ASSERT_TRUE(item.popover());
    EXPECT_TRUE(item.popover()->isVisible());
    // The scheduler has no breaks in this test, yet the popup gets the height for 1.
    EXPECT_EQ(item.popover()->height(), StatusItem::popoverHeight(1));
    // A second click hides the popup but keeps the object: popover() can still be used afterwards.
    // The dismissing flag remains set after the click.
    item.statusItemClicked();
    EXPECT_FALSE(item.popover()->isVisible());
    EXPECT_TRUE(item.isDismissingStatus());
    EXPECT_EQ(StatusItem::popoverHeight(1), 490);
    EXPECT_EQ(StatusItem::popoverHeight(3), 566);
}

using TrayShellTest = ShellFixture;

TEST_F(TrayShellTest, WithoutATrayTheWindowKeepsItsTaskbarEntry) {
    // Set before the delegate is made, so the window starts without a taskbar entry. The entry
    // found later can then come only from the missing tray and not from the setting.
    settingsDocument->options()->setShowDockIcon(false);
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    ASSERT_FALSE(window.taskbarEntry);
    auto item = delegate->statusItemController();
    // The controller is made once and handed out again, so the host changes reported below reach
    // the same item that was shown.
    EXPECT_EQ(item, delegate->statusItemController());
    // The offscreen platform has no tray: the settings window stands in, minimised in the taskbar.
    item->showHide(true);
    EXPECT_TRUE(window.taskbarEntry);
    EXPECT_TRUE(log.contains("No system tray is available"));
    EXPECT_TRUE(window.main.isVisible());
    EXPECT_TRUE(window.main.isMinimized());
    EXPECT_TRUE(delegate->trayUnavailable());
    // Closed while there is no tray, it stays in the taskbar, minimised.
    window.main.close();
    EXPECT_TRUE(window.main.isVisible());
    EXPECT_TRUE(window.main.isMinimized());

    // A tray host comes: the item is the way in again, and the window it stood in for goes.
    item->trayHostChanged(true);
    EXPECT_TRUE(item->trayIcon());
    EXPECT_FALSE(delegate->trayUnavailable());
    EXPECT_FALSE(window.main.isVisible());
    EXPECT_FALSE(window.taskbarEntry);

    // Opened by the user while it stood in, it stays when the host comes back.
    item->trayHostChanged(false);
    // An assertion and not an expectation, since the next step is about a window taken out of its
    // minimised state. That state is what tells a window standing in from one the user opened.
    ASSERT_TRUE(window.main.isMinimized());
    window.main.showNormal();
    item->trayHostChanged(true);
    EXPECT_TRUE(window.main.isVisible());
}

// ---- Quick commands ----

struct MenuLine {
    // Separators have no text of their own, so lines() writes "---" for them.
    QString title;
    bool enabled;
    // Empty for an action without the symbolName property, because an invalid QVariant turns into
    // an empty string.
    QString symbol;
};

// Flattens the top level of the menu into plain values that can be compared. Submenus are not
// entered; the tests reach them through menu(). The values stay valid after the menu is filled
// again, which pointers to its actions need not.
QList<MenuLine> lines(QMenu& menu) {
    QList<MenuLine> out;
    for (QAction* a : menu.actions())
        out.append({a->isSeparator() ? QStringLiteral("---") : a->text(), a->isEnabled(),
                    a->property("symbolName").toString()});
    return out;
}

QStringList titles(QMenu& menu) {
    QStringList out;
    for (const auto& line : lines(menu)) out << line.title;
    return out;
}

TEST_F(StatusFixture, MenuWithNoBreaksAndWithHidingFlags) {
    // A clock and a queue are enough to build the menu; the item need not be shown first.
    StatusItem item(scheduler, {queue->clock(), queue});
    QMenu menu;
    item.quickActionsMenu(&menu);
    EXPECT_EQ(titles(menu), QStringList({"Show Lumivex", "---", "No Active Breaks", "---", "Reset All Breaks",
                                         "Stop Sound", "---", "Quit Lumivex"}));
    // Positions refer to the list of titles just compared: 2 is "No Active Breaks" and 5 is "Stop
    // Sound", greyed while no sound plays.
    EXPECT_FALSE(menu.actions()[2]->isEnabled());
    EXPECT_FALSE(menu.actions()[5]->isEnabled());

    addBreak("Micro", 100);
    auto advanced = scheduler->settings()->advanced();
    // The hiding flags remove rows entirely, while a command that cannot be used now stays and is
    // greyed. Separators go with the groups they divide, so none is left at the end or doubled.
    advanced->setHidePause(true);
    advanced->setHideReset(true);
    advanced->setHideDisable(true);
    advanced->setHideQuit(true);
    advanced->setHideMakeDue(true);
    // Fills the same menu a second time. The old rows must be gone first, or the titles below
    // would follow the ones from before.
    item.quickActionsMenu(&menu);
    EXPECT_EQ(titles(menu), QStringList({"Show Lumivex", "---", "Start Next Break (Micro)", "Postpone 5 Minutes",
                                         "Postpone 10 Minutes", "Skip Micro Break", "---", "Stop Sound"}));
}

TEST_F(StatusFixture, MenuForANextBreakAndWhileOneRuns) {
    auto micro = addBreak("Micro", 100);
    auto rest = addBreak("Rest", 200);
    // Paused for a minute, so Rest is no candidate for the next break and the commands name Micro.
    pause(rest, now().addingTimeInterval(60));
    // Greys the second postpone row and does not remove it, so the positions of the rows after it
    // stay the same. The index-based steps below rely on that.
    micro->document()->controls()->setShowPostpone2(false);
    scheduler->soundPlaying = true;
    StatusItem item(scheduler, {queue->clock(), queue});
    QMenu menu;
    item.quickActionsMenu(&menu);
    const QList<MenuLine> expected = {
        {"Show Lumivex", true, ""},
        {"---", true, ""},
        {"Start Next Break (Micro)", true, "play.fill"},
        {"Make Due In", true, "clock.fill"},
        {"Postpone 5 Minutes", true, "forward.fill"},
        {"Postpone 10 Minutes", false, "forward.fill"},
        {"Skip Micro Break", true, "forward.end.fill"},
        {"---", true, ""},
        {"Pause Micro Break", true, "pause.fill"},
        {"Reset Micro Break", true, "arrow.counterclockwise"},
        {"Disable Micro Break", true, "power"},
        {"---", true, ""},
        {"Pause All Breaks", true, "pause.fill"},
        {"Resume All Breaks", true, "play.fill"},
        {"Reset All Breaks", true, "arrow.counterclockwise"},
        {"Stop Sound", true, "speaker.slash.fill"},
        {"---", true, ""},
        {"Quit Lumivex", true, ""},
    };
    const auto got = lines(menu);
    // Has to stop the test on a mismatch, since the loop uses the same index in both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].title, expected[i].title) << i;
        EXPECT_EQ(got[i].enabled, expected[i].enabled) << got[i].title.toStdString();
        EXPECT_EQ(got[i].symbol, expected[i].symbol) << got[i].title.toStdString();
    }

    // Submenus: durations with their tags, "Indefinitely" last with tag 0.
    QMenu* makeDue = menu.actions()[3]->menu();
    ASSERT_TRUE(makeDue);
    EXPECT_EQ(makeDue->actions().size(), 16);
    EXPECT_EQ(makeDue->actions().front()->text(), "30 Seconds");
    EXPECT_EQ(makeDue->actions().back()->text(), "1 Hour");
    // Each duration action carries the break's name, which is how the handler knows which break is
    // meant.
    EXPECT_EQ(makeDue->actions().front()->data().toString(), "Micro");
    QMenu* pauseAll = menu.actions()[12]->menu();
    ASSERT_TRUE(pauseAll);
    EXPECT_EQ(pauseAll->actions().size(), 12);
    EXPECT_EQ(pauseAll->actions().back()->text(), "Indefinitely");
    // Tag 0 stands for no end in the pause menus; other tags are seconds. The pause call recorded
    // below turns it into the largest 64-bit number.
    EXPECT_EQ(controlTag(pauseAll->actions().back()), 0);
    EXPECT_EQ(controlTag(pauseAll->actions().front()), 300);

    // The commands, each one scheduler call, each logged by name when changes are logged.
    queue->advance(10);
    scheduler->settings()->changes()->setLogChanges(true);
    LogCapture log;
    // Triggered ten seconds after the menu was built. The new due date is therefore 30 seconds
    // after the click and not after the building.
    makeDue->actions().front()->trigger();
    EXPECT_EQ(log.lines(), QStringList({"quickMakeDueIn"}));
    // Switched off again so that the commands triggered next run without name logging.
    scheduler->settings()->changes()->setLogChanges(false);
    EXPECT_EQ(micro->document()->state()->dates()->nextDue, now().addingTimeInterval(30));
    // Positions follow the expected list: 8 is Pause, 4 postpones, 6 skips, 2 starts, 13 resumes
    // all, 9 resets, 15 stops the sound and 10 disables. Disable comes last because it changes
    // whether Micro is active.
    menu.actions()[8]->menu()->actions().back()->trigger();
    menu.actions()[4]->trigger();
    menu.actions()[6]->trigger();
    menu.actions()[2]->trigger();
    pauseAll->actions().front()->trigger();
    menu.actions()[13]->trigger();
    menu.actions()[9]->trigger();
    menu.actions()[15]->trigger();
    menu.actions()[10]->trigger();
    // Postpone and skip share one scheduler call and differ in its number, 1 against 0. Resume All
    // is the pause-all call with 0 seconds. Make Due In and Disable change the model themselves
    // and then save it, hence the two saveBreak entries.
    EXPECT_EQ(scheduler->calls,
              QStringList({"saveBreak Micro", "pauseBreak Micro 9223372036854775807", "deferBreak Micro 1",
                           "deferBreak Micro 0", "startBreak Micro 1", "pauseAllBreaksForSeconds 300",
                           "pauseAllBreaksForSeconds 0", "resetBreak Micro reset", "stopAllSound",
                           "saveBreak Micro"}));
    EXPECT_FALSE(micro->document()->state()->isEnabled());
    EXPECT_EQ(micro->document()->state()->statusString(), "disabled");

    // While a break runs, the next-break commands are greyed; the rest stay usable.
    scheduler->running = rest;
    // Undoes the Disable command from above, so that Micro is the next break again and its rows
    // are in the menu.
    micro->document()->state()->setIsEnabled(true);
    item.quickActionsMenu(&menu);
    // Row 5 is left out, since it was greyed already by the postpone setting and would prove
    // nothing about the running break.
    for (int i : {2, 3, 4, 6, 8, 9, 10}) EXPECT_FALSE(menu.actions()[i]->isEnabled()) << i;
    for (int i : {12, 13, 14, 15}) EXPECT_TRUE(menu.actions()[i]->isEnabled()) << i;

    // A command whose break has gone does nothing.
    QAction* start = menu.actions()[2];
    scheduler->list.clear();
    scheduler->calls.clear();
    start->trigger();
    EXPECT_TRUE(scheduler->calls.isEmpty());
}

// A break's name is followed by the word "break" in the tool tip and "Break" in the menu, except
// where the name already ends in it, whatever its case or number: the word is never doubled.
TEST_F(StatusFixture, BreakWordIsNotDoubledAfterANameEndingInIt) {
    struct Case {
        const char* name;
        const char* phrase;  // in the tool tip
        const char* titled;  // in the menu
    };
    // The test is on the end of the name, ignoring case and a plural s. "Microbreak" needs no
    // space before the word, while "Breakfast" and "Break time" contain it elsewhere and still get
    // it added.
    const Case cases[] = {
        {"Micro", "Micro break", "Micro Break"},
        {"Eye break", "Eye break", "Eye break"},
        {"Coffee Break", "Coffee Break", "Coffee Break"},
        {"Stretch breaks", "Stretch breaks", "Stretch breaks"},
        {"Microbreak", "Microbreak", "Microbreak"},
        {"BREAK", "BREAK", "BREAK"},
        {"Breakfast", "Breakfast break", "Breakfast Break"},
        {"Break time", "Break time break", "Break time Break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One break per case, or the tool tip would list the earlier names too and the menu might
        // speak of another break.
        scheduler->list.clear();
        const QString name = QString::fromUtf8(c.name);
        const QString phrase = QString::fromUtf8(c.phrase);
        const QString titled = QString::fromUtf8(c.titled);
        addBreak(name, 300);
        EXPECT_EQ(display(2).toolTip, QStringLiteral("Lumivex\n\n• %1 due in about 5 minutes\n\nRight-click for quick commands.")
                                          .arg(phrase));
        // The same break made overdue, because the waiting text is a separate sentence without a
        // bullet and has to apply the rule as well.
        scheduler->list.front()->document()->state()->dates()->nextDue = now().addingTimeInterval(-5);
        EXPECT_EQ(display(2).toolTip,
                  QStringLiteral("Lumivex\n\n%1 due now; waiting for you to finish what you're doing"
                                 "\n\nRight-click for quick commands.")
                      .arg(phrase));
        StatusItem item(scheduler, {queue->clock(), queue});
        QMenu menu;
        item.quickActionsMenu(&menu);
        const QStringList got = titles(menu);
        // The start command puts the bare name in brackets and adds no word, so it is checked
        // against name and not against titled.
        EXPECT_TRUE(got.contains(QStringLiteral("Start Next Break (%1)").arg(name))) << got.join(", ").toStdString();
        for (const char* verb : {"Skip", "Pause", "Reset", "Disable"})
            EXPECT_TRUE(got.contains(QStringLiteral("%1 %2").arg(QLatin1String(verb), titled))) << got.join(", ").toStdString();
    }
}

TEST(QuickActionsTest, DurationTitles) {
    // The unit is chosen at 60 and 3600 seconds and the number is cut down: 119 / 60 gives 1
    // minute and 7199 / 3600 gives 1 hour. One is singular, and there is no unit above hours, so a
    // day is "24 Hours".
    const std::pair<qint64, const char*> cases[] = {{30, "30 Seconds"}, {59, "59 Seconds"}, {60, "1 Minute"},
                                                    {119, "1 Minute"},  {120, "2 Minutes"}, {2700, "45 Minutes"},
                                                    {3600, "1 Hour"},   {5400, "1 Hour"},   {7199, "1 Hour"},
                                                    {7200, "2 Hours"},  {86400, "24 Hours"}};
    for (const auto& [seconds, title] : cases) EXPECT_EQ(StatusItem::titleForSeconds(seconds), title) << seconds;
}

// ---- The label image ----

QRgb at(const QImage& image, qreal x, qreal y) {
    // Coordinates are given in points of the 16 by 16 image and scaled to pixels: 4.5 is pixel 4
    // at ratio 1 and pixel 9 at ratio 2. The same positions thus serve both ratios.
    const qreal r = image.devicePixelRatio();
    return image.pixel(int(x * r), int(y * r));
}

// Compares channel by channel on the scale of 0 to 255 and allows a difference of 3 for rounding
// in drawing.
bool near(QRgb a, QColor b, int tolerance = 3) {
    // The constructor of QColor that takes a QRgb ignores the alpha; fromRgba() keeps it, and the
    // alpha is compared too.
    const QColor c = QColor::fromRgba(a);
    return std::abs(c.red() - b.red()) <= tolerance && std::abs(c.green() - b.green()) <= tolerance &&
           std::abs(c.blue() - b.blue()) <= tolerance && std::abs(c.alpha() - b.alpha()) <= tolerance;
}

TEST_F(StatusFixture, PieSectorsShowTodaysShares) {
    auto item = addBreak("Micro", 100);
    auto& model = *item->document();
    model.info()->setLabel(ColorComponents(0.6, 0.8, 0.7, 1.0));
    // A reference into the model, so the writes below, and the later reset by assignment, act on
    // the break that is drawn.
    auto& counts = *model.state()->counts();
    // One done, one skipped and two postponed make four outcomes: a quarter of the circle each for
    // the first two, half for the third.
    counts.todayDone = 1;
    counts.todaySkip = 1;
    counts.todayPostpone = 2;
    model.info()->setLabelAsPie(false);
    const QColor label = PieImageFactory::labelColor(model.info()->label());
    const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    const QColor lighter = PieImageFactory::lighterLabelColor(model.info()->label());

    for (qreal ratio : {1.0, 2.0}) {
        // Without the pie flag the counts do not show: the plain disc.
        QImage plain = PieImageFactory::shared().imageFor(model, ratio);
        EXPECT_EQ(plain.size(), QSize(16, 16) * ratio);
        for (auto [x, y] : {std::pair{4.5, 4.5}, {11.5, 4.5}, {4.5, 11.5}, {11.5, 11.5}, {8.0, 1.5}})
            EXPECT_TRUE(near(at(plain, x, y), label)) << x << "," << y;
        // The point lies 7.8 from the centre in both directions, about 11 in a straight line, and
        // so outside a disc that fits into 16 points.
        EXPECT_EQ(qAlpha(at(plain, 0.2, 0.2)), 0);  // the corners stay clear

        // The counts stay as they were and the flag alone changes, so the picture from the shared
        // factory must follow the flag and not repeat the plain disc just asked for.
        model.info()->setLabelAsPie(true);
        QImage pie = PieImageFactory::shared().imageFor(model, ratio);
        // Counterclockwise from twelve o'clock: done top-left, skipped bottom-left, postponed right.
        EXPECT_TRUE(near(at(pie, 5.5, 5.5), label));
        EXPECT_TRUE(near(at(pie, 5.5, 10.5), grey));
        EXPECT_TRUE(near(at(pie, 10.5, 5.5), lighter));
        EXPECT_TRUE(near(at(pie, 10.5, 10.5), lighter));
        // The rim outside the sectors is the disc's.
        EXPECT_TRUE(near(at(pie, 14.5, 8.0), label));
        // Put back so that the pass for the next ratio starts with the plain disc too.
        model.info()->setLabelAsPie(false);
    }
    // No outcome today: the plain disc, pie flag or not.
    model.info()->setLabelAsPie(true);
    counts = {};
    EXPECT_TRUE(near(at(PieImageFactory::shared().imageFor(model), 10.5, 10.5), label));
}

TEST(PieColorTest, LighterColourIsClampedAndKeepsAlpha) {
    const QColor lighter = PieImageFactory::lighterLabelColor(ColorComponents(0.3, 0.1, 0.9, 0.5));
    // For this colour the lightening goes as far as the limits: no saturation and full value,
    // which is white. The components must stop there and not leave the range of 0 to 1.
    EXPECT_FLOAT_EQ(lighter.hsvSaturationF(), 0.0f);
    EXPECT_FLOAT_EQ(lighter.valueF(), 1.0f);
    // Lightening leaves transparency alone. The comparison has a tolerance because QColor stores
    // its channels as 16-bit integers, in which 0.5 has no exact value.
    EXPECT_NEAR(lighter.alphaF(), 0.5, 1e-3);
    const QColor label = PieImageFactory::labelColor(ColorComponents(0.3, 0.1, 0.9, 0.5));
    EXPECT_NEAR(label.alphaF(), 0.5, 1e-3);
}

}  // namespace
}  // namespace lumivex::testkit
