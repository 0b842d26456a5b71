/*
 * Pins the compact text that breakStatsCode makes from a break's settings, its state and the
 * current time. One fully set example break gives the reference text, and each case alters a fresh
 * copy of it, so the difference between the two texts shows which part a setting controls. The
 * last check passes a predicate that marks theme names to be replaced.
 */
#include "analytics/BreakStatsCode.h"
#include "core/Interval.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Schedule.h"
#include "model/break/SoundAction.h"
#include "model/break/State.h"

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Fixed, because the text says whether the break is paused, and that depends on comparing
// pausedUntil with this time.
const Date codeNow = Date(757846800.0);

// 300 s every hour, every day, countdown paused while idle, reset by a higher-priority break,
// postpone 5 and 10, skip, "Icon", two actions, not paused, enabled.
std::shared_ptr<Break> exampleBreak() {
    auto b = std::make_shared<Break>();
    b->schedule()->setDurationInterval(std::make_shared<Interval>(300, Interval::Units::second));
    b->schedule()->setFrequencyInterval(std::make_shared<Interval>(1, Interval::Units::hour));
    b->schedule()->setAvailability(Break::Schedule::Availability::everyDay);
    b->schedule()->setIdle(Break::Schedule::Idle::pauseCountdown);
    // Off is written as r0. Turned on with an interval of 2 minutes, the same part becomes r120,
    // in seconds.
    b->schedule()->setResetWhenIdle(false);
    b->schedule()->setResetWhenFinishingHigherPriority(true);
    b->schedule()->setSkipForHigherPriority(false);
    b->controls()->setShowPostpone1(true);
    b->controls()->setPostponeMinutes1(5);
    b->controls()->setShowPostpone2(true);
    b->controls()->setPostponeMinutes2(10);
    b->controls()->setShowSkip(true);
    b->setDisplays({std::make_shared<Break::Display>(QStringLiteral("Icon"))});
    // Only the number of actions shows, as a2; the names s0 and s1 appear nowhere in the text.
    Break::ActionList actions;
    for (int i = 0; i < 2; ++i)
        actions.push_back(std::make_shared<Break::SoundAction>(QStringLiteral("s%1").arg(i), std::make_shared<Interval>(0, Interval::Units::second),
                                                               Break::Action::Stage::afterStart));
    b->setActions(actions);
    b->state()->setIsEnabled(true);
    // A date long gone gives pN, not paused; one a day after codeNow gives pY.
    b->state()->dates()->pausedUntil = Date::distantPast();
    return b;
}

}  // namespace

TEST(BreakStatsCode, ExampleAndVariations) {
    // Read from the left: d300 and f3600 are duration and frequency in seconds, p5 and p10 the
    // postpone minutes, tIcon the theme, a2 the action count, pN not paused and eY enabled.
    EXPECT_EQ(breakStatsCode(*exampleBreak(), codeNow), "Bd300f3600aAiPr0rYs0p5p10sYtIcon.a2.pNeY");

    // A hidden postpone button is written as 0 although its minutes are still 5, a frequency of
    // forever as -1, and a break without displays gets a question mark for its theme.
    const struct {
        const char* name;
        std::function<void(Break&)> change;
        const char* expected;
    } cases[] = {
        {"no displays", [](Break& b) { b.setDisplays({}); }, "Bd300f3600aAiPr0rYs0p5p10sYt?.a2.pNeY"},
        {"hidden first postpone", [](Break& b) { b.controls()->setShowPostpone1(false); }, "Bd300f3600aAiPr0rYs0p0p10sYtIcon.a2.pNeY"},
        {"disabled and paused", [](Break& b) {
             b.state()->setIsEnabled(false);
             b.state()->dates()->pausedUntil = codeNow.addingTimeInterval(86400);
         }, "Bd300f3600aAiPr0rYs0p5p10sYtIcon.a2.pYeN"},
        {"reset when idle after 2 minutes", [](Break& b) {
             b.schedule()->setResetWhenIdle(true);
             b.schedule()->setResetWhenIdleInterval(std::make_shared<Interval>(2, Interval::Units::minute));
         }, "Bd300f3600aAiPr120rYs0p5p10sYtIcon.a2.pNeY"},
        {"theme with spaces and dots", [](Break& b) { b.displays().front()->setThemeName("My Theme.v2"); },
         "Bd300f3600aAiPr0rYs0p5p10sYtMy Theme.v2.a2.pNeY"},
        {"forever", [](Break& b) { b.schedule()->setFrequencyInterval(std::make_shared<Interval>(1, Interval::Units::forever)); },
         "Bd300f-1aAiPr0rYs0p5p10sYtIcon.a2.pNeY"},
    };
    for (const auto& c : cases) {
        // The change edits the break in place, so each case needs a new one or it would inherit
        // the changes before it.
        auto b = exampleBreak();
        c.change(*b);
        EXPECT_EQ(breakStatsCode(*b, codeNow), c.expected) << c.name;
    }

    // The ping's copy never carries the name of a theme the user made.
    auto own = exampleBreak();
    own->displays().front()->setThemeName("Grandma's garden");
    // Where the predicate returns true, "custom" takes the place of the theme's name. Without a
    // predicate the name goes in as it is, spaces and dots included, as "My Theme.v2" shows.
    EXPECT_EQ(breakStatsCode(*own, codeNow, [](const QString& name) { return name == "Grandma's garden"; }),
              "Bd300f3600aAiPr0rYs0p5p10sYtcustom.a2.pNeY");
}
