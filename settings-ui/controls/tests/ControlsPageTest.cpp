// The Controls page: its model's rules, and the page itself offscreen over a break.
#include "model/break/BreakBridge.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Schedule.h"
#include "platform/UserDefaults.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"
#include "settings-ui/controls/ControlsPageController.h"
#include "settings-ui/controls/ControlsPageModel.h"
#include "settings-ui/controls/ControlsView.h"
#include "settings-ui/controls/LocaleNumberField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

// An interval that does not end before the break does is replaced by half the break, cut to whole
// minutes from 60 seconds up and to whole seconds below that. Half of 150 is 75 seconds, so 1
// minute; half of 119 is 59.5, so 59 seconds; half of 1.5 is raised to 1 second. An interval as
// long as the break, 2 minutes in 120 seconds, is replaced as well.
TEST(ControlsPageModel, TheEndEarlyIntervalFitsIntoTheBreakAndNeverBelowOneSecond) {
    using Units = Interval::Units;
    // An empty `fitted` means that the interval already fits and is to be left alone, as 2 minutes
    // do in 180 seconds.
    struct Case {
        double duration;
        Interval endEarly;
        std::optional<std::pair<qint64, Units>> fitted;
    } cases[] = {
        {90, {2, Units::minute}, std::pair{45, Units::second}},
        {150, {5, Units::minute}, std::pair{1, Units::minute}},
        {600, {10, Units::minute}, std::pair{5, Units::minute}},
        {119, {2, Units::minute}, std::pair{59, Units::second}},
        {120, {2, Units::minute}, std::pair{1, Units::minute}},
        {1.5, {2, Units::minute}, std::pair{1, Units::second}},
        {180, {2, Units::minute}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto fitted = ControlsPageModel::fittedEndEarlyInterval(c.duration, c.endEarly);
        // Stops the test on a mismatch, so that the expected pair read below is known to be there.
        ASSERT_EQ(fitted.has_value(), c.fitted.has_value()) << c.duration;
        if (fitted) {
            EXPECT_EQ(fitted->amount(), c.fitted->first) << c.duration;
            EXPECT_EQ(fitted->units(), c.fitted->second) << c.duration;
        }
    }
}

TEST(ControlsPageModel, MoreOptionsAreOneStoredFlagOpenedByTheirPaths) {
    SettingsTestContext t;
    ControlsPageModel model(nullptr, t.defaults);
    EXPECT_FALSE(model.showsMoreOptions());
    // An absent key would give an invalid QVariant, which is not equal to false, so this also
    // checks that the key has a value before anyone changes it.
    EXPECT_EQ(t.defaults->objectForKey(ControlsPageModel::showsMoreOptionsKey), QVariant(false));
    // The postpone and skip buttons are visible without More Options, so a request for their path
    // opens nothing. The limits are among the lower rows, so theirs has to open them.
    model.highlightRequested(QStringLiteral("break.selected.controls.postponeSkip"));
    EXPECT_FALSE(model.showsMoreOptions());
    model.highlightRequested(QStringLiteral("break.selected.controls.limitSkip"));
    EXPECT_TRUE(model.showsMoreOptions());
    EXPECT_TRUE(t.defaults->boolForKey(ControlsPageModel::showsMoreOptionsKey));
    EXPECT_TRUE(ControlsPageModel(nullptr, t.defaults).showsMoreOptions()) << "kept for the next page";
}

namespace {

// Shows the page at 720 by 640 over a 5-minute break with one display. The settings context is
// declared before the page because members are initialised in that order and the page is built
// from it. The view pointer is set last, once the page is shown.
struct ControlsFixture {
    SettingsTestContext t;
    std::shared_ptr<BreakBridge> item = BreakBridge::makeBreak();
    ControlsPageController page{t.context};
    ControlsView* view = nullptr;

    // `stored` sets the break up as a file held it, before the page is first shown.
    explicit ControlsFixture(const QString& theme = QStringLiteral("Clouds"),
                             const std::function<void(Break&)>& stored = nullptr) {
        item->document()->schedule()->setDurationInterval(std::make_shared<Interval>(5, Interval::Units::minute));
        item->document()->setDisplays({std::make_shared<Break::Display>(theme)});
        // Runs before setBreakItem(), so the page meets these values as stored ones and not as a
        // change made while it is open.
        if (stored) stored(*item->document());
        page.setBreakItem(item);
        page.view()->resize(720, 640);
        page.view()->show();
        page.maintainPageControls();
        view = page.contentView();
    }
    template <class W>
    W* find(const char* name) const {
        return view->findChild<W*>(QLatin1String(name));
    }
    void type(const char* name, const QString& text) {
        auto* field = find<LocaleNumberField>(name);
        // Key events set the line edit's modified flag, which setText() would clear, and commit()
        // ignores a field without it. Selecting everything first makes the keys replace the old
        // number, and Return ends the editing.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    Break::Controls& controls() { return *item->document()->controls(); }
};

}  // namespace

TEST(ControlsPage, FieldsClampAndControlsFollowTheirSwitches) {
    ControlsFixture f;
    // Numbers past the upper end are stored as that end, 150 as 99, while 0 is itself a permitted
    // fade.
    f.type("beginningSeconds", "150");
    EXPECT_EQ(f.controls().beginningSeconds(), 99);
    f.type("beginningSeconds", "0");
    EXPECT_EQ(f.controls().beginningSeconds(), 0);
    f.type("postponeMinutes1", "5000");
    EXPECT_EQ(f.controls().postponeMinutes1(), 999);
    EXPECT_EQ(f.find<LocaleNumberField>("postponeMinutes1")->text(), "999");
    // Text that is no number sends no edit at all, so the break keeps the 999 from the step
    // before.
    f.type("postponeMinutes1", "abc");
    EXPECT_EQ(f.controls().postponeMinutes1(), 999);

    // Set on the break directly, so that there is a counter setting for the last button to clear
    // further down.
    f.controls().setShowDeferCounters(true);
    f.page.maintainPageControls();
    f.find<QCheckBox>("showPostpone1")->click();
    EXPECT_FALSE(f.find<LocaleNumberField>("postponeMinutes1")->isEnabled());
    EXPECT_TRUE(f.find<QCheckBox>("limitPostpone")->isEnabled()) << "postpone 2 is still on";
    // With the second postpone button off too, no button is left for the postpone limit to apply
    // to. The skip button is still on, which is why the counters survive this step.
    f.find<QCheckBox>("showPostpone2")->click();
    EXPECT_FALSE(f.find<QCheckBox>("limitPostpone")->isEnabled());
    EXPECT_TRUE(f.controls().showDeferCounters());
    f.find<QCheckBox>("showSkip")->click();
    EXPECT_FALSE(f.controls().showDeferCounters()) << "off with the last button";
    EXPECT_FALSE(f.find<QCheckBox>("showDeferCounters")->isEnabled());
    EXPECT_EQ(f.controls().postponeMinutes1(), 999) << "a switch keeps its number";

    // Showing the button again makes only the limit's check box usable; the number and the period
    // wait for that box to be ticked.
    f.find<QCheckBox>("showSkip")->click();
    EXPECT_TRUE(f.find<QCheckBox>("limitSkip")->isEnabled());
    EXPECT_FALSE(f.find<LocaleNumberField>("skipLimit")->isEnabled()) << "until the limit is on";
    EXPECT_FALSE(f.find<QComboBox>("skipLimitKind")->isEnabled());
    EXPECT_EQ(f.find<QComboBox>("skipLimitKind")->itemText(2), "Break");
}

// Showing the page writes nothing into the break, with More Options open too: an end-early button
// set for after the break's end and counters kept on with every button off stay as stored. What
// follows from them happens only when the user changes the control it belongs to.
TEST(ControlsPage, ShowingABreakWritesNothingAndEachRuleWaitsForItsControl) {
    // A 6-second break, as the starter breaks and a hand-edited file may have it.
    ControlsFixture f(QStringLiteral("Clouds"), [](Break& b) {
        // The stored state breaks two rules on purpose: the end-early button would come at 30
        // minutes in a 6-second break, and the counters are on with all three buttons off.
        b.schedule()->setDurationInterval(std::make_shared<Interval>(6, Interval::Units::second));
        Break::Controls& c = *b.controls();
        c.setEndEarlyInterval(std::make_shared<Interval>(30, Interval::Units::minute));
        c.setShowPostpone1(false);
        c.setShowPostpone2(false);
        c.setShowSkip(false);
        c.setShowDeferCounters(true);
    });
    // The encoded object takes in every value the controls write out, so one comparison also
    // catches a change to a setting the test does not name.
    const auto encoded = [&] {
        QJsonObject object;
        f.controls().encode(object);
        return object;
    };
    // Opens the lower rows and refreshes the page in several ways, letting queued events run in
    // between, so that a write made late would show up as well.
    f.page.model()->setShowsMoreOptions(true);
    QApplication::processEvents();
    f.page.maintainPageControls();
    f.page.reload();
    QApplication::processEvents();
    ASSERT_TRUE(f.find<QWidget>("endEarlyInterval")->isVisible());
    EXPECT_EQ(f.controls().endEarlyInterval()->amount(), 30);
    EXPECT_EQ(f.controls().endEarlyInterval()->units(), Interval::Units::minute);
    EXPECT_TRUE(f.controls().showDeferCounters());
    EXPECT_FALSE(f.find<QCheckBox>("showDeferCounters")->isEnabled()) << "no button to count under";
    const QJsonObject shown = encoded();

    // Another control changed: only its own value moves.
    f.type("endingSeconds", "7");
    QJsonObject expected = shown;
    // 7 lies within the fade's range and is stored unchanged, so the expected object differs from
    // the earlier one in this single key.
    expected.insert(QStringLiteral("endingSeconds"), 7);
    EXPECT_EQ(encoded(), expected);

    // The end-early button turned on comes within the break; the last button turned off again
    // takes the counters with it.
    f.find<QCheckBox>("showEndEarly")->click();
    // Half of the 6-second break is 3 seconds, and that replaces the 30 minutes as soon as the
    // button is turned on.
    EXPECT_EQ(f.controls().endEarlyInterval()->amount(), 3);
    EXPECT_EQ(f.controls().endEarlyInterval()->units(), Interval::Units::second);
    // The first click turns skip on and leaves the counters alone. The second turns off the only
    // button shown, and the counters go with it.
    f.find<QCheckBox>("showSkip")->click();
    EXPECT_TRUE(f.controls().showDeferCounters());
    f.find<QCheckBox>("showSkip")->click();
    EXPECT_FALSE(f.controls().showDeferCounters());
}

TEST(ControlsPage, FadesNeedAThemeAndMoreOptionsShowTheLowerRows) {
    // Only "[NONE]" and the empty name count as having no theme; "[BLANK]" does have one, so its
    // fades stay editable.
    struct Case {
        const char* theme;
        bool enabled;
    } cases[] = {{"[NONE]", false}, {"", false}, {"Clouds", true}, {"[BLANK]", true}};
    for (const Case& c : cases) {
        ControlsFixture f(QLatin1String(c.theme));
        EXPECT_EQ(f.find<LocaleNumberField>("beginningSeconds")->isEnabled(), c.enabled) << c.theme;
        EXPECT_EQ(f.find<LocaleNumberField>("endingSeconds")->isEnabled(), c.enabled) << c.theme;
    }

    // A new fixture, so that the flag for More Options starts out false.
    ControlsFixture f;
    auto* more = f.find<QPushButton>("moreOptionsButton");
    EXPECT_EQ(more->text(), "Show More Options");
    EXPECT_FALSE(f.find<QComboBox>("panelVisibility")->isVisible());
    more->click();
    EXPECT_EQ(more->text(), "Hide More Options");
    EXPECT_TRUE(f.find<QComboBox>("panelVisibility")->isVisible());
    EXPECT_TRUE(f.t.defaults->boolForKey(ControlsPageModel::showsMoreOptionsKey));
    QApplication::processEvents();
    // One path belongs to the rows just opened and the other to the fade rows, which are visible
    // either way; both must have a target.
    EXPECT_TRUE(f.t.context->highlighter->hasTarget(QStringLiteral("break.selected.controls.guardrails")));
    EXPECT_TRUE(f.t.context->highlighter->hasTarget(QStringLiteral("break.selected.displays.presentation")));
}

TEST(ControlsPage, Screenshots) {
    // The locale and the font are fixed so that numbers and text widths do not follow the settings
    // of the machine. Both remain in force for the rest of the process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    {
        ControlsFixture f(QStringLiteral("[NONE]"));
        QApplication::processEvents();
        // Only the saving is checked; the picture is not compared with another one.
        EXPECT_TRUE(f.page.view()->grab().save(folder + "/controls-no-theme.png"));
    }
    // The page without a theme has been destroyed at the end of its block, so this one starts from
    // settings of its own.
    ControlsFixture f;
    QApplication::processEvents();
    EXPECT_TRUE(f.page.view()->grab().save(folder + "/controls-closed.png"));
    f.page.model()->setShowsMoreOptions(true);
    QApplication::processEvents();
    EXPECT_TRUE(f.page.view()->grab().save(folder + "/controls-open.png"));
}
