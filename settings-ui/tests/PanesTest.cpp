// The panes of the settings window and the Break pane's Name page, over a real scheduler: their
// loading, rules, side effects and saves.
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakState.h"
#include "model/break/BreakLocal.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsOptions.h"
#include "model/settings/SettingsShortcuts.h"
#include "platform/testing/LogCapture.h"
#include "actions/tests/ScriptsFixture.h"
#include "actions/widgets/ScriptBrowserController.h"
#include "rules/widgets/RulesDetailController.h"
#include "settings-ui/AdvancedDetailController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/GeneralDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/ReleaseNotesDetailController.h"
#include "settings-ui/SettingsSplitViewController.h"
#include "settings-ui/SettingsStoryboard.h"
#include "settings-ui/ShortcutsDetailController.h"
#include "settings-ui/StandAsideHotKeys.h"
#include "core/ShortcutInfo.h"
#include "settings-ui/WebPage.h"
#include "settings-ui/activity/ActivityDetailController.h"
#include "settings-ui/schedule/SchedulePageController.h"
#include "settings-ui/schedule/SchedulePageModel.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace lumivex {
namespace {

using testkit::LogCapture;
using testkit::SettingsFixture;
using testkit::testInfo;

// Opens a pane the way a user does: a "select" action goes to the sidebar with the row's
// identifier, the fixture settles, and the controller now in the detail container is returned. The
// cast gives null when a controller of another type sits there, so the tests that use the pane
// further check the pointer first. Settings and break data a pane reads while loading must be in
// place before this call.
template <typename Pane>
Pane* show(SettingsFixture& f, const QString& identifier) {
    f.sidebar().handleRowAction(QStringLiteral("select"), identifier, nullptr);
    f.settle();
    return qobject_cast<Pane*>(f.open().detailContainer()->currentViewController());
}

// A fresh fixture with one break runs per case. With a duration of 0 the Themes and Appearance
// pages are closed, so a stored breakAppearancePage turns into breakActionsPage. breakNamePage
// does not depend on the duration and stays as stored even at 0.
TEST(BreakPane, restoresItsPageWithTheZeroDurationRedirectAndKeepsTheSegmentsInStep) {
    struct Case {
        const char* stored;  // "" for none
        double duration;
        const char* shown;   // the page the pane asks for
    };
    const Case cases[] = {{"", 300, "breakSchedulePage"},
                          {"breakAppearancePage", 0, "breakActionsPage"},
                          {"breakAppearancePage", 60, "breakAppearancePage"},
                          {"breakThemesPage", 60, "breakThemesPage"},
                          {"breakNamePage", 0, "breakNamePage"}};
    for (const Case& c : cases) {
        SettingsFixture f({QStringLiteral("A")});
        // Duration and stored page are set before the pane is shown, because the choice of page is
        // made while it loads. Units are set as well, so that 300 and 60 mean seconds whatever the
        // fixture's break started with.
        f.bridge(QStringLiteral("A"))->document()->schedule()->durationInterval()->setAmount(qint64(c.duration));
        f.bridge(QStringLiteral("A"))->document()->schedule()->durationInterval()->setUnits(Interval::Units::second);
        // An empty string in the table leaves the key unset, which is the case where the pane
        // falls back to breakSchedulePage.
        if (*c.stored) f.defaults->setObject(QLatin1String(c.stored), BreakDetailController::breakPageKey);
        // Capturing starts before the pane is created, so a message logged while its page
        // controller is instantiated would be seen.
        LogCapture logs;
        auto* pane = show<BreakDetailController>(f, f.bridge(QStringLiteral("A"))->info()->identifier());
        ASSERT_NE(pane, nullptr) << c.stored;
        // Each page, by its segment.
        const QHash<QString, int> segments{{QStringLiteral("breakNamePage"), 0},
                                           {QStringLiteral("breakSchedulePage"), 1},
                                           {QStringLiteral("breakThemesPage"), 2},
                                           {QStringLiteral("breakAppearancePage"), 3},
                                           {QStringLiteral("breakActionsPage"), 4}};
        EXPECT_EQ(pane->pageIdentifier(), QLatin1String(c.shown));
        EXPECT_TRUE(pane->segment(segments.value(QLatin1String(c.shown)))->isChecked()) << c.shown;
        // The page shown is also the page stored afterwards. In the second case the key goes in as
        // breakAppearancePage and reads back as breakActionsPage, so a redirect overwrites the
        // earlier choice.
        EXPECT_EQ(f.defaults->stringForKey(BreakDetailController::breakPageKey), QLatin1String(c.shown));
        EXPECT_FALSE(logs.contains(QStringLiteral("Exception instantiating controller"))) << c.shown;
        // Segments 2 and 3 are Themes and Appearance, the two pages that need a break with a
        // duration above zero.
        EXPECT_EQ(pane->segment(2)->isEnabled(), c.duration > 0) << c.stored;
        EXPECT_EQ(pane->segment(3)->isEnabled(), c.duration > 0) << c.stored;
        // A click on an enabled segment shows its page.
        if (c.duration > 0) {
            // In the breakThemesPage case this clicks the segment already checked, which must
            // leave the page where it is; the click on segment 4 then moves away from it.
            pane->segment(2)->click();
            f.settle();
            EXPECT_EQ(pane->pageIdentifier(), QStringLiteral("breakThemesPage")) << c.stored;
            pane->segment(4)->click();
            f.settle();
            EXPECT_EQ(pane->pageIdentifier(), QStringLiteral("breakActionsPage")) << c.stored;
        }
    }
}

// Typing changes the break's name at once, while the save waits for a pause in the typing. The
// second half covers the label image, which acts as a cache to be dropped when the label's look
// changes, and the start shortcut, stored as a key code with modifier flags.
TEST(NamePage, editsReachTheBreakAndOneSaveFollowsTheLastKey) {
    SettingsFixture f({QStringLiteral("A")});
    // With no stored page the pane would open on the Schedule page, and the cast to
    // NamePageController below would give null.
    f.defaults->setObject(QStringLiteral("breakNamePage"), BreakDetailController::breakPageKey);
    auto b = f.bridge(QStringLiteral("A"));
    auto* pane = show<BreakDetailController>(f, b->info()->identifier());
    auto* page = qobject_cast<NamePageController*>(pane->pageController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("A"));
    // The keys fall at 0, 0.3 and 0.6 seconds and the clock stands at 0.9 when the loop ends. The
    // model already holds "AEye" then, but no save has gone out under that name.
    for (const char* key : {"E", "y", "e"}) {
        QTest::keyClicks(page->nameField(), QLatin1String(key));
        f.h.advance(0.3);
    }
    EXPECT_EQ(b->info()->name(), QStringLiteral("AEye"));
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak AEye")), 0);
    // The last key was 0.3 seconds ago, so this moves to 1.3 seconds after it. The wait before a
    // save must therefore lie between those two figures.
    f.h.advance(1.0);
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak AEye")), 1);

    b->info()->setLabelImage(QStringLiteral("cached"));
    page->labelColorChanged(b->info()->label()->color());
    EXPECT_TRUE(b->info()->labelImage().isValid()) << "the same colour changes nothing";
    page->labelColorChanged(QColor(200, 10, 10));
    EXPECT_FALSE(b->info()->labelImage().isValid());
    // The colour change has just emptied the image, so it is filled again; otherwise the next
    // check would pass without the pie check box doing anything.
    b->info()->setLabelImage(QStringLiteral("cached"));
    page->labelShowPieCheck()->click();
    EXPECT_FALSE(b->info()->labelImage().isValid());
    EXPECT_EQ(b->info()->labelAsPie(), page->labelShowPieCheck()->isChecked());

    page->startShortcutChanged(QKeySequence(QStringLiteral("Ctrl+Alt+K")));
    // The shortcut is not stored with Qt's own key value: Qt::Key_K is 75, while the model holds
    // 40 for K.
    EXPECT_EQ(b->local()->startShortcut()->keyCode(), 40);
    EXPECT_EQ(f.host->count(QStringLiteral("rebuildFileMenu")), 1);
    // An empty sequence is how a cleared field reports itself. Key code and modifiers must both
    // go, so that no modifiers are left behind without a key.
    page->startShortcutChanged(QKeySequence());
    EXPECT_TRUE(b->local()->startShortcut()->isEmpty());
    EXPECT_EQ(b->local()->startShortcut()->modifierFlags(), 0);
}

// No page is stored here, so the pane opens on its default, the Schedule page. The model's
// bindings then stand in for the page's controls: a set on a binding must reach the break's
// document, the scheduler's dates and in the end the sidebar.
TEST(SchedulePage, opensForTheSelectedBreakAndItsEditsShowInTheSidebarAtOnce) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B")});
    auto a = f.bridge(QStringLiteral("A"));
    auto* pane = show<BreakDetailController>(f, a->info()->identifier());
    auto* page = qobject_cast<SchedulePageController*>(pane->pageController());
    ASSERT_NE(page, nullptr);
    SchedulePageModel* model = page->model();
    EXPECT_EQ(model->breakItem(), a);

    // Looks the row up anew on each call, by identifier, so it reads what the sidebar model holds
    // at that moment. A missing row gives an empty string.
    const auto nextText = [&] {
        for (const auto& row : f.sidebar().sidebarContent()->model().rows())
            if (row.id == a->info()->identifier()) return row.next;
        return QString();
    };
    const QString before = nextText();
    // A shorter frequency, then the kind chosen again: the countdown restarts and the sidebar follows.
    model->intervalBinding(ScheduleField::frequencyInterval).set(std::make_shared<Interval>(7, Interval::Units::minute));
    EXPECT_EQ(a->document()->schedule()->frequencyInterval()->amount(), 7);
    // Choosing the kind puts the next due time 120 seconds after the fixture's present time, not
    // the 7 minutes just set as frequency. The comparison can be exact because the clock moves
    // only when a test advances it.
    model->enumBinding(ScheduleField::kind).set(int(Break::Schedule::Kind::every));
    EXPECT_EQ(a->document()->state()->dates()->nextDue, f.h.now().addingTimeInterval(2 * 60));
    // The sidebar's text is compared only after the fixture's pending work and Qt's event queue
    // have both run; the model values above are checked without that wait.
    f.h.runPending();
    QApplication::processEvents();
    EXPECT_NE(nextText(), before);

    // A reschedule of another break refreshes the page all the same.
    const int revision = model->revision();
    // The notification names B while the page shows A. The revision must rise by the time the post
    // returns, and the page must keep A as its break.
    f.h.notifications->post(Scheduler::breakRescheduledNotification, f.bridge(QStringLiteral("B")));
    EXPECT_GT(model->revision(), revision);
    EXPECT_EQ(model->breakItem(), a);
}

// Starts with the tray off and both icon and title at 0, the state in which going tray-only would
// leave the program with nothing to show. The radio button must therefore turn the tray on and
// pick an icon itself, here 5.
TEST(GeneralPane, trayOnlyTurnsTheTrayOnAndTheWarningShowsWithNeither) {
    SettingsFixture f;
    auto& options = *f.h.scheduler->settings()->options();
    options.setShowStatusMenu(false);
    options.setStatusIcon(0);
    options.setStatusTitle(0);
    auto* pane = show<GeneralDetailController>(f, QStringLiteral("generalDetail"));
    ASSERT_NE(pane, nullptr);
    // Lets a save still waiting from the setup go out first, so that the count taken next is a
    // firm base for the "one save" check at the end.
    f.h.advance(1.0);
    const int saves = f.host->count(QStringLiteral("saveSettings"));
    EXPECT_FALSE(pane->statusIconPopup()->isEnabled());
    pane->noDockIconRadio()->click();
    EXPECT_TRUE(options.showStatusMenu());
    EXPECT_EQ(options.statusIcon(), 5);
    EXPECT_FALSE(options.showDockIcon());
    EXPECT_TRUE(f.h.scheduler->settings()->advanced()->resetPositionStatusToSettings());
    // The dock is switched during the click, but the activation follows later: its count is 0
    // straight after the click and 1 once half a second has passed.
    EXPECT_EQ(f.host->count(QStringLiteral("showHideDock")), 1);
    EXPECT_EQ(f.host->count(QStringLiteral("activate")), 0);
    f.h.advance(0.5);
    EXPECT_EQ(f.host->count(QStringLiteral("activate")), 1);

    // Both tray pop-ups to none: the tray goes off, and with no taskbar entry the warning shows.
    pane->statusIconPopup()->setCurrentIndex(0);
    // The index was set in code and not by a user's choice, so the test calls the pane's handler
    // itself. The title pop-up below is driven the same way.
    pane->choseStatusIcon();
    pane->statusTitlePopup()->setCurrentIndex(0);
    pane->choseStatusTitle();
    // Neither the icon nor the title is left, so the tray option goes off, its check box follows,
    // and the control that depends on it is disabled.
    EXPECT_FALSE(options.showStatusMenu());
    EXPECT_FALSE(pane->showStatusMenuCheck()->isChecked());
    EXPECT_FALSE(pane->statusOnlyLongCheck()->isEnabled());
    EXPECT_TRUE(pane->warningLabel()->isVisible());
    // The radio click came half a second before the pop-up changes. One more save than the base
    // means its save was still waiting then and was merged with theirs.
    f.h.advance(1.0);
    EXPECT_EQ(f.host->count(QStringLiteral("saveSettings")), saves + 1) << "one save for the whole burst";
}

// Two breaks and eight commands give ten rows, breaks first in the order of the fixture. The test
// relies on that order: the first cell belongs to the Normal break, the last to Stop Sound. A
// command's change is saved with the settings, a break's with that break.
TEST(ShortcutsPane, oneRowPerBreakThenTheEightCommandsEachSavedAtOnce) {
    SettingsFixture f({QStringLiteral("Normal"), QStringLiteral("Micro")});
    auto* pane = show<ShortcutsDetailController>(f, QStringLiteral("shortcutsDetail"));
    ASSERT_NE(pane, nullptr);
    QStringList names;
    for (const auto& row : pane->info()) names.append(row.name);
    EXPECT_EQ(names, (QStringList{"Start Normal Break", "Start Micro Break", "Start Next Break",
                                  "Postpone Next Break (1)", "Postpone Next Break (2)", "Skip Next / Current Break",
                                  "Pause All Indefinitely", "Resume All Breaks", "Reset All Breaks", "Stop Sound"}));
    EXPECT_EQ(pane->cells().first()->promptLabel()->text(), QStringLiteral("Start Normal Break:"));
    // Stop Sound gets a key code and a modifier first, so that clearing it through its cell has
    // something to remove.
    auto stop = f.h.scheduler->settings()->shortcuts()->stopSound();
    stop->setKeyCode(1);
    stop->setModifierFlags(1 << 20);
    pane->cells().last()->shortcutChanged(QKeySequence());
    EXPECT_EQ(stop->keyCode(), 0);
    EXPECT_EQ(stop->modifierFlags(), 0);
    // The clock is not advanced before this check: unlike typing in the Name page, a shortcut is
    // saved without a delay.
    EXPECT_EQ(f.host->count(QStringLiteral("saveSettings")), 1);
    pane->cells().first()->shortcutChanged(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak Normal")), 1);
    // One rebuild for the cleared command and one for the break's new shortcut: both kinds of row
    // ask for the file menu to be built again.
    EXPECT_EQ(f.host->count(QStringLiteral("rebuildFileMenu")), 2);
}

// A combination another row has is said under the field and not taken; the row keeps its own.
TEST(ShortcutsPane, aCombinationAnotherRowHasIsSaidAndNotTaken) {
    SettingsFixture f({QStringLiteral("Normal"), QStringLiteral("Micro")});
    auto* pane = show<ShortcutsDetailController>(f, QStringLiteral("shortcutsDetail"));
    ASSERT_NE(pane, nullptr);
    ShortcutsCellView* normal = pane->cells().at(0);
    ShortcutsCellView* micro = pane->cells().at(1);
    // Normal takes the combination first, which makes it the owner when Micro asks for the same
    // one below.
    normal->shortcutChanged(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    const auto microShortcut = f.bridge(QStringLiteral("Micro"))->local()->startShortcut();
    micro->shortcutChanged(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    EXPECT_TRUE(microShortcut->isEmpty());
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak Micro")), 0);
    // isHidden reads the label's own state, so the check does not depend on whether the window
    // around it is on screen.
    EXPECT_FALSE(micro->noteLabel()->isHidden());
    EXPECT_EQ(micro->noteLabel()->text(),
              QStringLiteral("%1 is already the shortcut of \u201cStart Normal Break\u201d.")
                  .arg(QKeySequence(QStringLiteral("Ctrl+Shift+N")).toString(QKeySequence::NativeText)));
    // The field goes back to what its row has stored. Micro had no shortcut yet, so that is an
    // empty sequence and not the refused combination.
    EXPECT_TRUE(micro->shortcutView()->keySequence().isEmpty());
    // A free combination is taken, and the note goes.
    micro->shortcutChanged(QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    EXPECT_FALSE(microShortcut->isEmpty());
    EXPECT_TRUE(micro->noteLabel()->isHidden());
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak Micro")), 1);
}

// A recorded combination is shown alone, not as the start of a sequence, and the next one is
// recorded anew. A stored combination whose key has no Qt equivalent shows its modifiers and key
// code, stays stored until the user records another or clears the field.
TEST(ShortcutsPane, aRecordedCombinationShowsAloneAndOneNoKeyStandsForShowsItsCode) {
    SettingsFixture f({QStringLiteral("Normal"), QStringLiteral("Micro")});
    // The combination is stored before the pane is opened, because the test is about what a field
    // makes of a value it loads.
    const auto microShortcut = f.bridge(QStringLiteral("Micro"))->local()->startShortcut();
    // Command and Option, with a key code no Qt key stands for.
    microShortcut->setKeyCode(200);
    microShortcut->setModifierFlags((1 << 20) | (1 << 19));
    auto* pane = show<ShortcutsDetailController>(f, QStringLiteral("shortcutsDetail"));
    ASSERT_NE(pane, nullptr);
    ShortcutRecorder* normal = pane->cells().at(0)->shortcutView();
    ShortcutRecorder* micro = pane->cells().at(1)->shortcutView();
    auto* microText = micro->findChild<QLineEdit*>();
    ASSERT_NE(microText, nullptr);
    // Builds the expected prefix in the platform's own spelling: the native text for Ctrl+Alt+S
    // with its last character cut off, for instance "Ctrl+Alt+", to which "Key 200" is added.
    // Command is shown as Ctrl and Option as Alt.
    const QString ctrlAlt = QKeySequence(QStringLiteral("Ctrl+Alt+S")).toString(QKeySequence::NativeText).chopped(1);
    EXPECT_EQ(microText->text(), ctrlAlt + QStringLiteral("Key 200"));
    // The field has no Qt sequence to show for this key code. It must not take that for an empty
    // field and write the emptiness back, which would lose the stored shortcut as soon as the pane
    // opened.
    EXPECT_EQ(microShortcut->keyCode(), 200) << "shown, not cleared";
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak Micro")), 0);

    // Keys reach the field of a window the desktop has not made active (no window manager, or one
    // that gives the keyboard without saying so): the field cannot lose a focus it never had.
    QApplication::setActiveWindow(nullptr);
    // Sends the press and the release straight to the given field rather than to whichever widget
    // has the focus, then runs the event queue, so the field's text and sequence have settled
    // before they are read.
    const auto record = [&](ShortcutRecorder* field, Qt::Key key) {
        QTest::keyPress(field, key, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyRelease(field, key, Qt::ControlModifier | Qt::AltModifier);
        QApplication::processEvents();
    };
    record(normal, Qt::Key_P);
    const QString ctrlAltP = QKeySequence(QStringLiteral("Ctrl+Alt+P")).toString(QKeySequence::NativeText);
    EXPECT_EQ(normal->findChild<QLineEdit*>()->text(), ctrlAltP);
    EXPECT_EQ(normal->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    // A field that carried on from the first recording would now hold the two-step sequence
    // Ctrl+Alt+P, Ctrl+Alt+O.
    record(normal, Qt::Key_O);
    EXPECT_EQ(normal->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+O"))) << "recorded anew";
    EXPECT_EQ(normal->findChild<QLineEdit*>()->text(), QKeySequence(QStringLiteral("Ctrl+Alt+O")).toString(QKeySequence::NativeText));
    const auto normalShortcut = f.bridge(QStringLiteral("Normal"))->local()->startShortcut();
    EXPECT_EQ(normalShortcut->keyCode(), 31) << "O";

    // Cleared by the user, the unknown one goes.
    microText->clear();
    // Emptying the line edit counts as the user's clearing. A total of one save also shows that
    // recording in the Normal row did not save Micro.
    EXPECT_EQ(microShortcut->keyCode(), 0);
    EXPECT_EQ(f.host->count(QStringLiteral("saveBreak Micro")), 1);
}

// The program's global shortcuts stand aside while a field records, so the field gets every
// combination, and are taken again when it is done.
TEST(ShortcutsPane, theGlobalShortcutsStandAsideWhileAFieldRecords) {
    // Takes the place of the real key grabber and writes down each grab and ungrab. It answers
    // false to every isRegistered, so a true from the StandAsideHotKeys around it can only come
    // from that object's own record.
    class Recording final : public HotKeys {
    public:
        QStringList calls;
        bool isAvailable() const override { return true; }
        bool isRegistered(const QKeySequence&) const override { return false; }
        bool registerHotKey(const QKeySequence& keys, Action) override {
            calls << "grab " + keys.toString();
            return true;
        }
        void unregisterHotKey(const QKeySequence& keys) override { calls << "ungrab " + keys.toString(); }
    };
    auto inner = std::make_shared<Recording>();
    auto keys = std::make_shared<StandAsideHotKeys>(inner);
    keys->registerHotKey(QKeySequence(QStringLiteral("Ctrl+Shift+N")), [] {});
    EXPECT_TRUE(keys->isRegistered(QKeySequence(QStringLiteral("Ctrl+Shift+N"))));

    // Both cells share this row and the same StandAsideHotKeys; their callbacks hold it by shared
    // pointer, so it is still there when a cell reports the end of a recording while being
    // destroyed.
    ShortcutRow row{QStringLiteral("Start Micro Break"), std::make_shared<ShortcutInfoBridge>(), nullptr};
    QWidget window;
    auto* first = new ShortcutsCellView(row, nullptr, &window, {}, [keys](bool aside) { keys->standAside(aside); });
    auto* second = new ShortcutsCellView(row, nullptr, &window, {}, [keys](bool aside) { keys->standAside(aside); });
    // Forgets the grab made during setup, so the list from here on shows only what the focus
    // changes cause.
    inner->calls.clear();
    window.show();
    QApplication::setActiveWindow(&window);
    first->shortcutView()->setFocus();
    QApplication::processEvents();
    // Recording starts with the focus, so if the window never received it, the checks below would
    // say nothing about standing aside.
    ASSERT_EQ(QApplication::focusWidget(), first->shortcutView());
    EXPECT_EQ(inner->calls, QStringList{"ungrab Ctrl+Shift+N"});
    // Registered meanwhile (a menu rebuilt): noted, grabbed when the field is done.
    keys->registerHotKey(QKeySequence(QStringLiteral("Ctrl+Shift+P")), [] {});
    // From one field to the next: still aside, nothing grabbed between.
    second->shortcutView()->setFocus();
    QApplication::processEvents();
    // Ctrl+Shift+P is missing here although it has been registered, and Ctrl+Shift+N has not come
    // back: the change of field passed without a moment in which the shortcuts were grabbed.
    EXPECT_EQ(inner->calls, QStringList{"ungrab Ctrl+Shift+N"});
    second->shortcutView()->clearFocus();
    QApplication::processEvents();
    // The test does not fix the order in which the two combinations are grabbed again, so the list
    // is sorted. The ungrab from the start is still in it and sorts last.
    inner->calls.sort();
    EXPECT_EQ(inner->calls, (QStringList{"grab Ctrl+Shift+N", "grab Ctrl+Shift+P", "ungrab Ctrl+Shift+N"}));
    // A field closed while it records gives them back too.
    first->shortcutView()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(keys->isStandingAside());
    // The check follows directly, with no events run in between, so the cell must give the
    // shortcuts back during its own destruction.
    delete first;
    EXPECT_FALSE(keys->isStandingAside());
}

// Idle detector 0 disables the seconds pop-up and choosing 1 enables it; with the dock icon shown,
// the two status-to-settings check boxes are disabled. Both options are set before the pane opens,
// so its first state already has to follow these rules.
TEST(AdvancedPane, enablingFollowsTheRulesAndHidingPauseResumesEveryBreak) {
    SettingsFixture f({QStringLiteral("A")});
    auto& advanced = *f.h.scheduler->settings()->advanced();
    advanced.setIdleDetector(0);
    f.h.scheduler->settings()->options()->setShowDockIcon(true);
    auto* pane = show<AdvancedDetailController>(f, QStringLiteral("advancedDetail"));
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->idleSecondsPopup()->isEnabled());
    pane->idleDetectorPopup()->setCurrentIndex(1);
    // As the index was changed in code, the handler is called by hand; it is what brings the
    // seconds pop-up into step.
    pane->changedIdleDetector();
    EXPECT_TRUE(pane->idleSecondsPopup()->isEnabled());
    EXPECT_FALSE(pane->check(QStringLiteral("animateStatusToSettingsCheck"))->isEnabled());
    EXPECT_FALSE(pane->check(QStringLiteral("resetStatusToSettingsCheck"))->isEnabled());

    // The pause would last an hour and the clock is not advanced, so only the click on the check
    // box can end it.
    f.h.scheduler->pauseAllBreaksForSeconds(3600);
    const int before = f.h.posts(QStringLiteral("pausedOrResumedBreaksNotification"));
    pane->check(QStringLiteral("hidePauseCheck"))->click();
    EXPECT_TRUE(advanced.hidePause());
    EXPECT_FALSE(f.bridge(QStringLiteral("A"))->state()->isPaused());
    // At least one notification is required, not exactly one, so resuming may post more than once.
    EXPECT_GE(f.h.posts(QStringLiteral("pausedOrResumedBreaksNotification")), before + 1);

    pane->check(QStringLiteral("hideQuitCheck"))->click();
    EXPECT_TRUE(advanced.hideQuit());
    EXPECT_EQ(f.host->count(QStringLiteral("showHideAdvancedMenuItems")), 1);
    EXPECT_FALSE(AdvancedDetailController::analyticsToolTip().contains(QStringLiteral("macOS")));
}

TEST(AdvancedPane, aPressOnAPopUpIsLoggedToTheJournalOnly) {
    SettingsFixture f;
    auto* pane = show<AdvancedDetailController>(f, QStringLiteral("advancedDetail"));
    ASSERT_NE(pane, nullptr);
    // Made after the pane is open, so lines logged while it loads are not counted with the press.
    LogCapture logs;
    QTest::mousePress(pane->idleDetectorPopup(), Qt::LeftButton);
    // The press can open the list of the pop-up. It is closed again because an open pop-up would
    // take the mouse and keyboard input meant for other widgets.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    ASSERT_EQ(logs.debugs().size(), 1) << logs.lines().join(QLatin1Char('\n')).toStdString();
    // Only the start of the line is compared, as the rest of the event's text depends on details
    // such as the position of the press.
    EXPECT_TRUE(logs.debugs().first().startsWith(QStringLiteral("mouseDown: QMouseEvent(MouseButtonPress")))
        << logs.debugs().first().toStdString();
    // Debug lines are counted among the journal's lines too: nothing else was written.
    EXPECT_EQ(logs.lines(), logs.debugs());
}

// The interval starts at 1800 seconds, and opening the pane is enough to write 604800, that is 7 *
// 24 * 3600, back to the updater. Turning the automatic check off then disables both the frequency
// and the level pop-up.
TEST(UpdatesPane, aShortIntervalBecomesAWeekAndTheLevelNeedsAReleaseBuild) {
    SettingsFixture f;
    f.host->updater.interval = 1800;
    auto* pane = show<UpdateDetailController>(f, QStringLiteral("updateDetail"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(f.host->updater.interval, 604800);
    EXPECT_TRUE(pane->levelPopup()->isEnabled());
    EXPECT_TRUE(pane->autoInstallCheck()->isHidden()) << "the program never downloads updates";
    pane->autoCheckCheck()->click();
    EXPECT_FALSE(f.host->updater.autoCheck);
    EXPECT_FALSE(pane->frequencyPopup()->isEnabled());
    EXPECT_FALSE(pane->levelPopup()->isEnabled());
}

// Edition and site stay fixed while version, icon and theme vary. 1234 with AppIcon gives rel=gen.
// AppIconBeta alone turns that into rel=beta and adds a "t" to the version, and the five-digit
// 12345 gives rel=beta even with the plain icon.
TEST(ReleaseNotes, theAddressAndTheLinkPolicy) {
    const QString site = QStringLiteral("https://lumivex.example");
    const auto address = [&](const QString& version, const QString& icon, bool dark) {
        return ReleaseNotesDetailController::releaseNotesAddress(testInfo(QStringLiteral("direct"), version, icon), site, dark)
            .toString();
    };
    EXPECT_EQ(address(QStringLiteral("1234"), QStringLiteral("AppIcon"), false),
              QStringLiteral("https://lumivex.example/update/?prod=lumivex&ed=direct&using=1234&from=&to=&rel=gen&ref=update&op=notes"));
    EXPECT_TRUE(address(QStringLiteral("1234"), QStringLiteral("AppIconBeta"), false).contains(QStringLiteral("using=1234t&")));
    EXPECT_TRUE(address(QStringLiteral("1234"), QStringLiteral("AppIconBeta"), false).contains(QStringLiteral("rel=beta")));
    EXPECT_TRUE(address(QStringLiteral("12345"), QStringLiteral("AppIcon"), true).endsWith(QStringLiteral("rel=beta&ref=update&op=notes&dark=1")));
    // The version alone decides here: a five-digit one does not count as a release build, in line
    // with the rel=beta in its address.
    EXPECT_FALSE(ReleaseNotesDetailController::isReleaseBuild(testInfo(QStringLiteral("direct"), QStringLiteral("12345"))));

    // The scheme decides. Web and mail links may be opened; the program's own scheme, local files
    // and scripts may not.
    for (const char* allowed : {"https://a.example/x", "http://a.example", "mailto:help@a.example"})
        EXPECT_TRUE(ReleaseNotesDetailController::mayOpenLink(QUrl(QLatin1String(allowed)))) << allowed;
    for (const char* refused : {"lumivex://break/start", "file:///etc/passwd", "javascript:alert(1)"})
        EXPECT_FALSE(ReleaseNotesDetailController::mayOpenLink(QUrl(QLatin1String(refused)))) << refused;

}

namespace {

// The release notes' page without a web engine: it records what it is asked to load.
class FakeWebPage final : public WebPage {
public:
    using WebPage::WebPage;
    // Sends no navigation signal of its own, so a test decides when a load starts, fails or
    // finishes by emitting the signals itself.
    void load(const QUrl& address) override { loads << address; }
    void setHtml(const QString& html) override { htmls << html; }
    QList<QUrl> loads;
    QStringList htmls;
};

}  // namespace

TEST(ReleaseNotes, aFailedLoadIsASentenceOfThePaneWithRetry) {
    SettingsFixture f;
    // The page is created with a parent that owns it, so this pointer only watches and becomes
    // null if the page is destroyed.
    QPointer<FakeWebPage> page;
    // The factory is replaced before the pane is shown, since the pane asks for its page and
    // starts the first load while it opens.
    f.services.makeWebPage = [&](QWidget* parent) { return page = new FakeWebPage(parent); };
    auto* pane = show<UpdateDetailController>(f, QStringLiteral("updateDetail"));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->loads.size(), 1);

    struct Case {
        const char* engine;
        const char* shown;
    };
    // Known engine errors are put into words. An unknown one is quoted as it came with a full stop
    // added, which is why the last sentence ends in "</b>.".
    const Case cases[] = {
        {"net::ERR_NAME_NOT_RESOLVED", "The release notes cannot be shown: the computer is offline."},
        {"net::ERR_CONNECTION_REFUSED", "The release notes cannot be shown: the server cannot be reached."},
        {"<b>Loading was stopped.</b>", "The release notes cannot be shown: <b>Loading was stopped.</b>."},
    };
    // The same pane goes through the failures one after another, so each sentence must replace the
    // one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        emit page->navigationStarted();
        emit page->navigationFailed(QString::fromUtf8(c.engine));
        f.settle();
        // The pane's own words, as plain text, in place of the page; the engine's page is never used.
        EXPECT_EQ(pane->errorLabel()->text(), QString::fromUtf8(c.shown));
        // The label's default format would detect the tags in the last case and show bold text; as
        // plain text they appear as written.
        EXPECT_EQ(pane->errorLabel()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(pane->errorPanel()->isVisible());
        EXPECT_FALSE(page->isVisible());
        EXPECT_FALSE(pane->activityIndicator()->isVisible());
        EXPECT_TRUE(page->htmls.isEmpty());
    }
    // The sentence wraps inside the pane: nothing wider than it.
    EXPECT_LE(pane->errorLabel()->width(), pane->errorPanel()->width());

    // Retry loads the notes again; once they load, the page replaces the sentence.
    pane->retryButton()->click();
    // The second load starts during the click, and the error panel is already gone before the page
    // has reported anything.
    EXPECT_EQ(page->loads.size(), 2);
    EXPECT_EQ(page->loads.last(), page->loads.first());
    EXPECT_FALSE(pane->errorPanel()->isVisible());
    emit page->navigationStarted();
    emit page->navigationFinished();
    f.settle();
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(pane->errorPanel()->isVisible());
}

// The Activity and Rules panes come from the storyboard; the Rules pane's "Browse Scripts…" opens
// the rule-script browser over the settings window and takes the script it adds.
TEST(RulesPane, opensFromTheSidebarAndBrowsesRuleScripts) {
    SettingsFixture f;
    EXPECT_NE(show<ActivityDetailController>(f, QStringLiteral("activityDetail")), nullptr);

    testkit::ScriptsFixture scripts;
    // The shared manager is global to the program, so it has to be set before the browser is
    // opened and taken back at the end; otherwise it would go on being used by other tests after
    // this fixture is gone.
    ScriptsManager::setShared(nullptr, scripts.manager(ScriptCatalogKind::rules));
    auto* pane = show<RulesDetailController>(f, QStringLiteral("rulesDetail"));
    ASSERT_NE(pane, nullptr);
    // Returns while the browser is still open, so the test can look it up as a child of the
    // settings window. Window modality blocks that window and not the whole program.
    pane->browseScripts();
    auto* browser = f.open().findChild<ScriptBrowserController*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->kind(), ScriptCatalogKind::rules);
    EXPECT_EQ(browser->windowModality(), Qt::WindowModal);
    browser->reject();
    QApplication::processEvents();
    ScriptsManager::setShared(nullptr, nullptr);
}

// The browser's add hands the pane only rule scripts; anything else is refused and the sheet stays.
TEST(RulesPane, theScriptBrowserAddRefusesANameOutsideRules) {
    // The function under test wraps the pane's own add. A name must begin with exactly "Rules/":
    // the lower-case "rules/Idle.sh" and the "/Rules/Idle.sh" with a leading slash are both
    // refused.
    QStringList added;
    bool paneAnswer = true;
    const auto add = rulesScriptBrowserAdd([&](const QString& name) {
        added << name;
        return paneAnswer;
    });
    for (const char* refused : {"Idle Check.sh", "", "rules/Idle.sh", "Break Actions/Clock.sh", "/Rules/Idle.sh"})
        EXPECT_FALSE(add(QString::fromUtf8(refused))) << refused;
    // A refused name must not reach the pane at all; a false result alone would not show that.
    EXPECT_TRUE(added.isEmpty()) << added.join(", ").toStdString();
    EXPECT_TRUE(add("Rules/Idle Check.sh"));
    // The pane can still say no to a name that passes the check. Its answer is handed back
    // unchanged, and the name stands in the list because the pane was asked.
    paneAnswer = false;
    EXPECT_FALSE(add("Rules/Gone.sh"));
    EXPECT_EQ(added, (QStringList{"Rules/Idle Check.sh", "Rules/Gone.sh"}));
    // With no pane function to call, the result is a refusal; calling the empty std::function
    // would throw instead.
    EXPECT_FALSE(rulesScriptBrowserAdd({})("Rules/Idle.sh"));
}

}  // namespace
}  // namespace lumivex
