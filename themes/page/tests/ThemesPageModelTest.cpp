/*
 * Tests the page's model without widgets: which themes pass the filters, which screen is selected,
 * how a choice changes that screen's display in the break, and what a preview starts. Each test
 * fills the fixture, calls make() and then reads the break, the defaults, the signals or the count
 * of change reports. What the model should find from the start is set before make(), which also
 * puts that count back to zero. Table tests build a new fixture for each row, so no row sees what
 * another one left behind.
 */
#include "ThemesPageFixture.h"

#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <QSignalSpy>

namespace lumivex::testkit {
namespace {

using Usage = Break::Display::Usage;

TEST(ThemesPageModelFilters, StoredValuesAreReadWithTheirDefaults) {
    struct Case {
        const char* label;
        QVariant installed, uninstalled, hidden;
        bool showInstalled, showUninstalled, showHidden;
    };
    // An empty variant gives the defaults: both lists on, hidden off. With both lists stored as
    // off, the installed one comes back on, since one of them must be shown. The texts "no" and
    // "0" are not read as false but ignored, so those two filters keep their default of true.
    const QList<Case> cases = {
        {"nothing stored", {}, {}, {}, true, true, false},
        {"both lists off", false, false, true, true, false, true},
        {"text is no Boolean", QStringLiteral("no"), QStringLiteral("0"), {}, true, true, false},
        {"uninstalled only", false, true, false, false, true, false},
    };
    for (const auto& c : cases) {
        ThemesPageFixture f;
        f.defaults->setObject(c.installed, ThemesPageModel::showInstalledKey);
        f.defaults->setObject(c.uninstalled, ThemesPageModel::showUninstalledKey);
        f.defaults->setObject(c.hidden, ThemesPageModel::showHiddenKey);
        auto& m = f.make();
        EXPECT_EQ(m.showInstalled(), c.showInstalled) << c.label;
        EXPECT_EQ(m.showUninstalled(), c.showUninstalled) << c.label;
        EXPECT_EQ(m.showHidden(), c.showHidden) << c.label;
    }
}

TEST(ThemesPageModelFilters, OneOfTheListsStaysOnAndEveryToggleIsSaved) {
    ThemesPageFixture f;
    auto& m = f.make();
    // Reads the defaults and not the model, to see what was saved. toBool() turns a missing value
    // into false, so it is the true in each expected pair that proves a stored value.
    const auto stored = [&] {
        return std::make_pair(f.defaults->objectForKey(ThemesPageModel::showInstalledKey).toBool(),
                              f.defaults->objectForKey(ThemesPageModel::showUninstalledKey).toBool());
    };
    // Both lists are on at first, as nothing is stored. Written as installed and uninstalled, the
    // pairs then run from (true, true) to (true, false), to (false, true) and back to (true,
    // false): each step switches off the list that is on, or one of the two.
    m.toggleShowUninstalled();
    EXPECT_EQ(stored(), std::make_pair(true, false));
    // Turning the installed list off as well brings the other back.
    m.toggleShowInstalled();
    EXPECT_FALSE(m.showInstalled());
    EXPECT_TRUE(m.showUninstalled());
    EXPECT_EQ(stored(), std::make_pair(false, true));
    m.toggleShowUninstalled();
    EXPECT_TRUE(m.showInstalled());
    EXPECT_FALSE(m.showUninstalled());
    EXPECT_EQ(stored(), std::make_pair(true, false));
    // This test never touched the hidden filter, yet its key holds a real Boolean by now, not a
    // text or a number.
    EXPECT_EQ(f.defaults->objectForKey(ThemesPageModel::showHiddenKey).typeId(), QMetaType::Bool);
}

TEST(ThemesPageModelFilters, RetiredPlaceholdersAreNeverListedAndHiddenOnlyWithItsFilter) {
    ThemesPageFixture f;
    // The themes differ in the rule they meet. Old is retired and not installed, so it is out
    // under every filter setting here. Old Kept is retired as well but installed, and is listed
    // like other installed themes. Secret is hidden. The list can be set without a signal because
    // no model is listening yet.
    f.library->list = {libraryTheme("Forest"), libraryTheme("Lake", false, true),
                       libraryTheme("Old", false, true, false, true), libraryTheme("Old Kept", true, true, false, true),
                       libraryTheme("Secret", true, false, true)};
    auto& m = f.make();
    const auto names = [&] {
        QStringList result;
        for (const auto& theme : m.filteredThemes()) result.append(theme.name);
        return result;
    };
    EXPECT_EQ(names(), (QStringList{"Forest", "Lake", "Old Kept"}));
    m.setShowHidden(true);
    EXPECT_EQ(names(), (QStringList{"Forest", "Lake", "Old Kept", "Secret"}));
    m.toggleShowInstalled();
    // Forest, Old Kept and Secret leave with the installed list. Old stays out although the
    // uninstalled list is on.
    EXPECT_EQ(names(), (QStringList{"Lake"}));
}

TEST(ThemesPageModelScreens, ScreensAreOrderedLeftToRightUpperFirst) {
    ThemesPageFixture f;
    const auto lower = placedScreen("DP-2", QRect(0, 1080, 1920, 1080));
    const auto upper = placedScreen("DP-3", QRect(0, 0, 1920, 1080));
    const auto east = placedScreen("DP-4", QRect(1920, 500, 1920, 1080));
    // Given in another order than the expected one, so the model has to sort. DP-3 and DP-2 share
    // x = 0, and the smaller y decides, 0 before 1080. DP-4 is last for its x of 1920, although
    // its y of 500 is smaller than the 1080 of DP-2.
    f.screens->setScreens({east, lower, upper});
    auto& m = f.make();
    ASSERT_EQ(m.screens().size(), 3);
    EXPECT_EQ(m.screens()[0].name, "DP-3");
    EXPECT_EQ(m.screens()[1].name, "DP-2");
    EXPECT_EQ(m.screens()[2].name, "DP-4");
}

TEST(ThemesPageModelScreens, SelectionFollowsTheRules) {
    ThemesPageFixture f;
    // The fixture's main screen is the right one, which comes second in page order. That keeps the
    // two fallbacks, the main screen and the first screen, apart in the checks below.
    auto& m = f.make();
    // The main screen is selected first, by number and identifier.
    EXPECT_EQ(m.selectedScreenID(), Screens::displayNumber(f.right));
    EXPECT_EQ(m.selectedScreenUUID(), Screens::displayUUID(f.right));

    // A selection by identifier that went away moves to the main screen, else the first.
    m.selectScreen(f.left);
    const auto third = placedScreen("DP-9", QRect(-1920, 0, 1920, 1080));
    // The number is the index of the main screen in the list. The selected left screen is gone
    // here, so the selection has to move to the right one.
    f.screens->setScreens({f.right, third}, 0);
    m.refreshScreens();
    EXPECT_EQ(m.selectedScreenID(), Screens::displayNumber(f.right));
    m.selectScreen(f.right);
    // With -1 no screen is the main one, and the selected right screen is gone. Of the two left,
    // DP-9 at x = -1920 comes before DP-1 at x = 0.
    f.screens->setScreens({f.left, third}, -1);
    m.refreshScreens();
    EXPECT_EQ(m.selectedScreenID(), Screens::displayNumber(third)) << "the first in page order";

    // A selection by number only survives while a screen with that number is there.
    // A screen that tells nothing about itself has a number but no identifier.
    const auto plain = placedScreen(QString(), QRect(4000, 0, 800, 600), false);
    // The checks that follow rest on this: with an identifier, the screen would be matched by that
    // and not by its number.
    ASSERT_FALSE(Screens::displayUUID(plain));
    f.screens->setScreens({f.left, plain}, 0);
    m.refreshScreens();
    m.selectScreen(plain);
    // The main screen is now the left one, so a lost selection would move there. Staying on the
    // plain screen shows that the number alone was enough to find it.
    m.refreshScreens();
    EXPECT_EQ(m.selectedScreenID(), Screens::displayNumber(plain));
    EXPECT_FALSE(m.selectedScreenUUID());

    // No screen at all keeps the selection.
    f.screens->setScreens({});
    // Set up after the screens are emptied, so it counts only what the refresh itself reports.
    QSignalSpy selection(&m, &ThemesPageModel::selectionChanged);
    m.refreshScreens();
    EXPECT_EQ(m.selectedScreenID(), Screens::displayNumber(plain));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_TRUE(m.screens().isEmpty());
}

TEST(ThemesPageModelScreens, SelectingNeverChangesTheBreakAndNotifiesOnlyOnChange) {
    ThemesPageFixture f;
    auto& m = f.make();
    QSignalSpy selection(&m, &ThemesPageModel::selectionChanged);
    // Comparing the whole JSON would also show a display that selecting a screen had quietly
    // added.
    const auto before = f.breakItem->json();
    // The right screen is the main one and so already selected; choosing it again must not send a
    // signal.
    m.selectScreen(f.right);
    EXPECT_EQ(selection.count(), 0);
    m.selectScreen(f.left);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(f.breakItem->json(), before);
    EXPECT_EQ(f.changes, 0);
}

TEST(ThemesPageModelScreens, OnlyTheEditableDisplayIsAddedToTheBreak) {
    ThemesPageFixture f;
    auto& m = f.make();
    m.selectScreen(f.left);
    f.breakItem->setDisplays({});

    // A screen without a display still gets one to show, with the theme Icon, but that object is
    // not part of the break. Values set on it would not reach the break, so changes have to go
    // through editableDisplay().
    const auto shown = m.selectedDisplay();
    EXPECT_EQ(shown->themeName(), "Icon");
    EXPECT_TRUE(f.breakItem->displays().empty());

    const auto added = m.editableDisplay();
    ASSERT_EQ(f.breakItem->displays().size(), 1u);
    // The very object in the break is returned and not a copy, so what a caller sets on it lands
    // in the break. A second call gives the same object and adds no other.
    EXPECT_EQ(f.breakItem->displays()[0], added);
    EXPECT_EQ(added->screenID(), Screens::displayNumber(f.left));
    EXPECT_EQ(added->screenUUID(), Screens::displayUUID(f.left));
    EXPECT_EQ(added->background(), Break::Display::defaultBackground());
    EXPECT_EQ(m.editableDisplay(), added);
    EXPECT_EQ(f.breakItem->displays().size(), 1u);
}

TEST(ThemesPageModelAssignment, ToggleFollowsTheRotation) {
    struct Case {
        const char* label;
        Usage usage;
        QStringList before;
        QString name;
        bool available, toggles;
        QStringList after;
    };
    const QString none = "[NONE]", blank = "[BLANK]";
    // The two Booleans say whether the name may be assigned and whether a name already assigned is
    // removed; the editor's finish passes false for the second. [NONE] gives way to any other name
    // and drives the others out, while [BLANK] can stand beside themes. Lists are sorted as a
    // whole: Beta and Alpha with Gamma become Alpha, Beta, Gamma. The expected order also puts
    // [BLANK] before Forest, which a plain comparison of character codes would not, as F (0x46) is
    // below the bracket (0x5B).
    const QList<Case> cases = {
        {"single: the same row again", Usage::single, {"Forest"}, "Forest", true, true, {none}},
        {"single: another theme", Usage::single, {"Forest"}, "Ocean", true, true, {"Ocean"}},
        {"single: None", Usage::single, {"Forest"}, none, true, true, {none}},
        {"single: Blank", Usage::single, {"Forest"}, blank, true, true, {blank}},
        {"single: the editor keeps it", Usage::single, {"Forest"}, "Forest", true, false, {"Forest"}},
        {"single: the editor replaces", Usage::single, {"Ocean"}, "Forest", true, false, {"Forest"}},
        {"order: a theme drops None", Usage::order, {none}, "Forest", true, true, {"Forest"}},
        {"order: Blank joins", Usage::order, {"Forest"}, blank, true, true, {blank, "Forest"}},
        {"order: a second click removes", Usage::order, {blank, "Forest"}, "Forest", true, true, {blank}},
        {"order: the last name leaves None", Usage::order, {blank}, blank, true, true, {none}},
        {"order: None stands alone", Usage::order, {"Forest", "Ocean"}, none, true, true, {none}},
        {"order: unsorted lists are sorted", Usage::order, {"Beta", "Alpha"}, "Gamma", true, true, {"Alpha", "Beta", "Gamma"}},
        {"random: the editor keeps both", Usage::random, {"Forest", "Ocean"}, "Forest", true, false, {"Forest", "Ocean"}},
        {"random: canonically equal names", Usage::random, {QString::fromUtf8("Cafe\xcc\x81")}, QString::fromUtf8("Caf\xc3\xa9"), true, true, {none}},
    };
    for (const auto& c : cases) {
        ThemesPageFixture f;
        auto& m = f.make();
        f.setDisplay(c.usage, c.before);
        // A number the display would not have by itself: finding 17 in rotationStartCount() shows
        // that the change took over the break's total and so restarted the rotation.
        f.breakItem->state()->counts()->totalStart = 17;
        f.changes = 0;
        // In the last row the display holds "e" with a combining accent and the click brings the
        // single character "é". Both are the same name in Unicode's canonical sense, so the click
        // removes it and leaves [NONE].
        m.toggle(c.name, c.available, c.toggles);
        EXPECT_EQ(f.display()->themeNames(), c.after) << c.label;
        // The single name follows the first entry of the list. The list is not empty after any of
        // these changes, as removing the last name puts [NONE] there.
        EXPECT_EQ(f.display()->themeName(), c.after.first()) << c.label;
        EXPECT_EQ(f.display()->rotationStartCount(), 17) << c.label;
        // One report for each call, even where the editor keeps Forest and the list is the same as
        // before.
        EXPECT_EQ(f.changes, 1) << c.label;
    }
}

TEST(ThemesPageModelAssignment, ANameNotAvailableChangesNothing) {
    for (const bool toggles : {true, false}) {
        ThemesPageFixture f;
        auto& m = f.make();
        m.selectScreen(f.left);
        // With no display for the selected screen, a refused name must not create one either.
        f.breakItem->setDisplays({});
        f.changes = 0;
        m.toggle("Lake", false, toggles);
        EXPECT_TRUE(f.breakItem->displays().empty());
        EXPECT_EQ(f.changes, 0);
    }
}

TEST(ThemesPageModelAssignment, AMissingDisplayIsCreatedByTheFirstChange) {
    ThemesPageFixture f;
    auto& m = f.make();
    m.selectScreen(f.left);
    f.breakItem->setDisplays({});
    m.toggle("Forest", true, true);
    // Only the selected screen gets a display; the right screen still has none.
    ASSERT_EQ(f.breakItem->displays().size(), 1u);
    EXPECT_EQ(f.display()->screenID(), Screens::displayNumber(f.left));
    EXPECT_EQ(f.display()->themeNames(), QStringList{"Forest"});
}

TEST(ThemesPageModelAssignment, SingleUsageKeepsTheFirstNameAndRestartsTheRotation) {
    ThemesPageFixture f;
    auto& m = f.make();
    f.setDisplay(Usage::order, {"Alpha", "Beta", "Gamma"});
    f.breakItem->state()->counts()->totalStart = 17;
    f.changes = 0;
    m.setUsage(Usage::single);
    EXPECT_EQ(f.display()->usage(), Usage::single);
    EXPECT_EQ(f.display()->themeNames(), QStringList{"Alpha"});
    EXPECT_EQ(f.display()->rotationStartCount(), 17);
    EXPECT_EQ(f.changes, 1);
    // Single use has cut the list down for good: Beta and Gamma do not come back with the
    // rotation.
    m.setUsage(Usage::order);
    EXPECT_EQ(f.display()->themeNames(), QStringList{"Alpha"});
    EXPECT_EQ(f.changes, 2);
}

TEST(ThemesPageModelAssignment, BackgroundIsStoredAsHueSaturationBrightnessAndAlpha) {
    ThemesPageFixture f;
    auto& m = f.make();
    // Differs from the total of 17, so a colour change that restarted the rotation would show. The
    // check below still expects 3.
    f.display()->setRotationStartCount(3);
    f.breakItem->state()->counts()->totalStart = 17;
    m.setBackgroundColor(QColor::fromHsvF(0.5f, 0.25f, 0.75f, 0.5f));
    auto stored = f.display()->background();
    // Compared with a tolerance because QColor keeps its parts as integers, so a value may come
    // back slightly rounded.
    EXPECT_NEAR(stored.hue(), 0.5, 0.01);
    EXPECT_NEAR(stored.saturation(), 0.25, 0.01);
    EXPECT_NEAR(stored.brightness(), 0.75, 0.01);
    EXPECT_NEAR(stored.alpha(), 0.5, 0.01);
    // QColor reports a hue of -1 for a colour without one, and that must be stored as 0.
    m.setBackgroundColor(QColor(128, 128, 128));
    stored = f.display()->background();
    EXPECT_EQ(stored.hue(), 0.0) << "grey has no hue";
    EXPECT_EQ(stored.saturation(), 0.0);
    EXPECT_EQ(f.display()->rotationStartCount(), 3);
    EXPECT_EQ(f.changes, 2);
    m.setBackgroundColor(QColor());
    EXPECT_EQ(f.changes, 2) << "an invalid colour changes nothing";
}

TEST(ThemesPageModelPreview, ACopyIsStartedAndTheBreakStaysAsItWas) {
    SchedulerHarness h;
    auto breakItem = h.addBreak("Normal");
    h.prepare();
    ThemesPageFixture f;
    // Replaced before make(), because the model is built over this break and the fixture's helpers
    // read the same member.
    f.breakItem = breakItem;
    auto& m = f.make(h.scheduler);
    m.selectScreen(f.left);
    f.setDisplay(Usage::order, {"Forest", "Ocean"});
    // A phase and an end date are set so that the test can see the copy carry the break's running
    // state.
    breakItem->state()->setCurrentPhase(Break::State::Phase::started);
    breakItem->state()->dates()->nextEnd = h.now();
    // Taken after the whole setup, so any difference later comes from the preview. The changed
    // flag is kept as well, since the preview must not make the break look edited.
    const auto before = breakItem->json();
    const bool changedBefore = breakItem->hasChanges();

    std::shared_ptr<Break> started;
    std::shared_ptr<BreakBridge> boundaryDuringStart;
    // Runs while the starter is being asked, which is the moment to see what the scheduler holds
    // as boundary break during the start.
    h.starter->onRequest = [&](const std::shared_ptr<Break>& b) {
        started = b;
        boundaryDuringStart = h.scheduler->boundaryBreak();
    };
    const auto outer = std::make_shared<BreakBridge>(breakItem);
    // A boundary is already set around the call. The preview puts its own copy there for the start
    // and must put the outer one back before it returns, so that is checked still inside the
    // block.
    h.scheduler->withBoundary(outer, [&] {
        m.preview("Lake");
        EXPECT_EQ(h.scheduler->boundaryBreak(), outer);
    });

    ASSERT_TRUE(started);
    EXPECT_NE(started, breakItem);
    EXPECT_EQ(h.starter->requests, QStringList{"Normal manual preview"});
    ASSERT_TRUE(boundaryDuringStart);
    EXPECT_EQ(boundaryDuringStart->document(), started);
    const auto shown = started->display(m.selectedScreenID(), m.selectedScreenUUID());
    // The break rotates Forest and Ocean in order. In the copy the list is cut to Lake in single
    // use, so no rotation can bring up another theme.
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->themeNames(), QStringList{"Lake"});
    EXPECT_EQ(shown->usage(), Usage::single);
    EXPECT_EQ(started->state()->currentPhase(), Break::State::Phase::started);
    EXPECT_EQ(started->state()->dates()->nextEnd, h.now());

    EXPECT_EQ(breakItem->json(), before);
    EXPECT_EQ(breakItem->hasChanges(), changedBefore);
    EXPECT_EQ(f.changes, 0);
}

}  // namespace
}  // namespace lumivex::testkit
