// A break row's status, next and last texts by the rule table, in both date formats, and the
// statuses it records.
#include "model/break/BreakBridge.h"
#include "model/break/BreakLocal.h"
#include "model/break/BreakState.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsOptions.h"
#include "scheduler/testing/SchedulerHarness.h"
#include "settings-ui/sidebar/SidebarPresentation.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

namespace lumivex {
namespace {

using testkit::SchedulerHarness;
using Kind = Break::Schedule::Kind;

// Puts a break in a scheduler run by a test harness, asks SidebarPresentation::breakRowValues for
// its sidebar row at the harness clock, and checks the texts and icon it returns. Most tests go
// through present(), which adds a break, sets the date format, reads the row and then reads the
// status string from the model, so a status written by the call itself shows up as recorded. The
// harness must be prepared before the first present(), and each call adds one more break to it.
// Tests that need a second reading of the same break call breakRowValues directly.
struct Presented {
    QString status, next, last, recorded;
    bool manual;
};

// The configure step runs while the break is added, before the row is read. Format 1 gives
// relative texts and 0 absolute ones. A key absent from the map reads as an empty string, and
// manual tells only whether "manualBreak" is present, not what it holds.
Presented present(SchedulerHarness& h, const std::function<void(Break&)>& configure, bool relative) {
    auto model = h.addBreak(QStringLiteral("B"), configure);
    h.scheduler->settings()->options()->setSidebarFormat(relative ? 1 : 0);
    auto bridge = h.scheduler->bridgeBreakForBreak(model);
    const QVariantMap v = SidebarPresentation::breakRowValues(bridge, *h.scheduler, h.now());
    return {v.value("status").toString(), v.value("next").toString(), v.value("last").toString(),
            model->state()->statusString(), v.value("manualBreak").isValid()};
}

// Status and recorded are checked apart because they can differ: a starting break shows "starting
// break" but leaves the stored status at "old", while a break waiting for idle both shows and
// stores its text.
TEST(SidebarPresentation, statusAndNextTextsFollowTheRuleTable) {
    struct Case {
        const char* name;
        std::function<void(Break&, Date)> configure;
        const char* status;
        const char* next;  // exact text, or a prefix ending in "*"
        const char* recorded;
    };
    // Where two conditions hold at once, the expected text tells which one wins. A pause 4000 days
    // long, about eleven years, reads as indefinite instead of as a date.
    const Case cases[] = {
        {"disabled and paused",
         [](Break& b, Date now) {
             b.state()->setIsEnabled(false);
             // Paused as well for ten minutes, yet the row must say "disabled" and "not due":
             // being disabled outranks the pause.
             b.state()->dates()->pausedUntil = now.addingTimeInterval(600);
         },
         "disabled", "not due", "disabled"},
        {"paused for ever",
         [](Break& b, Date now) { b.state()->dates()->pausedUntil = now.addingTimeInterval(4000.0 * 86400); },
         "paused", "paused indefinitely", "paused"},
        {"starting", [](Break& b, Date) { b.state()->setCurrentPhase(Break::State::Phase::starting); }, "starting break",
         "due now", "old"},
        {"manual", [](Break& b, Date) { b.schedule()->setKind(Kind::manually); }, "old", "ready", "old"},
        {"once consumed",
         [](Break& b, Date) {
             b.schedule()->setKind(Kind::once);
             b.state()->setOnceConsumed(true);
         },
         "old", "not scheduled", "old"},
        {"due, wait for idle",
         [](Break& b, Date now) {
             b.schedule()->setDue(Break::Schedule::Due::waitForIdle);
             b.state()->dates()->nextDue = now.addingTimeInterval(-5);
         },
         "waiting for natural break", "due now", "waiting for natural break"},
        {"due, ask",
         [](Break& b, Date now) {
             b.schedule()->setDue(Break::Schedule::Due::ask);
             // Due exactly now, with no second to spare: the boundary itself already counts as
             // due.
             b.state()->dates()->nextDue = now;
         },
         "waiting to start", "due now", "waiting to start"},
        {"due, start at once",
         [](Break& b, Date now) {
             b.schedule()->setDue(Break::Schedule::Due::startImmediately);
             // A break that starts at once has nothing to wait for, so next says "due now" while
             // the status stays as it was.
             b.state()->dates()->nextDue = now.addingTimeInterval(-1);
         },
         "old", "due now", "old"},
        {"due later", [](Break& b, Date now) { b.state()->dates()->nextDue = now.addingTimeInterval(720); }, "old",
         "due in 12 min", "old"},
    };
    for (const Case& c : cases) {
        // A new scheduler for each case, so no break or setting is carried over from the one
        // before.
        SchedulerHarness h;
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        const Date now = h.now();
        const auto p = present(
            h,
            [&](Break& b) {
                // Set before the case's own configuration, as a marker: "old" in the result means
                // that the rules left the stored status alone and showed it.
                b.state()->setStatusString(QStringLiteral("old"));
                c.configure(b, now);
            },
            true);
        EXPECT_EQ(p.status, QLatin1String(c.status)) << c.name;
        EXPECT_EQ(p.next, QLatin1String(c.next)) << c.name;
        EXPECT_EQ(p.recorded, QLatin1String(c.recorded)) << c.name;
        // No case sets lastDone, so the last text is the one for a break never done.
        EXPECT_EQ(p.last, QStringLiteral("new break")) << c.name;
    }
}

TEST(SidebarPresentation, aManualBreakInProgressCountsDownAndThenWaitsOrEnds) {
    for (const bool waits : {false, true}) {
        SchedulerHarness h;
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        const Date now = h.now();
        const auto configure = [&](Break& b) {
            b.schedule()->setKind(Kind::manually);
            b.state()->setCurrentPhase(Break::State::Phase::started);
            b.state()->setSessionKind(Kind::manually);
            b.state()->setSessionDuration(300.0);
            // The 3 beginning seconds do not count against the session: 63 - 3 = 60 seconds used
            // of 300 leaves 240, so the text starts with "4". Counting them would leave 237, under
            // four minutes.
            b.state()->dates()->lastStarted = now.addingTimeInterval(-63);
            b.controls()->setBeginningSeconds(3);
            b.controls()->setShowEndWhenDone(waits);
        };
        auto p = present(h, configure, true);
        EXPECT_EQ(p.status, QStringLiteral("having break"));
        EXPECT_TRUE(p.next.endsWith(QStringLiteral(" remaining"))) << p.next.toStdString();
        EXPECT_TRUE(p.next.startsWith(QStringLiteral("4"))) << p.next.toStdString();
        EXPECT_FALSE(p.manual) << "a running session has no picker";
        // Now 463 seconds after the start, past the 303 of beginning and session together, so only
        // showEndWhenDone decides between waiting and ending.
        h.setNow(now.addingTimeInterval(400));
        // Takes the break already added; another present() would add a second one and read that
        // instead.
        const auto bridge = h.scheduler->breaks().back();
        const QVariantMap v = SidebarPresentation::breakRowValues(bridge, *h.scheduler, h.now());
        EXPECT_EQ(v.value("next").toString(), waits ? QStringLiteral("done, waiting to end") : QStringLiteral("ending break"));
    }
}

TEST(SidebarPresentation, datesReadRelativeOrAbsoluteAndFarDatesCountAsNone) {
    SchedulerHarness h;
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    const Date now = h.now();
    const auto configure = [&](Break& b) {
        // 3900 seconds, read as 1 hr, 5 min; the 2400 below read as 40 min.
        b.state()->dates()->nextDue = now.addingTimeInterval(3600 + 300);
        b.state()->dates()->lastDone = now.addingTimeInterval(-2400);
    };
    const auto relative = present(h, configure, true);
    EXPECT_EQ(relative.next, QStringLiteral("due in 1 hr, 5 min"));
    EXPECT_EQ(relative.last, QStringLiteral("done 40 min ago"));
    const auto absolute = present(h, configure, false);
    // Only the leading word is compared, which leaves the wording of the date itself open.
    EXPECT_TRUE(absolute.next.startsWith(QStringLiteral("due "))) << absolute.next.toStdString();
    EXPECT_TRUE(absolute.last.startsWith(QStringLiteral("done "))) << absolute.last.toStdString();
    EXPECT_FALSE(absolute.last.endsWith(QStringLiteral("ago")));

    // A due date 3700 days away gives the same text as no due date.
    const auto far = present(h, [&](Break& b) { b.state()->dates()->nextDue = now.addingTimeInterval(3700.0 * 86400); },
                             false);
    EXPECT_EQ(far.next, QStringLiteral("not due"));
}

// The clock set back after a break: the break was done a moment ago, never some time from now. Set
// back while the program ran, the row counts from when it ended by the clock now; set back before
// this launch (the end still ahead of the clock), it was done just now.
TEST(SidebarPresentation, aBreakDoneAheadOfTheClockWasDoneAMomentAgo) {
    SchedulerHarness h;
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    const Date now = h.now();
    const auto doneAhead = [&](double seconds) {
        // seconds is copied because it is a parameter of the outer lambda and is gone when the
        // inner one runs; now outlives both and can be held by reference.
        return [&, seconds](Break& b) { b.state()->dates()->lastDone = now.addingTimeInterval(seconds); };
    };
    EXPECT_EQ(present(h, doneAhead(3585), true).last, QStringLiteral("done just now"));
    EXPECT_EQ(present(h, doneAhead(0.5), true).last, QStringLiteral("done just now"));
    const auto absolute = present(h, doneAhead(3585), false);
    EXPECT_TRUE(absolute.last.startsWith(QStringLiteral("done "))) << absolute.last.toStdString();

    // Done 15 seconds before the clock went back an hour.
    const auto followed = [&](Break& b) {
        auto& dates = *b.state()->dates();
        dates.lastDone = now.addingTimeInterval(-15);
        // Moves lastDone back with the clock, from 15 to 3615 seconds before the old time, which
        // is 15 seconds before the new one.
        dates.followClockChange({-3600, now.addingTimeInterval(-3600)});
    };
    // Must come before present(), which reads the row at the harness clock: at the old time the
    // break would be over an hour old.
    h.setNow(now.addingTimeInterval(-3600));
    EXPECT_EQ(present(h, followed, true).last, QStringLiteral("done 15 sec ago"));
}

TEST(SidebarPresentation, aFullCountdownShowsTheFrequencyWhileIdleHoldsIt) {
    // Half a second short of an hour still reads as the full hour; a whole second short reads as
    // 59 min, 59 sec.
    for (const double left : {3599.5, 3599.0}) {
        SchedulerHarness h;
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        const Date now = h.now();
        const auto p = present(
            h,
            [&](Break& b) {
                // The schedule holds what idle time should do, the state what it is doing now;
                // both are set to counting backwards.
                b.schedule()->setIdle(Break::Schedule::Idle::countBackwards);
                b.state()->setIdle(Break::State::Idle::countingBackwards);
                b.state()->dates()->nextDue = now.addingTimeInterval(left);
            },
            true);
        EXPECT_EQ(p.next, left > 3599.0 ? QStringLiteral("due in 1 hr") : QStringLiteral("due in 59 min, 59 sec"))
            << left;
    }
}

TEST(SidebarPresentation, theSameLabelImageGivesTheSameIconSoUnchangedRowsCompareEqual) {
    SchedulerHarness h;
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    auto model = h.addBreak(QStringLiteral("B"));
    QImage label(16, 16, QImage::Format_ARGB32_Premultiplied);
    label.fill(Qt::red);
    model->info()->setLabelImage(label);
    auto bridge = h.scheduler->bridgeBreakForBreak(model);
    // Builds the whole row again at each call, so an equal cache key means the icon was reused and
    // not made anew from the image.
    const auto icon = [&] {
        return SidebarPresentation::breakRowValues(bridge, *h.scheduler, h.now()).value("icon").value<QIcon>();
    };
    const QIcon first = icon();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(icon().cacheKey(), first.cacheKey());
    // A new label (another colour, today's counts) is a new icon.
    QImage other(16, 16, QImage::Format_ARGB32_Premultiplied);
    // Same size and format as the first label, so only the pixels can tell the two apart.
    other.fill(Qt::blue);
    model->info()->setLabelImage(other);
    EXPECT_NE(icon().cacheKey(), first.cacheKey());
}

TEST(SidebarPresentation, theShortcutReadsAsTheDesktopWritesIt) {
    auto item = BreakBridge::makeBreak();
    // A new break has no shortcut, which gives empty text.
    EXPECT_EQ(SidebarPresentation::shortcutText(item), QString());
    const auto shortcut = item->local()->startShortcut();
    // A key code by position on a Mac keyboard, not a character code.
    shortcut->setKeyCode(40);                         // K
    shortcut->setModifierFlags((1 << 20) | (1 << 19));  // Command and Option
    EXPECT_EQ(SidebarPresentation::shortcutText(item), QStringLiteral("Ctrl+Alt+K"));
}

}  // namespace
}  // namespace lumivex
