/*
 * Checks the wording, button states and panel heights that a break session derives from its
 * break's settings, and the decoding of the JSON texts that describe a teaser and a screen flash.
 * The session tests take a break from makeBreak, adjust its schedule or controls, wrap it in a
 * BreakSession running on VirtualTime and read the derived values back. Just one of them moves the
 * session along with tick(); the rest need no passing time or hand in the elapsed seconds
 * directly. The decoder tests expect an empty result for malformed input, with no partly filled
 * object.
 */
#include "breakhelper/BreakMessageTeaser.h"
#include "breakhelper/BreakSession.h"
#include "breakhelper/FlashScreenOptions.h"
#include "breakhelper/tests/Fakes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lumivex;
using namespace lumivex::testkit;

// The brief form drops the seconds once there is a full minute, so 125 reads "2 minutes, 5
// seconds" against "2 minutes", while 45 reads the same in both. Minutes do not roll over into
// hours (3600 is "60 minutes"), a negative length reads as zero, and an empty optional means no
// limit.
TEST(SessionTextsTest, DurationTexts) {
    struct Case {
        std::optional<qint64> seconds;
        const char* exact;
        const char* brief;
    };
    const Case cases[] = {
        {0, "0 seconds", "0 seconds"},         {1, "1 second", "1 second"},
        {45, "45 seconds", "45 seconds"},      {59, "59 seconds", "59 seconds"},
        {60, "1 minute", "1 minute"},          {61, "1 minute, 1 second", "1 minute"},
        {90, "1 minute, 30 seconds", "1 minute"}, {119, "1 minute, 59 seconds", "1 minute"},
        {120, "2 minutes", "2 minutes"},       {125, "2 minutes, 5 seconds", "2 minutes"},
        {150, "2 minutes, 30 seconds", "2 minutes"}, {3600, "60 minutes", "60 minutes"},
        {3601, "60 minutes, 1 second", "60 minutes"}, {-5, "0 seconds", "0 seconds"},
        {std::nullopt, "no time limit", "no time limit"},
    };
    for (const Case& c : cases) {
        // -999 just labels the row without a limit in failure output, and cannot be confused with
        // the real negative row, -5.
        SCOPED_TRACE(c.seconds ? *c.seconds : -999);
        EXPECT_EQ(BreakSession::durationText(c.seconds), QString::fromUtf8(c.exact));
        EXPECT_EQ(BreakSession::shortDurationText(c.seconds), QString::fromUtf8(c.brief));
    }
}

TEST(SessionTextsTest, WholeSecondsOfLengthsThatFitAndOfThoseThatDoNot) {
    // The fraction is cut off, not rounded: 59.9 gives 59, and -0.5 gives 0 where rounding down
    // would give -1.
    EXPECT_EQ(BreakSession::wholeSeconds(59.9), 59);
    EXPECT_EQ(BreakSession::wholeSeconds(-0.5), 0);
    EXPECT_EQ(BreakSession::wholeSeconds(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(BreakSession::wholeSeconds(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // 1e300 is finite but far above the largest qint64, about 9.2e18. Converting such a double is
    // undefined in C++, so its range has to be tested before the cast.
    EXPECT_EQ(BreakSession::wholeSeconds(1e300), std::nullopt);
}

TEST(SessionTextsTest, TextsAtCreation) {
    VirtualTime time;
    const auto counting = std::make_shared<BreakSession>(time.services, makeBreak(QStringLiteral("Normal"), 300),
                                                         std::make_shared<Settings>(), false, std::nullopt,
                                                         std::weak_ptr<BreakSessionDelegate>());
    // No tick has run, so both texts must be right straight after construction. A running break
    // shows its remaining time with a minus sign: 300 seconds give "-5 minutes".
    EXPECT_EQ(counting->elapsedText(), "0 seconds");
    EXPECT_EQ(counting->remainingText(), "-5 minutes");

    auto asking = makeBreak(QStringLiteral("Micro"), 300);
    asking->schedule()->setDue(Break::Schedule::Due::ask);
    const auto waiting = std::make_shared<BreakSession>(time.services, asking, std::make_shared<Settings>(), false,
                                                        std::nullopt, std::weak_ptr<BreakSessionDelegate>());
    // Ask interval 60 seconds: nothing counts down in the first half of the wait.
    for (const auto& [elapsed, text] : std::vector<std::pair<qint64, QString>>{
             {0, ""}, {29, ""}, {30, "30 seconds left"}, {59, "1 second left"}}) {
        // The countdown is the ask interval minus the elapsed time: 60 - 30 = 30 and 60 - 59 = 1.
        // The remaining text keeps the full length, without the minus sign, because the break
        // itself is not running yet.
        waiting->updateTexts(elapsed, 300, false);
        EXPECT_EQ(waiting->elapsedText(), text) << elapsed;
        EXPECT_EQ(waiting->remainingText(), "5 minutes");
    }
    // A manual break never waits, whatever its due setting.
    asking->schedule()->setKind(Break::Schedule::Kind::manually);
    // Due is still ask here, so normal mode can come only from the kind set above. That change
    // waits until after the loop because the waiting session was given the same break.
    EXPECT_EQ(std::make_shared<BreakSession>(time.services, asking, std::make_shared<Settings>(), false, std::nullopt,
                                             std::weak_ptr<BreakSessionDelegate>())
                  ->mode(),
              BreakSession::Mode::normal);
}

TEST(SessionTextsTest, ControlPanelButtonsTitlesAndHeights) {
    VirtualTime time;
    // An empty endTitle means there is no end button. Heights build up from 82 for the bare panel:
    // a button row adds 36 to make 118, and defer counters add 21 more to make 139.
    struct Case {
        const char* name;
        std::function<void(Break&)> setUp;
        bool preview;
        bool ready;
        std::optional<QString> endTitle;
        bool endEnabled;
        bool buttonRow;
        double height;
    };
    const auto controls = [](Break& b) -> Break::Controls& { return *b.controls(); };
    const Case cases[] = {
        {"preview", [](Break&) {}, true, false, std::nullopt, false, false, 82.0},
        {"nothing to offer", [](Break&) {}, false, false, std::nullopt, false, false, 82.0},
        {"manual break with postpones only",
         [&](Break& b) {
             // Postpones do not count on a manual break, so even with both switched on there is no
             // button row.
             b.schedule()->setKind(Break::Schedule::Kind::manually);
             controls(b).setShowPostpone1(true);
             controls(b).setShowPostpone2(true);
         },
         false, false, std::nullopt, false, false, 82.0},
        {"skip with skips left",
         [&](Break& b) {
             controls(b).setShowSkip(true);
             controls(b).setLimitSkip(true);
             controls(b).setSkipLimit(2);
         },
         false, false, QStringLiteral("Skip Break"), true, true, 118.0},
        {"skip with none left",
         [&](Break& b) {
             controls(b).setShowSkip(true);
             controls(b).setLimitSkip(true);
             // With the limit on and no skips left, the button is disabled but stays in place:
             // title, row and height match the case with 2 left.
             controls(b).setSkipLimit(0);
         },
         false, false, QStringLiteral("Skip Break"), false, true, 118.0},
        {"end early beside two postpones",
         [&](Break& b) {
             controls(b).setShowEndEarly(true);
             controls(b).setShowPostpone1(true);
             controls(b).setShowPostpone2(true);
             // The session is not ready, so the end button is visible but disabled. Counters make
             // the height 82 + 36 + 21 = 139.
             controls(b).setShowDeferCounters(true);
         },
         false, false, QStringLiteral("End Early"), false, true, 139.0},
        {"end early when ready",
         [&](Break& b) {
             // Readiness enables the button, lengthens its title and hides the first postpone,
             // which the loop checks separately.
             controls(b).setShowEndEarly(true);
             controls(b).setShowPostpone1(true);
             controls(b).setShowPostpone2(true);
         },
         false, true, QStringLiteral("End Break Early"), true, true, 118.0},
        {"end when done, time not up yet",
         [&](Break& b) { controls(b).setShowEndWhenDone(true); }, false, true, QStringLiteral("End Break Early"), true,
         true, 118.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new break and session for each row keep one row's settings from leaking into the next.
        auto b = makeBreak();
        c.setUp(*b);
        auto session = std::make_shared<BreakSession>(time.services, b, std::make_shared<Settings>(), c.preview,
                                                      std::nullopt, std::weak_ptr<BreakSessionDelegate>());
        if (c.ready) {
            // Readiness comes from the clock: an end-early interval of 0 makes the first step ready.
            b->controls()->setShowEndEarly(true);
            b->controls()->setEndEarlyInterval(std::make_shared<Interval>(0, Interval::Units::never));
            session->tick();
            // ASSERT leaves the whole test, so a row that does not become ready also stops the
            // rows after it.
            ASSERT_TRUE(session->readyToEndBreak());
        }
        EXPECT_EQ(session->endButtonTitle(), c.endTitle);
        EXPECT_EQ(session->endButtonEnabled(), c.endEnabled);
        EXPECT_EQ(session->showsControlButtons(), c.buttonRow);
        EXPECT_DOUBLE_EQ(session->controlPanelHeight(), c.height);
        if (c.ready) {
            EXPECT_FALSE(session->showsPostpone1());
        }
        EXPECT_EQ(session->startButtonTitle(),
                  c.preview ? std::optional<QString>(QStringLiteral("Stop Preview")) : std::nullopt);
    }
}

TEST(SessionTextsTest, PanelHeightWithTeaserAndManualActions) {
    VirtualTime time;
    auto b = makeBreak();
    b->controls()->setShowSkip(true);
    b->controls()->setShowDeferCounters(true);
    b->setActions({Break::Action::make(Break::Action::Kind::script, QStringLiteral("a"),
                                       std::make_shared<Interval>(0, Interval::Units::second),
                                       Break::Action::Stage::whenButtonClicked)});
    // The initialisers are positional: three texts, two optional fields left empty, then the last
    // two texts.
    const BreakMessageTeaser teaser{"m", "c", "star", std::nullopt, std::nullopt, "T", "S"};
    const auto session = std::make_shared<BreakSession>(time.services, b, std::make_shared<Settings>(), false, teaser,
                                                        std::weak_ptr<BreakSessionDelegate>());
    // 139 is the panel with a skip row and counters, 70 the teaser, and 51 the manual actions
    // section before its content has been measured.
    EXPECT_DOUBLE_EQ(session->controlPanelHeight(), 139.0 + 70.0 + 51.0);
    session->updateManualActionsContentHeight(300);
    // The section is its content plus 17, up to a ceiling: 300 would make 317 but stops at 257,
    // while 100 makes 117. Reporting the smaller height second shows that the section can shrink
    // again.
    EXPECT_DOUBLE_EQ(session->controlPanelHeight(), 139.0 + 70.0 + 257.0);
    session->updateManualActionsContentHeight(100);
    EXPECT_DOUBLE_EQ(session->controlPanelHeight(), 139.0 + 70.0 + 117.0);
}

TEST(SessionTextsTest, PostponeButtonTitles) {
    EXPECT_EQ(BreakSession::postponeButtonTitle(1), "Postpone 1 Minute");
    EXPECT_EQ(BreakSession::postponeButtonTitle(5), "Postpone 5 Minutes");
    // Zero and negative counts are printed as they are, unlike the duration texts, which turn -5
    // into 0.
    EXPECT_EQ(BreakSession::postponeButtonTitle(0), "Postpone 0 Minutes");
    EXPECT_EQ(BreakSession::postponeButtonTitle(-3), "Postpone -3 Minutes");
}

TEST(TeaserTest, DecodingNeedsTheFiveTexts) {
    // The unknown key, extra, must be ignored and not cause a refusal.
    const auto teaser = BreakMessageTeaser::decode(
        R"({"id":"m1","category":"tips","symbolName":"star","title":"T","subtitle":"S","imageURL":"file:///x.png","iconColor":"#FF8800","extra":1})");
    ASSERT_TRUE(teaser);
    EXPECT_EQ(teaser->imageURL, QUrl(QStringLiteral("file:///x.png")));
    EXPECT_EQ(teaser->iconColor, QStringLiteral("#FF8800"));
    // An imageURL of null counts as absent.
    EXPECT_TRUE(BreakMessageTeaser::decode(R"({"id":"m","category":"c","symbolName":"s","title":"T","subtitle":"S","imageURL":null})"));
    // The third sample shows that a wrongly typed optional field refuses the whole teaser and is
    // not just dropped. "[1]" is valid JSON but not an object.
    for (const char* bad : {R"({"id":"m","symbolName":"s","title":"T","subtitle":"S"})",
                            R"({"id":1,"category":"c","symbolName":"s","title":"T","subtitle":"S"})",
                            R"({"id":"m","category":"c","symbolName":"s","title":"T","subtitle":"S","iconColor":7})",
                            "[1]", "nope"})
        EXPECT_FALSE(BreakMessageTeaser::decode(bad)) << bad;
}

TEST(TeaserTest, IconColours) {
    const auto orange = BreakMessageTeaser::parseColor(QStringLiteral("#FF8800"));
    ASSERT_TRUE(orange);
    EXPECT_NEAR(orange->redF(), 1.0, 1e-6);
    // Hex 88 is 136, so green is 136 / 255, about 0.533.
    EXPECT_NEAR(orange->greenF(), 136.0 / 255.0, 1e-6);
    EXPECT_NEAR(orange->blueF(), 0.0, 1e-6);
    EXPECT_NEAR(orange->alphaF(), 1.0, 1e-6);
    EXPECT_EQ(orange->spec(), QColor::Rgb);
    // Only # with exactly six hex digits passes. The samples with a plus sign and a space have the
    // right length, but a lenient number parser would accept them.
    for (const char* bad : {"FF8800", "#FF88", "#FF880000", "#GG0000", "#+12345", "# 12345", ""})
        EXPECT_FALSE(BreakMessageTeaser::parseColor(QString::fromLatin1(bad))) << bad;
}

TEST(FlashOptionsTest, DecodingAndTheClampedLength) {
    const auto options = FlashScreenOptions::decode(
        R"({"kind":"flashScreen","flash":{"hue":0.5,"saturation":1,"brightness":1,"alpha":0.8},"milliseconds":1000,"effect":"blur"})");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->effect, DisplayEffect::blur);
    EXPECT_DOUBLE_EQ(options->flash.alpha(), 0.8);
    for (const auto& [ms, seconds] : std::vector<std::pair<qint64, double>>{{0, 0.001}, {-5, 0.001}, {1000, 1.0}, {90000, 60.0}}) {
        // The clamp to between 1 millisecond and 60 seconds happens in duration(), so out-of-range
        // values can be stored: -5 gives 0.001 and 90000 gives 60.
        FlashScreenOptions o;
        o.milliseconds = ms;
        EXPECT_DOUBLE_EQ(o.duration(), seconds) << ms;
    }
    for (const char* bad : {R"({"flash":{"hue":0,"saturation":1,"brightness":1,"alpha":1},"milliseconds":300})",
                            R"({"flash":{"hue":0,"saturation":1,"brightness":1,"alpha":1},"effect":"fixed"})",
                            R"({"flash":{"hue":0,"saturation":1,"brightness":1,"alpha":1},"milliseconds":300,"effect":"sparkle"})",
                            "not json"})
        EXPECT_FALSE(FlashScreenOptions::decode(bad)) << bad;
}
