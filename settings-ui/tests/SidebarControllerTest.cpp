// The sidebar list controller in the settings window over a real scheduler: rows, selection and
// its restoring, row actions, reordering, the commands and their menus, and the keys.
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/BreakManager.h"
#include "model/break/BreakState.h"
#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsOptions.h"
#include "model/settings/SettingsSynced.h"
#include "platform/testing/LogCapture.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/interval/IntervalPickerField.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarHostingView.h"
#include "settings-ui/sidebar/SidebarItemModel.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "settings-ui/sidebar/SidebarRowViews.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace lumivex {
namespace {

using testkit::LogCapture;
using testkit::SettingsFixture;
using Kind = Break::Schedule::Kind;

// Lists the row identifiers from top to bottom, headings included, so one comparison checks both
// the content and the order of the sidebar.
QStringList ids(const SidebarListController& sidebar) {
    QStringList result;
    for (const auto& row : sidebar.sidebarContent()->model().rows()) result.append(row.id);
    return result;
}

// Opens the window if needed. With no pane shown it gives an empty string, so a comparison fails
// instead of reading through a null pointer.
QString currentPane(SettingsFixture& f) {
    ViewController* current = f.open().detailContainer()->currentViewController();
    return current ? current->objectName() : QString();
}

TEST(SidebarRows, theTreeShowsActivityTheBreaksAndTheOptionsByEdition) {
    SettingsFixture f({QStringLiteral("Normal"), QStringLiteral("Micro")});
    auto& sidebar = f.sidebar();
    // Break rows are known by the break's identifier, not its name, so the expected list has to be
    // put together from the fixture.
    const QString n = f.bridge(QStringLiteral("Normal"))->info()->identifier();
    const QString m = f.bridge(QStringLiteral("Micro"))->info()->identifier();
    EXPECT_EQ(ids(sidebar), (QStringList{"activityDetail", "breaksHeading", n, m, "optionsHeading", "generalDetail",
                                         "shortcutsDetail", "rulesDetail", "messagesDetail", "updateDetail",
                                         "advancedDetail"}));
    const auto& rows = sidebar.sidebarContent()->model().rows();
    // The activity row stands outside any group, while the break and option rows name the heading
    // they belong to.
    EXPECT_EQ(rows[0].group, QString());
    EXPECT_EQ(rows[2].group, QStringLiteral("breaksHeading"));
    EXPECT_EQ(rows[2].title, QStringLiteral("Normal"));
    EXPECT_EQ(rows[5].group, QStringLiteral("optionsHeading"));
    EXPECT_TRUE(rows[1].isHeading && rows[4].isHeading);

    // The second edition has release notes where the first has updates. It also has no breaks, and
    // the Breaks heading is expected all the same.
    SettingsFixture store({}, QStringLiteral("appstore"));
    EXPECT_EQ(ids(store.sidebar()), (QStringList{"activityDetail", "breaksHeading", "optionsHeading", "generalDetail",
                                                 "shortcutsDetail", "rulesDetail", "messagesDetail",
                                                 "releaseNotesDetail", "advancedDetail"}));
    // The update command has to be absent from this edition's menu, not merely hidden.
    EXPECT_EQ(SidebarListController::menuItemWithCommand(store.sidebar().actionMenu(), QStringLiteral("checkForUpdates:")),
              nullptr);
}

TEST(SidebarRows, pausedFollowsTheFirstBreakAndUnchangedFlagsSendNoNotice) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B")});
    auto& sidebar = f.sidebar();
    auto& model = sidebar.sidebarContent()->model();
    // B comes second in the list, so pausing it alone must not turn the flag on; pausing A does.
    f.bridge(QStringLiteral("B"))->state()->setPausedUntilDate(f.h.now().addingTimeInterval(600));
    sidebar.updateRows();
    EXPECT_FALSE(model.paused());
    f.bridge(QStringLiteral("A"))->state()->setPausedUntilDate(f.h.now().addingTimeInterval(600));
    // The spies are set after A is paused but before the rows are updated. The first update
    // therefore gives the one notice, and the second, which finds the same flags, gives none.
    QSignalSpy paused(&model, &SidebarContentModel::pausedChanged);
    QSignalSpy hide(&model, &SidebarContentModel::hidePauseChanged);
    QSignalSpy status(&model, &SidebarContentModel::statusViewChanged);
    sidebar.updateRows();
    sidebar.updateRows();
    EXPECT_TRUE(model.paused());
    EXPECT_EQ(paused.count(), 1);
    // Neither count can be negative, so a sum of zero proves both are zero.
    EXPECT_EQ(hide.count() + status.count(), 0);
}

TEST(SidebarSelection, theFirstShowingRestoresTheStoredItemWithItsFallbacks) {
    {
        // Nothing is stored and there is no break to fall back on, so the General pane is chosen.
        SettingsFixture f;
        f.sidebar();
        EXPECT_EQ(f.sidebar().selectedItem()->identifier, QStringLiteral("generalDetail"));
        EXPECT_EQ(currentPane(f), QStringLiteral("generalDetail"));
    }
    {
        SettingsFixture f({QStringLiteral("A"), QStringLiteral("B")});
        // An identifier that matches no item falls back to the first break. It has to be stored
        // before sidebar() is called, since that call opens the window and restores the selection.
        f.defaults->setObject(QStringLiteral("gone"), SidebarListController::selectedItemKey);
        EXPECT_EQ(f.sidebar().selectedItem()->breakItem, f.bridge(QStringLiteral("A")));
    }
    {
        SettingsFixture f({QStringLiteral("A")});
        f.defaults->setObject(QStringLiteral("advancedDetail"), SidebarListController::selectedItemKey);
        EXPECT_EQ(f.sidebar().selectedItem()->identifier, QStringLiteral("advancedDetail"));
        // Restoring a valid selection leaves the stored identifier as it was.
        EXPECT_EQ(f.defaults->stringForKey(SidebarListController::selectedItemKey), QStringLiteral("advancedDetail"));
    }
}

// Saving a break rebuilds the rows; the pane of the selected break stays, with the page it shows.
TEST(SidebarSelection, aReloadKeepsThePaneOfTheSameBreak) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B")});
    f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("A"))->info()->identifier(), nullptr);
    f.settle();
    ViewController* pane = f.open().detailContainer()->currentViewController();
    ASSERT_NE(pane, nullptr);
    f.sidebar().reload();
    f.settle();
    // The pointers are compared, so the reload has to keep the very same controller, not make an
    // equal one.
    EXPECT_EQ(f.open().detailContainer()->currentViewController(), pane);
    f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("B"))->info()->identifier(), nullptr);
    f.settle();
    // The old pane may be gone by now, so its pointer is compared and not followed.
    EXPECT_NE(f.open().detailContainer()->currentViewController(), pane);
}

TEST(SidebarSelection, selectingTheUpdatesItemRemembersTheBuildOnce) {
    SettingsFixture f;
    // An older build number is stored first. Selecting the item has to replace it with the
    // fixture's own version, 1234 from testInfo().
    f.defaults->setObject(QStringLiteral("0999"), SidebarListController::lastSeenUpdatesKey);
    auto& sidebar = f.sidebar();
    sidebar.handleRowAction(QStringLiteral("select"), QStringLiteral("updateDetail"), nullptr);
    EXPECT_EQ(f.defaults->stringForKey(SidebarListController::lastSeenUpdatesKey), QStringLiteral("1234"));
}

TEST(SidebarActions, headingsAndUnknownRowsSelectNothingAndDeleteSelectsTheNeighbour) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto& sidebar = f.sidebar();
    const auto before = sidebar.selectedItem();
    // The heading has a row but nothing to select, and "nothing" has no row at all. Both must
    // leave the selection alone.
    sidebar.handleRowAction(QStringLiteral("select"), QStringLiteral("breaksHeading"), nullptr);
    sidebar.handleRowAction(QStringLiteral("select"), QStringLiteral("nothing"), nullptr);
    EXPECT_EQ(sidebar.selectedItem(), before);

    const QString a = f.bridge(QStringLiteral("A"))->info()->identifier();
    const QString c = f.bridge(QStringLiteral("C"))->info()->identifier();
    // Deleting C, the last in the list, moves the selection to B. Deleting A after that leaves B
    // selected.
    sidebar.handleRowAction(QStringLiteral("delete"), c, nullptr);
    EXPECT_EQ(sidebar.selectedItem()->breakItem, f.bridge(QStringLiteral("B")));
    sidebar.handleRowAction(QStringLiteral("delete"), a, nullptr);
    EXPECT_EQ(sidebar.selectedItem()->breakItem, f.bridge(QStringLiteral("B")));
    EXPECT_EQ(f.h.undo->undoName(), QStringLiteral("Delete Break"));

    // Hiding Delete blocks the action itself and not just its menu item: the same call that
    // removed A and C now leaves the one break in place.
    f.h.scheduler->settings()->advanced()->setHideDelete(true);
    sidebar.handleRowAction(QStringLiteral("delete"), f.bridge(QStringLiteral("B"))->info()->identifier(), nullptr);
    EXPECT_EQ(f.h.scheduler->breaks().size(), 1u);
    f.h.scheduler->settings()->advanced()->setHideDelete(false);
    sidebar.handleRowAction(QStringLiteral("delete"), f.bridge(QStringLiteral("B"))->info()->identifier(), nullptr);
    EXPECT_TRUE(f.h.scheduler->breaks().empty());
    // With the last break gone there is no neighbour, so the selection falls back to General.
    EXPECT_EQ(sidebar.selectedItem()->identifier, QStringLiteral("generalDetail"));
}

TEST(SidebarActions, movingABreakStoresThePrioritiesSortsAndSavesTheSettings) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto& sidebar = f.sidebar();
    const auto id = [&](const char* name) { return f.bridge(QLatin1String(name))->info()->identifier(); };
    const QString a = id("A"), b = id("B"), c = id("C");
    // The last argument places the break after the target when true and before it when false. From
    // A, B, C, moving C before A gives C, A, B; moving A after B then gives C, B, A.
    sidebar.moveBreak(c, a, false);
    EXPECT_EQ(f.h.scheduler->settings()->synced()->breakPriorities(), (QStringList{c, a, b}));
    EXPECT_EQ(f.h.scheduler->breaks().front()->info()->identifier(), c);
    // The moved break becomes the selected one.
    EXPECT_EQ(sidebar.selectedItem()->identifier, c);
    sidebar.moveBreak(a, b, true);
    EXPECT_EQ(f.h.scheduler->settings()->synced()->breakPriorities(), (QStringList{c, b, a}));
    EXPECT_EQ(f.h.scheduler->settings()->hasChanges(), true) << "the save is queued, not yet run";
    // The new order shows at once, but it is written when the harness's queue runs.
    f.h.runPending();
    EXPECT_FALSE(f.h.scheduler->settings()->hasChanges());
}

TEST(SidebarCommands, addAndDuplicateGoThroughTheSchedulerWithNamedUndoAndSelectTheNewBreak) {
    SettingsFixture f({QStringLiteral("A")});
    auto& sidebar = f.sidebar();
    f.defaults->setObject(QStringLiteral("breakSchedulePage"), BreakDetailController::breakPageKey);
    // "add" depends on the selection: with General selected it makes a new break, and with a break
    // selected it copies that one. The new break is selected afterwards, so the second "add" below
    // takes the other path.
    sidebar.handleRowAction(QStringLiteral("select"), QStringLiteral("generalDetail"), nullptr);
    sidebar.handleRowAction(QStringLiteral("add"), QString(), nullptr);
    EXPECT_EQ(f.h.scheduler->breaks().size(), 2u);
    EXPECT_EQ(f.h.undo->undoName(), QStringLiteral("New Break"));
    EXPECT_EQ(sidebar.selectedItem()->breakItem, f.h.scheduler->breaks().back());
    // Adding a break clears the remembered page, which was set above so that this can be seen.
    EXPECT_FALSE(f.defaults->stringForKey(BreakDetailController::breakPageKey));
    // With a break selected "add" duplicates it.
    sidebar.handleRowAction(QStringLiteral("add"), QString(), nullptr);
    EXPECT_EQ(f.h.undo->undoName(), QStringLiteral("Duplicate Break"));
    // The copy takes its name from the selected break, which was itself made as "Untitled" a
    // moment ago.
    EXPECT_EQ(sidebar.selectedItem()->breakItem->info()->name(), QStringLiteral("Untitled copy"));
}

// A break made while every break is paused joins the pause (until its soonest end); with one break
// still running its course, or none at all, it does not.
TEST(SidebarCommands, aNewBreakJoinsAPauseOfEveryBreak) {
    // One scenario: how long each break is paused, and how long a break added then should be. With
    // pauses of 3600 and 1800 seconds the new one gets 1800, the sooner end. No value means the
    // new break must not be paused.
    struct Case {
        const char* name;
        QStringList breaks;
        std::vector<double> pausedFor;  // seconds from now, one a break; 0 is not paused
        std::optional<double> newPausedFor;
    };
    for (const Case& c : {Case{"every break paused", {"A", "B"}, {3600, 1800}, 1800.0},
                          Case{"one break paused", {"A", "B"}, {3600, 0}, std::nullopt},
                          Case{"no breaks", {}, {}, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        SettingsFixture f(c.breaks);
        auto& sidebar = f.sidebar();
        const Date now = f.h.now();
        // The dates are written straight into each break's document. A zero is skipped, which
        // leaves that break's date as the harness made it.
        for (std::size_t i = 0; i < c.pausedFor.size(); ++i)
            if (c.pausedFor[i] > 0)
                f.bridge(c.breaks[qsizetype(i)])->document()->state()->dates()->pausedUntil =
                    now.addingTimeInterval(c.pausedFor[i]);
        sidebar.handleRowAction(QStringLiteral("select"), QStringLiteral("generalDetail"), nullptr);
        sidebar.handleRowAction(QStringLiteral("add"), QString(), nullptr);
        // A new break is added at the end of the scheduler's list.
        const auto added = f.h.scheduler->breaks().back();
        const Date until = added->document()->state()->dates()->pausedUntil;
        if (c.newPausedFor) {
            EXPECT_EQ(until, now.addingTimeInterval(*c.newPausedFor));
        } else {
            // A break that is not paused may hold any date that is not in the future, so no exact
            // value is asked for.
            EXPECT_FALSE(until > now);
        }
    }
}

TEST(SidebarCommands, theBreaksMenuListsTheBreaksWithCtrlDigitsUpToNine) {
    QStringList names;
    for (int i = 1; i <= 11; ++i) names.append(QStringLiteral("B%1").arg(i));
    SettingsFixture f(names);
    f.sidebar();
    const QList<QAction*> actions = f.host->viewMenu.actions();
    // Eleven breaks, the Breaks item before them and the separator after them make 13 entries.
    // This is asserted first because the checks below index up to 12.
    ASSERT_GE(actions.size(), 13);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("B1"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
    EXPECT_EQ(actions[9]->shortcut(), QKeySequence(QStringLiteral("Ctrl+9")));
    // The tenth break would need Ctrl+10, which is not one key, so it gets no shortcut.
    EXPECT_TRUE(actions[10]->shortcut().isEmpty()) << "no key that cannot be typed";
    EXPECT_TRUE(actions[12]->isSeparator());
    // Rebuilding never grows the menu.
    const qsizetype size = actions.size();
    f.sidebar().reload();
    EXPECT_EQ(f.host->viewMenu.actions().size(), size);
    // The list is fetched again because `actions` was taken before the reload and may hold items
    // that the rebuild replaced. Index 2 is the second break, as the Breaks item has index 0.
    f.host->viewMenu.actions()[2]->trigger();
    EXPECT_EQ(f.sidebar().selectedItem()->breakItem->info()->name(), QStringLiteral("B2"));
}

TEST(SidebarCommands, theDeferMenuFollowsTheBreaksKindStateAndSettings) {
    SettingsFixture f({QStringLiteral("Every"), QStringLiteral("Manual")});
    auto& sidebar = f.sidebar();
    // Lets the test fill the menus and read their items without a popup on screen.
    sidebar.setMenusPopUp(false);
    auto every = f.bridge(QStringLiteral("Every"));
    auto manual = f.bridge(QStringLiteral("Manual"));
    manual->document()->schedule()->setKind(Kind::manually);
    every->document()->controls()->setPostponeMinutes1(5);
    every->document()->controls()->setPostponeMinutes2(1);
    QPushButton button;
    // Looks the item up in the defer menu at each call, so the checks read the menu as the latest
    // deferBreak() left it.
    const auto item = [&](const char* command) {
        return SidebarListController::menuItemWithCommand(sidebar.deferMenu(), QLatin1String(command));
    };
    // deferBreak() learns which break is meant from the button's "identifier" property, so one
    // button can stand for every row.
    button.setProperty("identifier", every->info()->identifier());
    sidebar.deferBreak(&button);
    EXPECT_EQ(sidebar.deferMenuBreak(), every);
    EXPECT_EQ(item("deferPostpone1:")->text(), QStringLiteral("Postpone 5 Minutes"));
    EXPECT_EQ(item("deferPostpone2:")->text(), QStringLiteral("Postpone 1 Minutes"));
    EXPECT_TRUE(item("deferResetBreak:")->isVisible());
    EXPECT_TRUE(item("deferPauseBreak:")->isVisible());
    EXPECT_FALSE(item("deferResumeBreak:")->isVisible());
    EXPECT_EQ(item("deferToggleEnabledBreak:")->text(), QStringLiteral("Disable Break"));

    button.setProperty("identifier", manual->info()->identifier());
    sidebar.deferBreak(&button);
    // A manual break has no schedule of its own to put off, so postponing and resetting are
    // hidden.
    EXPECT_FALSE(item("deferPostpone1:")->isVisible());
    EXPECT_FALSE(item("deferResetBreak:")->isVisible());
    EXPECT_FALSE(item("deferSkipBreak:")->isEnabled()) << "not the break in progress";

    // A paused break swaps Pause for Resume in the menu. The hideDelete setting is turned on in
    // the same step, so that one opening of the menu shows both effects.
    every->state()->setPausedUntilDate(f.h.now().addingTimeInterval(600));
    f.h.scheduler->settings()->advanced()->setHideDelete(true);
    button.setProperty("identifier", every->info()->identifier());
    sidebar.deferBreak(&button);
    EXPECT_FALSE(item("deferPauseBreak:")->isVisible());
    EXPECT_TRUE(item("deferResumeBreak:")->isVisible());
    EXPECT_FALSE(item("deferDeleteBreak:")->isVisible());

    // The commands act on the break whose menu opened last.
    item("deferToggleEnabledBreak:")->trigger();
    EXPECT_FALSE(every->state()->isEnabled());
    // The status text follows at once: the test does not call updateRows() between the command and
    // this check.
    EXPECT_EQ(every->state()->statusString(), QStringLiteral("disabled"));

    // A switched-off break offers no postpone or skip: it has no due date to move.
    every->state()->setPausedUntilDate(Date::distantPast());
    // The button still carries the identifier of "Every", so this opens the menu anew for the
    // break just disabled.
    sidebar.deferBreak(&button);
    EXPECT_EQ(item("deferToggleEnabledBreak:")->text(), QStringLiteral("Enable Break"));
    for (const char* command : {"deferPostpone1:", "deferPostpone2:", "deferSkipBreak:"})
        EXPECT_FALSE(item(command)->isEnabled()) << command;
}

TEST(SidebarCommands, theActionsMenuHidesQuitAndResetAsTheSettingsSay) {
    SettingsFixture f;
    auto& sidebar = f.sidebar();
    sidebar.setMenusPopUp(false);
    auto& advanced = *f.h.scheduler->settings()->advanced();
    advanced.setHideQuit(true);
    advanced.setHideReset(true);
    // The settings were changed after the sidebar was made, so opening the menu has to apply them.
    // The sender may be null here.
    sidebar.actionOptions(nullptr);
    QAction* quit = SidebarListController::menuItemWithCommand(sidebar.actionMenu(), QStringLiteral("terminate:"));
    const auto actions = sidebar.actionMenu()->actions();
    EXPECT_FALSE(quit->isVisible());
    // The entry just above Quit has to disappear along with it.
    EXPECT_FALSE(actions[actions.indexOf(quit) - 1]->isVisible());
    EXPECT_FALSE(SidebarListController::menuItemWithCommand(sidebar.actionMenu(), QStringLiteral("resetBreaks:"))->isVisible());
    // Hiding affects what is shown and not what the action does: triggered from code, it still
    // reaches the host, once.
    quit->trigger();
    EXPECT_EQ(f.host->count(QStringLiteral("terminate:")), 1);
}

TEST(SidebarCommands, pausingGoesThroughTheMainQueueAndValidationAnswersAsTheRulesSay) {
    SettingsFixture f({QStringLiteral("A")});
    auto& sidebar = f.sidebar();
    sidebar.setMenusPopUp(false);
    QAction hour;
    // The action's data carries the length of the pause in seconds, here one hour.
    hour.setData(qint64(3600));
    sidebar.sidebarPauseBreaks(&hour);
    // The pause is queued, so nothing has changed until the harness runs what is pending. Resuming
    // below works the same way.
    EXPECT_FALSE(f.bridge(QStringLiteral("A"))->state()->isPaused());
    f.h.runPending();
    EXPECT_TRUE(f.bridge(QStringLiteral("A"))->state()->isPaused());
    sidebar.pauseResumeBreaks(nullptr);
    f.h.runPending();
    EXPECT_FALSE(f.bridge(QStringLiteral("A"))->state()->isPaused());

    // The action is a blank one; the command string passed beside it decides the answer.
    QAction item;
    // With General selected, duplicating is refused and delete: is allowed. With a break selected
    // and hideDelete on, both answers are the opposite.
    sidebar.handleRowAction(QStringLiteral("select"), QStringLiteral("generalDetail"), nullptr);
    EXPECT_FALSE(sidebar.validateMenuItem(&item, QStringLiteral("duplicateBreak:")));
    EXPECT_TRUE(sidebar.validateMenuItem(&item, QStringLiteral("delete:")));
    // viewBreak() reads the action's data as a position in the list of breaks. 3600 is far past
    // the end and changes nothing, while the 0 used below selects A.
    sidebar.viewBreak(&hour);  // tag 3600: no such break
    EXPECT_EQ(sidebar.selectedItem()->identifier, QStringLiteral("generalDetail"));
    QAction first;
    first.setData(0);
    sidebar.viewBreak(&first);
    f.h.scheduler->settings()->advanced()->setHideDelete(true);
    EXPECT_TRUE(sidebar.validateMenuItem(&item, QStringLiteral("duplicateBreak:")));
    EXPECT_FALSE(sidebar.validateMenuItem(&item, QStringLiteral("delete:")));
}

TEST(SidebarKeys, arrowsTypeToSelectAndDeleteOnTheList) {
    SettingsFixture f({QStringLiteral("Eye Rest"), QStringLiteral("Micro")});
    auto& sidebar = f.sidebar();
    auto* tree = sidebar.sidebarContent()->view()->tree();
    // Starting on the activity row, one press of Down has to pass over the Breaks heading and land
    // on the first break.
    sidebar.handleRowAction(QStringLiteral("select"), QStringLiteral("activityDetail"), nullptr);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(sidebar.selectedItem()->breakItem, f.bridge(QStringLiteral("Eye Rest")));
    // A typed letter selects by the start of the name: M finds "Micro".
    QTest::keyClick(tree, Qt::Key_M);
    EXPECT_EQ(sidebar.selectedItem()->breakItem, f.bridge(QStringLiteral("Micro")));
    // Delete acts on the selected break, so Micro goes and Eye Rest is the one left.
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(f.h.scheduler->breaks().size(), 1u);
    // A focused duration picker keeps the keys.
    sidebar.sidebarContent()->model().setFocusedInterval(true, QStringLiteral("x"));
    // Removing Micro has moved the selection, so it is read again here. Up must leave it where it
    // is, whichever item that is.
    const auto before = sidebar.selectedItem();
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(sidebar.selectedItem(), before);
}

TEST(SidebarRows, aManualBreaksRowEditsItsDurationAndSavesTheBreak) {
    SettingsFixture f({QStringLiteral("Every"), QStringLiteral("Manual")});
    auto manual = f.bridge(QStringLiteral("Manual"));
    // The kind is changed before the sidebar is first opened. A break started by hand needs a
    // duration in its row, which is why this row gets a picker.
    manual->document()->schedule()->setKind(Kind::manually);
    manual->document()->schedule()->setDurationInterval(std::make_shared<Interval>(5, Interval::Units::minute));
    auto& sidebar = f.sidebar();
    sidebar.reload();
    QApplication::processEvents();
    const auto pickers = sidebar.view()->findChildren<IntervalPickerField*>(QStringLiteral("durationPicker"));
    // Pickers may exist in rows that do not show them, so those hidden within the sidebar are left
    // out of the count.
    std::vector<IntervalPickerField*> shown;
    for (auto* picker : pickers)
        if (picker->isVisibleTo(sidebar.view())) shown.push_back(picker);
    ASSERT_EQ(shown.size(), 1u) << "only the manual row has one";
    IntervalPickerField* picker = shown.front();
    EXPECT_EQ(picker->toolTip(), QStringLiteral("Duration to use when starting this break."));
    EXPECT_EQ(picker->state().amountText(), QStringLiteral("5"));

    // Kept to compare with the value after the edit: committing has to set a new interval, not
    // change the old one in place.
    const auto before = manual->document()->schedule()->durationInterval();
    const int posts = f.h.posts(Scheduler::breakRescheduledNotification);
    QTest::mouseClick(picker->amountCell(), Qt::LeftButton);
    QTest::keyClick(picker->amountCell(), Qt::Key_7);
    // Checked only if the click really gave the cell the focus; the checks after Return hold
    // either way.
    if (picker->amountCell()->hasFocus()) {
        // Typed, the value waits in the field until the user is done with it.
        EXPECT_EQ(manual->document()->schedule()->durationInterval(), before);
        EXPECT_EQ(picker->state().amountText(), QStringLiteral("7"));
    }
    QTest::keyClick(picker->amountCell(), Qt::Key_Return);
    const auto after = manual->document()->schedule()->durationInterval();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->amount(), 7);
    // One edit gives one reschedule notice, even though it took a typed digit and Return.
    EXPECT_EQ(f.h.posts(Scheduler::breakRescheduledNotification), posts + 1);
    // The save is queued as well, so the break keeps its unsaved change until the pending work has
    // run.
    f.h.runPending();
    EXPECT_FALSE(manual->hasChanges()) << "saved";

    manual->state()->setIsEnabled(false);
    sidebar.reload();
    QApplication::processEvents();
    // The picker found before the reload is read again here, so a reload has to keep the row's
    // widgets and change their state in place.
    EXPECT_FALSE(picker->isEnabled());
}

// The text that tells when the break is next due, as the row model holds it. It is empty when no
// row has the identifier.
QString nextText(SidebarListController& sidebar, const QString& id) {
    for (const auto& row : sidebar.sidebarContent()->model().rows())
        if (row.id == id) return row.next;
    return {};
}

TEST(SidebarRows, whileTheUserIsAwayAPassRebuildsTheRowsOnceAndAHiddenSidebarNotAtAll) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto& advanced = *f.h.settings().advanced();
    // The user counts as away after 300 seconds without input. Input is given now, so the 600
    // seconds that pass below are twice the limit.
    advanced.setIdleDetector(Settings::Advanced::IdleDetector::eventSource);
    advanced.setIdleSeconds(300);
    f.h.idle->input();
    for (const auto& b : f.h.scheduler->breaks()) {
        b->document()->schedule()->setIdle(Break::Schedule::Idle::pauseCountdown);
        // Due 1200 seconds from now, well past the 600 that go by below, so no break falls due
        // while the user is away.
        b->document()->state()->dates()->nextDue = f.h.now().addingTimeInterval(1200);
    }
    auto& sidebar = f.sidebar();
    f.h.tick(600);  // officially away: from now on every pass reschedules every break
    // Set up after the long tick, so the spy counts the rebuilds of the next pass alone.
    QSignalSpy rebuilds(&sidebar.sidebarContent()->model(), &SidebarContentModel::rowsChanged);
    const int posts = f.h.posts(Scheduler::breakRescheduledNotification);
    f.h.scheduler->runPassInActivity();
    // Each of the three breaks posts its own notice, yet the rows are rebuilt once. Rebuilding per
    // notice would give three and grow with the number of breaks.
    EXPECT_EQ(f.h.posts(Scheduler::breakRescheduledNotification), posts + 3);
    EXPECT_EQ(rebuilds.count(), 1);

    // Closed, the window's sidebar does nothing for a reschedule, and shows the news when it opens.
    const auto a = f.bridge(QStringLiteral("A"));
    const QString before = nextText(sidebar, a->info()->identifier());
    // The refresh timer runs while the window is open and has to stop when it closes.
    EXPECT_TRUE(sidebar.refreshTimerRunning());
    f.window->close();
    EXPECT_FALSE(sidebar.refreshTimerRunning());
    rebuilds.clear();
    f.h.tick(3);
    f.h.scheduler->runPassInActivity();
    // Moves the due date by hours, so the row's text would surely differ if the closed sidebar
    // took any notice of it.
    f.h.scheduler->setDueDate(f.h.now().addingTimeInterval(7 * 3600), a);
    EXPECT_EQ(rebuilds.count(), 0);
    EXPECT_EQ(nextText(sidebar, a->info()->identifier()), before);
    f.window->show();
    QApplication::processEvents();
    // Showing the window may rebuild the rows more than once, so one rebuild is the least asked
    // for and not the exact number.
    EXPECT_GE(rebuilds.count(), 1);
    EXPECT_NE(nextText(sidebar, a->info()->identifier()), before);
}

TEST(SidebarRows, aPassRebuildsTheRowsOnlyWhenWhatTheyShowChanged) {
    SettingsFixture f({QStringLiteral("A")});
    auto& sidebar = f.sidebar();
    auto& model = sidebar.sidebarContent()->model();
    const auto a = f.bridge(QStringLiteral("A"));
    const QString id = a->info()->identifier();
    // Runs scheduler passes with input before each one, so that the user counts as present and no
    // idle rule moves the due dates.
    const auto passes = [&f](int count) {
        for (int i = 0; i < count; ++i) {
            f.h.idle->input();  // at work
            f.h.tick();
        }
    };
    QSignalSpy rebuilds(&model, &SidebarContentModel::rowsChanged);

    // A disabled break reads the same every second: passes rebuild nothing.
    a->state()->setIsEnabled(false);
    // The first pass brings in the "not due" text. The spy is cleared after it, so that the five
    // passes that follow are counted from a settled state.
    passes(1);
    ASSERT_EQ(nextText(sidebar, id), QStringLiteral("not due"));
    rebuilds.clear();
    passes(5);
    EXPECT_EQ(rebuilds.count(), 0);

    // A change no notice tells of (the pause button hidden in the settings) shows at the next pass.
    ASSERT_FALSE(model.hidePause());
    // Set straight on the settings, so the pass itself has to find the difference. The count of 1
    // below includes the five quiet passes before it.
    f.h.settings().advanced()->setHidePause(true);
    passes(1);
    EXPECT_TRUE(model.hidePause());
    EXPECT_EQ(rebuilds.count(), 1);

    // Enabled and due in an hour, the seconds shown count down: one rebuild a pass, no more.
    a->state()->setIsEnabled(true);
    f.h.scheduler->setDueDate(f.h.now().addingTimeInterval(3600), a);
    // This pass shows the new due date and is left out of the count. Each of the next three
    // changes the seconds shown, which gives three rebuilds for three passes.
    passes(1);
    const QString before = nextText(sidebar, id);
    rebuilds.clear();
    passes(3);
    EXPECT_EQ(rebuilds.count(), 3);
    EXPECT_NE(nextText(sidebar, id), before);
}

TEST(SidebarRows, aHiddenSidebarStillRecordsTheStatusTheTrayShows) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B")});
    auto& sidebar = f.sidebar();
    f.window->close();
    const auto a = f.bridge(QStringLiteral("A"));
    const auto b = f.bridge(QStringLiteral("B"));
    // A text that fits neither break's state, so the checks at the end can tell a fresh status
    // from a stale one.
    a->document()->state()->setStatusString(QStringLiteral("new break"));
    b->document()->state()->setStatusString(QStringLiteral("new break"));
    a->state()->setIsEnabled(false);
    b->document()->schedule()->setDue(Break::Schedule::Due::waitForIdle);
    // One second overdue and set to wait for idle, B has to read as waiting for a natural break.
    f.h.scheduler->setDueDate(f.h.now().addingTimeInterval(-1), b);
    // The window is closed, yet this call has to bring the status of both breaks up to date,
    // because others read it.
    sidebar.updateRows();
    EXPECT_EQ(a->state()->statusString(), QStringLiteral("disabled"));
    EXPECT_EQ(b->state()->statusString(), QStringLiteral("waiting for natural break"));
}

// Records the widgets painted (with the rectangles asked for) and the layouts asked again anywhere.
class RepaintRecorder final : public QObject {
public:
    // A filter on the application object sees the events of every widget in the program, so a
    // repaint outside the sidebar is caught too.
    RepaintRecorder() { qApp->installEventFilter(this); }
    ~RepaintRecorder() override { qApp->removeEventFilter(this); }
    void clear() {
        painted.clear();
        layouts = 0;
    }
    // Guarded pointers, because a widget may be deleted between its painting and the check. Its
    // entry then turns null, and the test asserts against that.
    QList<QPair<QPointer<QWidget>, QRect>> painted;
    int layouts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* widget = qobject_cast<QWidget*>(watched))
                painted.append({widget, static_cast<QPaintEvent*>(event)->rect()});
        if (event->type() == QEvent::LayoutRequest) ++layouts;
        // Watches without taking part: returning false lets the event go on to its receiver.
        return false;
    }
};

TEST(SidebarRows, aRefreshRepaintsOnlyTheRowsWhoseTextsChangedAndLaysOutNothing) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B")});
    auto& sidebar = f.sidebar();
    QApplication::processEvents();
    // One update before the recording starts, so that texts which changed since the window opened
    // are not taken for the effect of the refresh under test.
    sidebar.updateRows();
    QApplication::processEvents();
    auto* tree = sidebar.sidebarContent()->view()->tree();
    QSignalSpy changed(tree->model(), &QAbstractItemModel::dataChanged);
    RepaintRecorder recorder;
    for (int i = 0; i < 5; ++i) QApplication::processEvents();  // what opening the window left to do
    recorder.clear();

    // The second-by-second refresh with nothing new: nothing is told, laid out or drawn.
    sidebar.updateRows();
    QApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(recorder.layouts, 0);
    EXPECT_TRUE(recorder.painted.isEmpty()) << recorder.painted.size() << " widgets painted";

    // One break due at another time: its row alone is told and drawn again in the sidebar; the
    // header and the other rows stay as they are.
    const auto b = f.bridge(QStringLiteral("B"));
    const QString id = b->info()->identifier();
    auto* row = tree->breakRowView(id);
    ASSERT_NE(row, nullptr);
    const QString before = row->nextLabel()->text();
    recorder.clear();
    changed.clear();
    // Only B is given another due date, so A's row has no reason to change.
    f.h.scheduler->setDueDate(f.h.now().addingTimeInterval(7 * 3600), b);
    sidebar.updateRows();
    QApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    // The first argument of dataChanged is the index of the first changed row. It has to carry B's
    // identifier.
    EXPECT_EQ(changed.first().first().value<QModelIndex>().data(SidebarItemModel::IdentifierRole).toString(), id);
    EXPECT_NE(row->nextLabel()->text(), before);
    // The row's line of the list is drawn again (under see-through widgets their parents draw
    // that spot too), and nothing above or below it.
    QWidget* window = row->window();
    const QRect line = tree->visualRect(changed.first().first().value<QModelIndex>());
    const int top = tree->viewport()->mapTo(window, line.topLeft()).y();
    // Matches QRect::bottom(), which is the last line inside the rectangle: a row 40 high starting
    // at 100 ends at 139.
    const int bottom = top + line.height() - 1;
    // Without this the loop below would pass when nothing had been painted at all.
    EXPECT_FALSE(recorder.painted.isEmpty());
    for (const auto& [widget, rect] : recorder.painted) {
        ASSERT_TRUE(widget);
        // A paint rectangle is in its widget's own coordinates, so it is moved into the window's,
        // where the row's limits were measured.
        const QRect inWindow(widget->mapTo(window, rect.topLeft()), rect.size());
        EXPECT_TRUE(inWindow.top() >= top && inWindow.bottom() <= bottom && rect.width() <= tree->width())
            << widget->metaObject()->className() << " " << rect.width() << "x" << rect.height() << " at "
            << inWindow.y() << ", the row " << top << "-" << bottom;
    }
}

TEST(SidebarRows, aRowsTextsStopWhereItsButtonsBegin) {
    SettingsFixture f({QStringLiteral("A rather long name for a break that goes on and on and on")});
    auto& sidebar = f.sidebar();
    const auto item = f.bridge(QStringLiteral("A rather long name for a break that goes on and on and on"));
    const QString id = item->info()->identifier();
    item->document()->state()->setStatusString(QStringLiteral("a status that is far too long for the row to hold"));
    sidebar.updateRows();
    // The row is marked as hovered so that its buttons are on show, which the ASSERT below makes
    // sure of.
    sidebar.sidebarContent()->model().setHoveredIdentifier(id);
    QApplication::processEvents();
    auto* row = sidebar.sidebarContent()->view()->tree()->breakRowView(id);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->optionsButton()->isVisible());
    // The left edge of the options button in the row's coordinates, which is the limit for both
    // texts.
    const int buttons = row->optionsButton()->mapTo(row, QPoint(0, 0)).x();
    for (QLabel* label : {row->nameLabel(), row->statusLabel()}) {
        EXPECT_LT(label->geometry().right(), buttons) << label->text().toStdString();
        // A label squeezed to nothing would also end before the buttons, so some width is required
        // as well.
        EXPECT_GT(label->width(), 0);
    }
    // The label keeps the whole text; only its drawing is cut short.
    EXPECT_EQ(row->nameLabel()->text(), item->info()->name());
}

TEST(SidebarStatus, aRowChosenInThePopupOpensTheSettingsWindowOnItAndClosesThePopup) {
    SettingsFixture f({QStringLiteral("A")});
    f.sidebar();
    // A second sidebar made outside the window, over the same services. Both therefore read and
    // write the same stored selection, which is how a choice here can reach the window.
    SidebarListController status(f.services);
    status.view();
    ASSERT_TRUE(status.inStatusView());
    const QString a = f.bridge(QStringLiteral("A"))->info()->identifier();
    status.handleRowAction(QStringLiteral("select"), a, nullptr);
    // The choice is handed on to the settings window's sidebar, so the popup has nothing selected
    // afterwards.
    EXPECT_EQ(status.selectedItem(), nullptr) << "the popup keeps no selection";
    EXPECT_EQ(f.sidebar().selectedItem()->identifier, a);
    EXPECT_EQ(f.defaults->stringForKey(SidebarListController::selectedItemKey), a);
    EXPECT_EQ(f.host->count(QStringLiteral("dismissStatusItemWindow")), 1);
    EXPECT_GE(f.host->count(QStringLiteral("activate")), 1);
    f.settle();
    EXPECT_EQ(currentPane(f), QStringLiteral("breakDetail"));
    // The status sidebar refreshes only while it is seen.
    EXPECT_FALSE(status.refreshTimerRunning());
}


// Every item of the sidebar's four menus does what it names, also when the window and its menus
// were made before the application was there to answer, as at the program's start. The items are
// chosen one after another on one window; each must change what the user can see: the breaks, the
// selection, or the application's command run.
TEST(SidebarCommands, everyItemOfTheFourMenusReachesItsCommand) {
    SettingsFixture f({QStringLiteral("Every"), QStringLiteral("Other")});
    f.defaults->setBool(true, QStringLiteral("sidebarSuppressEditBreakTip"));
    // The sidebar is built while there is no host, which is put back right after. An item that
    // kept the host found at building time would do nothing, so the commands have to look it up
    // when they run.
    f.services.context->host = nullptr;
    auto& sidebar = f.sidebar();
    f.services.context->host = f.host.get();
    sidebar.setMenusPopUp(false);
    const auto every = f.bridge(QStringLiteral("Every"));
    QPushButton button;
    button.setProperty("identifier", every->info()->identifier());

    // Puts all that an item may change into one text: the recorded calls, each break's state and
    // the selected item. Comparing it before and after tells whether the item did anything.
    const auto seen = [&] {
        QStringList parts = f.host->calls;
        for (const auto& b : f.h.scheduler->breaks())
            parts << b->info()->name() + QLatin1Char(' ') +
                         QString::fromUtf8(b->document()->state()->json().value_or(QByteArray()));
        if (const auto selected = sidebar.selectedItem()) parts << selected->identifier;
        return parts.join(QLatin1Char('\n'));
    };
    // Collects the items that can be chosen, going into submenus and skipping separators. It is a
    // std::function because it has to call itself by name.
    std::function<void(QMenu*, QList<QAction*>&)> leaves = [&](QMenu* menu, QList<QAction*>& into) {
        for (QAction* item : menu->actions()) {
            if (item->menu()) leaves(item->menu(), into);
            else if (!item->isSeparator()) into.append(item);
        }
    };
    // The defer menu before the pause menu, which pauses every break; deleting comes last in it.
    QStringList chosen;
    for (QMenu* menu : {sidebar.actionMenu(), sidebar.helpMenu(), sidebar.deferMenu(), sidebar.pauseMenu()}) {
        QList<QAction*> items;
        // The items are gathered before the first is triggered, so opening the defer menu again
        // must keep the same actions.
        leaves(menu, items);
        for (QAction* item : items) {
            const QString command = item->property("sidebarCommand").toString();
            // Opening the menu again before each item brings its enabled states up to date, since
            // a disabled action does nothing when triggered.
            if (menu == sidebar.deferMenu()) sidebar.deferBreak(&button);
            // A second passes before the snapshot, so that a date counted from now differs from
            // the one an earlier item set.
            f.h.advance(1);
            const QString before = seen();
            const auto calls = f.host->calls.size();
            item->trigger();
            // Some commands, such as pausing, act only when the queue runs, so it is run before
            // the result is read.
            f.h.runPending();
            f.settle();
            EXPECT_NE(seen(), before) << item->text().toStdString() << " (" << command.toStdString() << ") did nothing";
            // These commands are carried out by the sidebar itself. Any other has to reach the
            // host as exactly one call, with the command's own text and nothing beside it.
            const bool sidebarOwn = command.startsWith(QLatin1String("defer")) || command == QLatin1String("addBreak:") ||
                                    command == QLatin1String("sidebarPauseBreaks:");
            if (!sidebarOwn) {
                EXPECT_EQ(f.host->calls.mid(calls), QStringList{command}) << item->text().toStdString();
            }
            chosen << command;
        }
    }
    // The loop above would pass over an empty menu, so a few commands from across the menus have
    // to be among those chosen.
    for (const char* command : {"checkForUpdates:", "showSetupAssistant:", "terminate:", "resetBreaks:", "helpBook:",
                                "deferDeleteBreak:", "deferResumeBreak:", "sidebarPauseBreaks:"})
        EXPECT_TRUE(chosen.contains(QLatin1String(command))) << command;
}

}  // namespace
}  // namespace lumivex
