/*
 * Checks how the delegate's menus are built, validated and carried out, and how stored shortcuts
 * become menu keys and global hot keys. rebuildFileMenu() turns the scheduler's breaks into items
 * and registers the hot keys, validateMenu() then sets titles and enabled states from the current
 * stage and break, and triggering an item ends in a recorded scheduler call. A test that changes
 * breaks or shortcuts therefore rebuilds before it looks. The last two groups stand apart from the
 * delegate and cover opening links and converting key codes.
 */
#include "ShellFixture.h"

#include "app/BrowserLink.h"

#include "platform/gui/ShortcutKeys.h"
#include "model/break/Controls.h"
#include "model/break/Local.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Shortcuts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

namespace lumivex::testkit {
namespace {

// Modifier bits as the settings store them. On this desktop command becomes Ctrl, as the expected
// key sequences below show.
constexpr qint64 command = 1 << 20;
constexpr qint64 shift = 1 << 17;
// Stored key codes are numbers for keys, not characters: 11 gives B, 35 gives P and 40 gives K.
constexpr qint64 keyB = 11, keyP = 35, keyK = 40;

class MenuTest : public ShellFixture {
protected:
    void SetUp() override { makeDelegate(); }
    QMenu* file() { return delegate->fileMenu(); }
    // Items are looked up by selector because validation rewrites their titles.
    QAction* item(const char* selector) { return AppDelegate::itemWithAction(file(), selector); }
    // The titles of the File menu's break items (between the first two separators).
    QStringList breakTitles() {
        QStringList titles;
        const auto actions = file()->actions();
        // The first break item has index 3, here and in breakItem(). An entry added above the
        // breaks would shift both.
        for (int i = 3; i < actions.size() && !actions[i]->isSeparator(); ++i) titles << actions[i]->text();
        return titles;
    }
    QAction* breakItem(int index) { return file()->actions().at(3 + index); }
};

TEST_F(MenuTest, FileMenuListsTheBreaksOrSaysThereAreNone) {
    delegate->rebuildFileMenu();
    EXPECT_EQ(breakTitles(), QStringList{"No Breaks"});
    // The placeholder takes the place of the first break item but can never be chosen.
    EXPECT_FALSE(breakItem(0)->isEnabled());
    delegate->validateMenu(file());
    EXPECT_EQ(item("beginNextBreak:")->text(), "Start Next Break");
    EXPECT_EQ(item("postpone1:")->text(), "Postpone Next Break");
    EXPECT_EQ(item("skipBreak:")->text(), "Skip Next Break");
    // Without any break there is nothing to start, postpone or skip, so the titles lose their
    // break name and all four commands are off.
    for (const char* s : {"beginNextBreak:", "postpone1:", "postpone2:", "skipBreak:"}) EXPECT_FALSE(item(s)->isEnabled()) << s;

    scheduler->add("Normal");
    scheduler->add("Micro");
    delegate->rebuildFileMenu();
    EXPECT_EQ(breakTitles(), (QStringList{"Start Normal Break", "Start Micro Break"}));
    // The item carries the name of its break as a property, apart from the title, which has other
    // words around it.
    EXPECT_EQ(breakItem(0)->property("representedObject").toString(), "Normal");
    // Rebuilding replaces, never adds.
    delegate->rebuildFileMenu();
    EXPECT_EQ(breakTitles().size(), 2);

    // A name that ends in the word is not followed by it again.
    scheduler->add("Eye break");
    delegate->rebuildFileMenu();
    EXPECT_EQ(breakTitles().last(), "Start Eye break");
}

TEST_F(MenuTest, ValidationNamesTheBreakAndFollowsItsControls) {
    auto normal = scheduler->add("Normal");
    auto& controls = *normal->document()->controls();
    // The break's own controls decide which commands are offered: the first postpone and the skip
    // are allowed, the second postpone is not.
    controls.setShowPostpone1(true);
    controls.setPostponeMinutes1(5);
    controls.setShowPostpone2(false);
    controls.setShowSkip(true);
    delegate->rebuildFileMenu();
    // The stage is set by hand because these tests build the delegate without launching it, and
    // break items stay disabled until it is running.
    delegate->setStage(ZarvoAppDelegate::running);
    delegate->validateMenu(file());
    EXPECT_EQ(item("beginNextBreak:")->text(), "Start Next Break (Normal)");
    // Name and length both come from the break: "Normal" and the 5 minutes set above.
    EXPECT_EQ(item("postpone1:")->text(), "Postpone Normal 5 Minutes");
    EXPECT_TRUE(item("postpone1:")->isEnabled());
    EXPECT_FALSE(item("postpone2:")->isEnabled());
    EXPECT_EQ(item("skipBreak:")->text(), "Skip Normal Break");
    EXPECT_TRUE(breakItem(0)->isEnabled());
    EXPECT_FALSE(item("resumeBreaks:")->isEnabled());
    EXPECT_FALSE(item("stopAllSound:")->isEnabled());
    EXPECT_TRUE(item("reloadThemes:")->isEnabled());

    // A pause date in the future is what makes Resume available. The sound item depends on the
    // scheduler alone.
    normal->document()->state()->dates()->pausedUntil = Date::distantFuture();
    scheduler->soundPlaying = true;
    delegate->validateMenu(file());
    EXPECT_TRUE(item("resumeBreaks:")->isEnabled());
    EXPECT_TRUE(item("stopAllSound:")->isEnabled());
}

TEST_F(MenuTest, BreakItemsWaitForTheLaunchAndForARunningBreak) {
    auto normal = scheduler->add("Normal");
    scheduler->add("Micro");
    delegate->rebuildFileMenu();
    delegate->setStage(ZarvoAppDelegate::loadingRemainingData);
    // Both a launch still loading and a reload keep the breaks from being started, since only the
    // running stage allows it.
    EXPECT_FALSE(delegate->validateMenuItem(breakItem(0)));
    delegate->setStage(ZarvoAppDelegate::reloading);
    EXPECT_FALSE(delegate->validateMenuItem(breakItem(0)));
    delegate->setStage(ZarvoAppDelegate::running);
    EXPECT_TRUE(delegate->validateMenuItem(breakItem(0)));
    // With Micro running, the item for Normal is refused, while the general start command stays
    // enabled and names Micro, although Normal was added first.
    scheduler->running = scheduler->list.back();
    EXPECT_FALSE(delegate->validateMenuItem(breakItem(0)));
    EXPECT_TRUE(delegate->validateMenuItem(item("beginNextBreak:")));
    EXPECT_EQ(item("beginNextBreak:")->text(), "Start Next Break (Micro)");
    // A break that is gone disables its item.
    scheduler->running = nullptr;
    // The menu is not rebuilt, so the old item is still there and validation itself has to notice
    // that its break has left the list.
    std::erase(scheduler->list, normal);
    EXPECT_FALSE(delegate->validateMenuItem(breakItem(0)));
}

TEST_F(MenuTest, ActionsReachTheScheduler) {
    scheduler->add("Normal");
    delegate->rebuildFileMenu();
    breakItem(0)->trigger();
    item("beginNextBreak:")->trigger();
    item("postpone2:")->trigger();
    item("skipBreak:")->trigger();
    item("resumeBreaks:")->trigger();
    item("resetBreaks:")->trigger();
    item("stopAllSound:")->trigger();
    // The calls follow the order of the triggers. The first two are alike because the only break
    // is also the next one. For stopBreakWithDefer, 2 stands for the second postpone and 0 for a
    // skip, and resuming is a pause of 0 seconds.
    EXPECT_EQ(scheduler->calls, (QStringList{"startBreak Normal 1", "startBreak Normal 1", "stopBreakWithDefer 2",
                                             "stopBreakWithDefer 0", "pauseAllBreaksForSeconds 0", "resetAllDueDates",
                                             "stopAllSound"}));
    // Seven commands ran, but only four of them dismiss the status window.
    EXPECT_EQ(events.count("dismiss status window"), 4);
}

TEST_F(MenuTest, PauseItemsCarryTheirLengthAndLogUntilResumedPlainly) {
    settingsDocument->changes()->setLogChanges(true);
    scheduler->add("Normal");
    delegate->rebuildFileMenu();
    QList<QAction*> pauses;
    // The three pause items share one selector, so item() cannot tell them apart. They are
    // collected in menu order instead.
    for (QAction* a : file()->actions())
        if (a->property("selector").toString() == "pauseBreaks:") pauses << a;
    ASSERT_EQ(pauses.size(), 3);
    pauses[0]->trigger();
    pauses[1]->trigger();
    // The first item passes the largest 64-bit number, which is logged as a pause until resumed.
    // The second passes 15 minutes as 900 seconds.
    EXPECT_EQ(scheduler->calls, (QStringList{"pauseAllBreaksForSeconds 9223372036854775807",
                                             "pauseAllBreaksForSeconds 900"}));
    EXPECT_TRUE(log.contains("Paused until resumed"));
    EXPECT_TRUE(log.contains("Paused for 15 minutes; will auto-resume at "));
    EXPECT_TRUE(log.contains("pauseBreaks:"));
}

TEST_F(MenuTest, AdvancedSettingsHideItems) {
    auto& advanced = *settingsDocument->advanced();
    advanced.setHidePause(true);
    advanced.setHideQuit(true);
    advanced.setHideReset(true);
    delegate->rebuildFileMenu();
    QMenu* app = delegate->applicationMenu();
    QAction* quit = AppDelegate::itemWithAction(app, "terminate:");
    EXPECT_FALSE(quit->isVisible());
    // The entry directly above Quit has to disappear along with it.
    EXPECT_FALSE(app->actions().at(app->actions().indexOf(quit) - 1)->isVisible());
    for (QAction* a : file()->actions()) {
        const QString s = a->property("selector").toString();
        if (s == "pauseBreaks:" || s == "resumeBreaks:" || s == "resetBreaks:") {
            EXPECT_FALSE(a->isVisible()) << s.toStdString();
        }
    }
    advanced.setHidePause(false);
    advanced.setHideQuit(false);
    // Visibility can be brought up to date on the existing menus, without a rebuild, so the quit
    // pointer taken earlier remains usable.
    delegate->showHideAdvancedMenuItems();
    EXPECT_TRUE(quit->isVisible());
    EXPECT_TRUE(item("resumeBreaks:")->isVisible());
    // Reset keeps its own setting, which was not switched back.
    EXPECT_FALSE(item("resetBreaks:")->isVisible());
}

TEST_F(MenuTest, ShortcutsBecomeKeyEquivalentsAndGlobalHotKeys) {
    auto normal = scheduler->add("Normal");
    normal->document()->local()->startShortcut()->setKeyCode(keyB);
    normal->document()->local()->startShortcut()->setModifierFlags(command | shift);
    scheduler->add("Micro");
    settingsDocument->shortcuts()->skip()->setKeyCode(keyK);
    settingsDocument->shortcuts()->skip()->setModifierFlags(command);
    delegate->rebuildFileMenu();
    EXPECT_EQ(breakItem(0)->shortcut(), QKeySequence("Ctrl+Shift+B"));
    EXPECT_TRUE(breakItem(1)->shortcut().isEmpty());
    EXPECT_EQ(item("skipBreak:")->shortcut(), QKeySequence("Ctrl+K"));
    // Shortcuts from a break and from the general settings end up in one set of hot keys. The
    // break without a shortcut adds nothing.
    EXPECT_EQ(hotKeys->registered(), (QStringList{"Ctrl+K", "Ctrl+Shift+B"}));

    // The hot keys work with no menu open, in the background.
    delegate->setStage(ZarvoAppDelegate::running);
    EXPECT_TRUE(hotKeys->trigger(QKeySequence("Ctrl+Shift+B")));
    EXPECT_TRUE(hotKeys->trigger(QKeySequence("Ctrl+K")));
    // A hot key leads to the same scheduler call as its menu item would.
    EXPECT_EQ(scheduler->calls, (QStringList{"startBreak Normal 1", "stopBreakWithDefer 0"}));

    // Another menu with the same action shows the same shortcut.
    QMenu other;
    QAction* copy = other.addAction("Skip");
    copy->setProperty("selector", "skipBreak:");
    // The menu was made outside the delegate, so validation has to give the item its shortcut,
    // found through the selector.
    delegate->validateMenuItem(copy);
    EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+K"));
}

TEST_F(MenuTest, ChangedOrClearedShortcutsGiveTheirOldHotKeyUp) {
    auto normal = scheduler->add("Normal");
    auto start = normal->document()->local()->startShortcut();
    start->setKeyCode(keyB);
    start->setModifierFlags(command);
    settingsDocument->shortcuts()->skip()->setKeyCode(keyK);
    settingsDocument->shortcuts()->skip()->setModifierFlags(command);
    delegate->rebuildFileMenu();
    EXPECT_EQ(hotKeys->registered(), (QStringList{"Ctrl+B", "Ctrl+K"}));

    start->setKeyCode(keyP);
    // Ctrl+K changes hands within a single rebuild. If the skip command gave it up only after
    // postpone1 had taken it, the key could be lost.
    settingsDocument->shortcuts()->skip()->reset();
    settingsDocument->shortcuts()->postpone1()->setKeyCode(keyK);
    settingsDocument->shortcuts()->postpone1()->setModifierFlags(command);
    delegate->rebuildFileMenu();
    // Ctrl+B is gone because the break moved to P, and Ctrl+K is listed once, under its new
    // command.
    EXPECT_EQ(hotKeys->registered(), (QStringList{"Ctrl+K", "Ctrl+P"}));
    EXPECT_TRUE(item("skipBreak:")->shortcut().isEmpty());
    // Ctrl+K now belongs to the postpone command.
    hotKeys->trigger(QKeySequence("Ctrl+K"));
    EXPECT_EQ(scheduler->calls.last(), "stopBreakWithDefer 1");

    // A cleared shortcut must give up its key as well, not just a changed one. The settings'
    // Ctrl+K is unaffected.
    start->reset();
    delegate->rebuildFileMenu();
    EXPECT_EQ(hotKeys->registered(), QStringList{"Ctrl+K"});
}

// A bare key an earlier version stored (Escape, Backspace, a letter) is kept as stored but never
// taken: neither a grab on the desktop nor a menu key. A function key may stand alone.
TEST_F(MenuTest, StoredBareKeysAreNeitherGrabbedNorMenuKeys) {
    constexpr qint64 escape = 53, backspace = 51, f5 = 96, option = 1 << 19, control = 1 << 18;
    const struct {
        qint64 keyCode, flags;
        const char* grabbed;  // "" for none
    } cases[] = {
        {escape, 0, ""}, {backspace, 0, ""}, {keyK, shift, ""}, {f5, 0, "F5"},
        {escape, option, "Alt+Esc"}, {keyK, control, "Meta+K"}, {keyK, command, "Ctrl+K"},
    };
    // One break is reused for every case, so each rebuild must also drop the keys that the case
    // before it registered.
    auto normal = scheduler->add("Normal");
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.keyCode) + "/" + std::to_string(c.flags);
        auto start = normal->document()->local()->startShortcut();
        start->setKeyCode(c.keyCode);
        start->setModifierFlags(c.flags);
        auto pause = settingsDocument->shortcuts()->pauseIndefinitely();
        pause->setKeyCode(c.keyCode);
        // Pause gets the same key with shift added, so that it does not collide with the break: F5
        // goes with Shift+F5, for example. Shift alone does not make a bare key acceptable, so in
        // the refused cases Pause is refused too.
        pause->setModifierFlags(c.flags | shift);
        delegate->rebuildFileMenu();
        const QString grabbed = QLatin1String(c.grabbed);
        EXPECT_EQ(breakItem(0)->shortcut(), QKeySequence(grabbed)) << what;
        EXPECT_EQ(hotKeys->isRegistered(QKeySequence(grabbed)), !grabbed.isEmpty()) << what;
        // Either both shortcuts are taken or neither is, hence 2 or 0.
        EXPECT_EQ(hotKeys->registered().size(), grabbed.isEmpty() ? 0 : 2) << what << " the break's and Pause's";
        EXPECT_EQ(start->keyCode(), c.keyCode) << what << ": kept as stored";
    }
}

TEST_F(MenuTest, TaskbarEntryFollowsTheDockIconSetting) {
    delegate->showHideDock();
    QAction* quit = AppDelegate::itemWithAction(delegate->applicationMenu(), "terminate:");
    EXPECT_EQ(delegate->activationPolicy(), AppDelegate::ActivationPolicy::regular);
    // Quit has its key only while the program has a taskbar entry. Under the accessory policy the
    // key is taken away.
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_TRUE(window.taskbarEntry);
    settingsDocument->options()->setShowDockIcon(false);
    delegate->showHideDock();
    EXPECT_EQ(delegate->activationPolicy(), AppDelegate::ActivationPolicy::accessory);
    EXPECT_TRUE(quit->shortcut().isEmpty());
    EXPECT_FALSE(window.taskbarEntry);
    // Clearing the record lets the repeated call below show that an unchanged setting does not
    // touch the window.
    window.calls.clear();
    delegate->showHideDock();
    EXPECT_TRUE(window.calls.isEmpty());  // applied only on a change
}

TEST_F(MenuTest, HelpItemsOpenTheirPages) {
    // Help is expected to be the last menu in the bar.
    QMenu* help = delegate->menuBar()->actions().last()->menu();
    AppDelegate::itemWithAction(help, "helpBook:")->trigger();
    AppDelegate::itemWithAction(help, "helpReleaseNotes:")->trigger();
    // Each address carries the language, product and edition. The release notes also get the
    // running build, 1000, as their starting point.
    EXPECT_EQ(opened, (QStringList{
                          "https://lumivex.zarvo.com/goto/?lang=en&prod=lumivex&ed=direct&page=help&part=",
                          "https://lumivex.zarvo.com/goto/?lang=en&prod=lumivex&ed=direct&page=release&rel=gen&from=1000",
                      }));
    EXPECT_EQ(events.count("dismiss status window"), 2);
    delegate->performHelpAction(ZarvoAppDelegate::HelpAction::helpBookViewer);
    EXPECT_EQ(opened.last(), "https://lumivex.zarvo.com/goto/?lang=en&prod=lumivex&ed=direct&page=help");
    // Called directly instead of through a menu item, the action opens its page but leaves the
    // status window alone, so the count stays at 2.
    EXPECT_EQ(events.count("dismiss status window"), 2);
    delegate->performHelpAction(ZarvoAppDelegate::HelpAction::helpUseHelpViewer);
    // The two help choices exclude each other: picking the viewer clears the browser's check mark.
    EXPECT_TRUE(delegate->helpItemChecked(ZarvoAppDelegate::HelpAction::helpUseHelpViewer));
    EXPECT_FALSE(delegate->helpItemChecked(ZarvoAppDelegate::HelpAction::helpUseBrowser));
}

// A link whose opener is missing or fails at once (no browser installed) says why; one it opens
// says nothing.
TEST(BrowserLinkTest, ALinkThatNoProgramOpensSaysWhy) {
    QTemporaryDir folder;
    const QString failing = folder.filePath(QStringLiteral("opener"));
    QFile script(failing);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script repeats its first argument on standard error and fails. Finding the address in
    // the message proves that the link was passed on and that the opener's own words came back.
    script.write("#!/bin/sh\necho \"opener: no method available for opening '$1'\" >&2\nexit 3\n");
    script.close();
    // Without the execute permission the script could not start, and this case would merely repeat
    // the one for a missing opener.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QUrl page(QStringLiteral("https://lumivex.example/help"));
    const struct {
        const char* what;
        QString opener;
        QString said;
    } cases[] = {
        {"no opener", folder.filePath(QStringLiteral("missing")), QStringLiteral("could not be started")},
        {"no browser", failing, QStringLiteral("opener: no method available for opening 'https://lumivex.example/help'")},
        {"opened", QStringLiteral("true"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty optional means that no message came at all, which an empty string could not
        // tell from a message without text.
        std::optional<QString> why;
        openLink(page, [&](const QString& text) { why = text; }, c.opener);
        if (c.said.isEmpty()) {
            // Nothing to say comes: the opener ends well within the wait.
            EXPECT_FALSE(QTest::qWaitFor([&] { return why.has_value(); }, 1000));
        } else {
            // The wait keeps the event loop running, so a report that arrives after openLink() has
            // returned is still received.
            ASSERT_TRUE(QTest::qWaitFor([&] { return why.has_value(); }, 5000));
            EXPECT_TRUE(why->contains(c.said)) << why->toStdString();
        }
    }
    EXPECT_EQ(linkFailureText(page), QStringLiteral("Lumivex could not open https://lumivex.example/help."));
}

TEST(ShortcutKeysTest, StoredShortcutsBecomeKeySequences) {
    EXPECT_EQ(keySequenceForShortcut(keyB, command), QKeySequence("Ctrl+B"));
    // Several modifiers combine, and function keys are recognized by code as well: 122 gives F1,
    // with the option and control bits giving Alt and Meta.
    EXPECT_EQ(keySequenceForShortcut(122, (1 << 19) | (1 << 18)), QKeySequence("Meta+Alt+F1"));
    // Codes 0 and 200 give an empty sequence even with command set, so a modifier never makes a
    // shortcut by itself.
    EXPECT_TRUE(keySequenceForShortcut(0, command).isEmpty());
    EXPECT_TRUE(keySequenceForShortcut(200, command).isEmpty());
}

}  // namespace
}  // namespace lumivex::testkit
