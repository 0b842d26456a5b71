/*
 * Checks how break panels and flash screens change over time, by advancing the fixture's time in
 * chosen steps and reading opacity, visibility and completion counts between them. The panel tests
 * build a break, make a session from it, show its windows and then start it; moving `pointer`
 * stands for the user's hand. Ends and button clicks are followed through to the text the delegate
 * reports. Since expected values depend on the sum of the steps taken so far, changing one step
 * shifts the checks after it.
 */
#include "breakhelper/windows/FlashScreenPresentation.h"
#include "breakhelper/windows/tests/WindowsFixture.h"

#include "model/break/Controls.h"

#include <QPushButton>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

using Visibility = Break::Controls::PanelVisibility;

class PanelFadesTest : public WindowsTest {
protected:
    // The controls are set before the session is made from the item. The beginning lasts one
    // second, so callers count the panels' resting time from there. It can run again in one test
    // after tearDown().
    void startWith(Visibility visibility) {
        auto item = makeBreak();
        item->controls()->setPanelVisibility(visibility);
        item->controls()->setBeginningSeconds(1);
        makeSession(item);
        windows().show();
        session->start();
    }
    // Reads the first panel only, so it needs show() to have run and the panels not yet to be
    // closed: the index is not checked.
    double alpha() const { return delegate->coordinator->controlWindows()[0]->alpha(); }
};

TEST_F(PanelFadesTest, RestingPointerHidesThePanelsAndAMovementBringsThemBack) {
    startWith(Visibility::showInitially);
    time.advance(1.05);
    EXPECT_DOUBLE_EQ(alpha(), 1.0);
    EXPECT_TRUE(windows().isTrackingPointer());
    // Still 5 seconds after the fade-in: fading from then on, gone one second later.
    time.advance(4.9);
    // 5.95 seconds in: 1 of beginning and 4.95 of rest, just short of the 5 after which fading
    // starts.
    EXPECT_DOUBLE_EQ(alpha(), 1.0);
    time.advance(0.6);
    // At 6.55 seconds the one-second fade is about half done, so both bounds hold with room to
    // spare.
    EXPECT_LT(alpha(), 1.0);
    EXPECT_GT(alpha(), 0.0);
    // A movement mid-fade turns it around from where it is.
    pointer = QPoint(20, 20);
    time.advance(0.3);
    EXPECT_DOUBLE_EQ(alpha(), 1.0);
    // Five seconds of rest and one of fading make 6, which leaves 0.2 spare.
    time.advance(6.2);
    EXPECT_DOUBLE_EQ(alpha(), 0.0);
    EXPECT_TRUE(windows().controlWindows()[0]->ignoresMouseEvents());

    // Resting over the area of hidden panels does not bring them back.
    pointer = windows().controlWindows()[0]->geometry().center();
    // The change of position is what counts here. The pointer then stays put inside the panel for
    // 60 seconds, ten times what hid it while resting elsewhere.
    time.advance(0.3);
    EXPECT_DOUBLE_EQ(alpha(), 1.0) << "moving there did";
    time.advance(60);
    EXPECT_DOUBLE_EQ(alpha(), 1.0) << "a pointer resting on a visible panel keeps it shown";
    windows().tearDown();
}

TEST_F(PanelFadesTest, HiddenPanelsWaitForAMovementAndAlwaysVisibleOnesNeverFade) {
    startWith(Visibility::hideInitially);
    time.advance(30);
    EXPECT_DOUBLE_EQ(alpha(), 0.0);
    EXPECT_TRUE(windows().controlWindows()[0]->ignoresMouseEvents());
    pointer = QPoint(300, 300);
    time.advance(0.3);
    EXPECT_DOUBLE_EQ(alpha(), 1.0);
    EXPECT_FALSE(windows().controlWindows()[0]->ignoresMouseEvents());
    windows().tearDown();

    startWith(Visibility::always);
    time.advance(60);
    EXPECT_DOUBLE_EQ(alpha(), 1.0);
    EXPECT_FALSE(windows().isTrackingPointer());
    windows().tearDown();
}

TEST_F(PanelFadesTest, FadeCompletionsComeOnceAfterTheirDuration) {
    makeSession(makeBreak());
    // The session is not started, so no beginning fade competes with the animations asked for
    // below.
    windows().show();
    int calls = 0;
    // Panels already at 0: only the time passes.
    windows().animatePanels(0.0, 3.0, [&] { ++calls; });
    // 2.9 seconds is short of the 3 asked for, and the next step passes it at 3.1: a fade with
    // nothing to change must still take its full time.
    time.advance(2.9);
    EXPECT_EQ(calls, 0);
    time.advance(0.2);
    EXPECT_EQ(calls, 1);
    windows().animatePanels(1.0, 0.0, [&] { ++calls; });
    time.advance(0.05);
    EXPECT_EQ(calls, 2);
    EXPECT_DOUBLE_EQ(alpha(), 1.0);
    // Long enough for a repeated or left-over completion of either call to show up in the count.
    time.advance(10);
    EXPECT_EQ(calls, 2);
    windows().tearDown();

    // Without panels the completion runs at once.
    int bare = 0;
    windows().animatePanels(1.0, 2.0, [&] { ++bare; });
    // No time is advanced after the call, so the completion has to run inside animatePanels()
    // itself.
    EXPECT_EQ(bare, 1);
}

TEST_F(PanelFadesTest, EndingStopsTheTrackingAndClosesThePanels) {
    startWith(Visibility::showInitially);
    time.advance(2);
    session->end(5);
    // Checked before time moves on: tracking has to stop within end(), not at a later tick.
    EXPECT_FALSE(windows().isTrackingPointer());
    time.advance(1);
    EXPECT_TRUE(windows().controlWindows().empty()) << "a postponed break closes its panels without a fade";
}

// Where no compositor blends windows no fade can be drawn: however the break ends, as done in
// overtime too, its windows go at once rather than staying fully shown for its ending seconds.
TEST_F(PanelFadesTest, WithoutACompositorEveryEndTakesTheWindowsAwayAtOnce) {
    services.animatesOpacity = false;
    // -1 is a skip and a positive number the minutes postponed; 0 ends the break as done.
    for (const qint64 defer : {0, -1, 5}) {
        SCOPED_TRACE(defer);
        auto item = makeBreak();
        item->controls()->setBeginningSeconds(0);
        item->controls()->setEndingSeconds(10);
        item->controls()->setShowEndWhenDone(true);
        makeSession(item);
        windows().show();
        session->start();
        time.advance(2);
        ASSERT_FALSE(windows().breakWindows().empty());
        // Without this the checks after end() could pass for windows that never came up.
        ASSERT_TRUE(windows().breakWindows()[0]->window().isVisible());
        session->end(defer);
        // A hundredth of the 10 ending seconds, so windows that waited for the ending would still
        // be visible.
        time.advance(0.1);
        for (const auto& controller : windows().breakWindows()) EXPECT_FALSE(controller->window().isVisible());
        EXPECT_TRUE(windows().controlWindows().empty()) << "panels still up";
        EXPECT_TRUE(delegate->reports.contains(QStringLiteral("ended %1").arg(defer))) << delegate->reports.join(", ").toStdString();
        windows().tearDown();
    }
}

class FlashTest : public WindowsTest {};

TEST_F(FlashTest, FlashRisesAndFallsOverItsLengthThenCloses) {
    WidgetFlashScreenPresenter presenter(services);
    FlashScreenOptions options;
    options.flash = ColorComponents(0.3, 1, 1, 0.8);
    options.milliseconds = 1000;
    int done = 0;
    presenter.present(options, [&] { ++done; });
    ASSERT_EQ(presenter.presentations().size(), 1u);
    // The reference is used again after the flash has completed, so the presenter must keep a
    // finished presentation alive until then.
    const auto& flash = *presenter.presentations()[0];
    ASSERT_EQ(flash.windows().size(), 2u);
    EXPECT_TRUE(flash.windows()[1]->isVisible());
    EXPECT_EQ(flash.windows()[1]->geometry(), QRect(1280, 0, 1024, 768));
    EXPECT_TRUE(flash.windows()[0]->ignoresMouseEvents());
    time.advance(0.51);
    // The peak is the colour's own alpha, 0.8, reached halfway through the 1000 ms. The tolerance
    // covers the 0.01 seconds past the middle: a straight fall would already be at 0.784.
    EXPECT_NEAR(flash.windows()[0]->alpha(), 0.8, 0.02);
    time.advance(0.3);
    EXPECT_LT(flash.windows()[0]->alpha(), 0.8);
    EXPECT_EQ(done, 0);
    // 1.06 seconds in all, just past the end.
    time.advance(0.25);
    EXPECT_EQ(done, 1);
    for (const auto& w : flash.windows()) EXPECT_FALSE(w->isVisible());
    time.advance(5);
    EXPECT_EQ(done, 1);
}

TEST_F(FlashTest, LengthIsClampedAndRandomHueIsSharedByEveryScreen) {
    struct Case {
        qint64 milliseconds;
        double seconds;
    };
    // Zero and negative lengths become 1 ms, and 90000 ms is cut to 60 seconds.
    for (const Case c : {Case{0, 0.001}, Case{-5, 0.001}, Case{90000, 60.0}}) {
        FlashScreenOptions options;
        options.milliseconds = c.milliseconds;
        options.effect = DisplayEffect::random;
        // Two different hues are on offer: if each screen drew its own, the second window would
        // show 0.1 instead of 0.6.
        hues = {0.6, 0.1};
        FlashScreenPresentation flash(services, options);
        EXPECT_DOUBLE_EQ(flash.duration(), c.seconds);
        EXPECT_NEAR(flash.windows()[0]->background().hsvHueF(), 0.6, 0.01);
        EXPECT_NEAR(flash.windows()[1]->background().hsvHueF(), 0.6, 0.01);
        int done = 0;
        flash.present([&] { ++done; });
        time.advance(c.seconds * 0.9);
        EXPECT_EQ(done, 0);
        // Together the steps come to 1.1 times the length plus 0.05 seconds. The fixed part gives
        // the 1 ms flash a usable margin, where a tenth of its length would be next to nothing.
        time.advance(c.seconds * 0.2 + 0.05);
        EXPECT_EQ(done, 1);
    }
}

TEST_F(WindowsTest, PanelButtonsReachTheSession) {
    auto item = makeBreak();
    item->controls()->setShowPostpone1(true);
    item->controls()->setPostponeMinutes1(5);
    item->controls()->setShowSkip(true);
    makeSession(item);
    windows().show();
    session->start();
    time.advance(4);
    const auto buttons = windows().controlWindows()[0]->view()->findChildren<QPushButton*>();
    QPushButton* postpone = nullptr;
    QPushButton* skip = nullptr;
    // findChildren() also returns hidden buttons, so a matching text is not enough: the button
    // must be shown within its window.
    for (QPushButton* b : buttons) {
        if (b->text() == QStringLiteral("Postpone 5 Minutes") && b->isVisibleTo(b->window())) postpone = b;
        if (b->text() == QStringLiteral("Skip Break") && b->isVisibleTo(b->window())) skip = b;
    }
    ASSERT_TRUE(postpone);
    ASSERT_TRUE(skip);
    EXPECT_TRUE(postpone->isEnabled());
    postpone->click();
    time.advance(1);
    // The number reported is the minutes set for the first postpone button.
    EXPECT_TRUE(delegate->reports.contains(QStringLiteral("ended 5")));
    windows().tearDown();

    // A preview offers only "Stop Preview", which ends it with -2.
    makeSession(makeBreak(), true);
    windows().show();
    session->start();
    time.advance(4);
    QPushButton* stop = nullptr;
    // Every shown button with a text must be the stop button, so a postpone or skip button left in
    // a preview fails here.
    for (QPushButton* b : windows().controlWindows()[0]->view()->findChildren<QPushButton*>())
        if (b->isVisibleTo(b->window()) && !b->text().isEmpty()) {
            EXPECT_EQ(b->text(), QStringLiteral("Stop Preview"));
            stop = b;
        }
    ASSERT_TRUE(stop);
    stop->click();
    time.advance(1);
    EXPECT_TRUE(delegate->reports.contains(QStringLiteral("ended -2")));
    windows().tearDown();
}

}  // namespace
