// The menu bar of the settings window: the application menu, the File menu with one item per
// break and the commands that act on all breaks, and the Help menu; their validation, keyboard
// shortcuts and global hot keys; and the taskbar policy.
#include "app/AppDelegate.h"

#include "platform/gui/ShortcutKeys.h"
#include "model/break/BreakWord.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Shortcuts.h"
#include "platform/Log.h"
#include "scheduler/SettingsWindowServices.h"
#include "settings-ui/base/FieldCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUndoStack>

namespace lumivex {

namespace {

// Builds the menus once, on first use, and ties items to commands by a selector string kept as a
// property on the QAction. Clicks and the fixed commands' hot keys meet in performMenuAction,
// which offers the command to the settings window first and then acts through the scheduler or the
// delegate itself; a break's own hot key starts its break directly. Opening a menu runs
// validateMenu, which refreshes titles and enabled states. rebuildFileMenu replaces the break
// items and compares the new key combinations with those remembered from the last rebuild, so that
// stale hot keys are given up. The taskbar policy also decides whether Quit has a shortcut.
const char* const selectorProperty = "selector";
// Holds the break's identifier, not a pointer, so an item that outlives its break finds nothing on
// lookup instead of reaching a dead object.
const char* const representedProperty = "representedObject";
// File-menu items before the break items.
constexpr int firstBreakIndex = 3;

// A null item or one without the property gives an empty string, which validateMenu takes to mean
// "no command here".
QString selectorOf(const QAction* item) { return item ? item->property(selectorProperty).toString() : QString(); }

// The fixed commands and the settings shortcut each carries, in rebuild order.
struct FixedCommand {
    const char* selector;
    // May return null, which both passes over the table treat as no shortcut.
    std::shared_ptr<ShortcutInfo> (*shortcut)(const Settings::Shortcuts&);
};
// Lambdas without captures convert to plain function pointers, which is what the shortcut member
// needs. The selectors must match those given in buildMenus, or itemWithAction finds no item to
// carry the shortcut.
const FixedCommand fixedCommands[] = {
    {"beginNextBreak:", [](const Settings::Shortcuts& s) { return s.start(); }},
    {"postpone1:", [](const Settings::Shortcuts& s) { return s.postpone1(); }},
    {"postpone2:", [](const Settings::Shortcuts& s) { return s.postpone2(); }},
    {"skipBreak:", [](const Settings::Shortcuts& s) { return s.skip(); }},
    {"resetBreaks:", [](const Settings::Shortcuts& s) { return s.reset(); }},
    {"pauseBreaks:", [](const Settings::Shortcuts& s) { return s.pauseIndefinitely(); }},
    {"resumeBreaks:", [](const Settings::Shortcuts& s) { return s.resume(); }},
    {"stopAllSound:", [](const Settings::Shortcuts& s) { return s.stopSound(); }},
};

}  // namespace

// Returns the first match in menu order. Three File items share "pauseBreaks:", so a lookup for it
// yields "Pause Until Resumed", the one added first.
QAction* AppDelegate::itemWithAction(QMenu* menu, const QString& selector) {
    if (!menu) return nullptr;
    for (QAction* item : menu->actions())
        if (selectorOf(item) == selector) return item;
    return nullptr;
}

// Menus are built on the first request. The getters below call this before returning their
// pointer, so callers need no set-up order of their own.
QMenuBar* AppDelegate::menuBar() {
    if (!menuBar_) buildMenus();
    return menuBar_;
}

void AppDelegate::attachMenuBar(QMainWindow* window) {
    // QMainWindow takes ownership of the bar it is given, so the unique_ptr must let go without
    // deleting; otherwise the bar would be deleted twice. menuBar() has to run first, since it may
    // be what creates the bar.
    window->setMenuBar(menuBar());
    ownedMenuBar_.release();
}

QMenu* AppDelegate::applicationMenu() {
    menuBar();
    return applicationMenu_;
}

QMenu* AppDelegate::fileMenu() {
    menuBar();
    return fileMenu_;
}

QMenu* AppDelegate::editMenu() {
    menuBar();
    return editMenu_;
}

QMenu* AppDelegate::viewMenu() {
    menuBar();
    return viewMenu_;
}

QAction* AppDelegate::breaksMenuItem() {
    menuBar();
    // This is the disabled "Breaks" heading in the View menu, which marks where the sidebar's
    // items belong.
    return breaksMenuItem_;
}

void AppDelegate::buildMenus() {
    ownedMenuBar_ = std::make_unique<QMenuBar>();
    // Must be set before rebuildFileMenu runs at the end: that calls fileMenu(), which calls
    // menuBar(), and a null pointer there would start buildMenus again without end.
    menuBar_ = ownedMenuBar_.get();
    const auto add = [this](QMenu* menu, const QString& title, const QString& selector, QVariant tag = {}) {
        QAction* item = menu->addAction(title);
        item->setProperty(selectorProperty, selector);
        // A tag of 0 is still a valid QVariant and gets stored; only the default, empty QVariant
        // is left out.
        if (tag.isValid()) item->setData(tag);
        // The selector is read when the item is triggered, not when it is connected. Using the
        // item as context ends the connection when the item is deleted.
        QObject::connect(item, &QAction::triggered, item, [this, item] { performMenuAction(selectorOf(item), item); });
        return item;
    };

    applicationMenu_ = menuBar_->addMenu(QStringLiteral("Lumivex"));
    add(applicationMenu_, QStringLiteral("About Lumivex"), QStringLiteral("showAbout:"));
    add(applicationMenu_, QStringLiteral("Settings…"), QStringLiteral("showSettings:"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    add(applicationMenu_, QStringLiteral("Check for Updates…"), QStringLiteral("checkForUpdates:"));
    add(applicationMenu_, QStringLiteral("Setup Assistant…"), QStringLiteral("showSetupAssistant:"));
    applicationMenu_->addSeparator();
    add(applicationMenu_, QStringLiteral("Quit Lumivex"), QStringLiteral("terminate:"));

    fileMenu_ = menuBar_->addMenu(QStringLiteral("File"));
    add(fileMenu_, QStringLiteral("Open Data Folder"), QStringLiteral("revealDataFolder:"));
    add(fileMenu_, QStringLiteral("Reload Themes"), QStringLiteral("reloadThemes:"));
    fileMenu_->addSeparator();
    // Break items go here, up to the next separator.
    fileMenu_->addSeparator();
    add(fileMenu_, QStringLiteral("Start Next Break"), QStringLiteral("beginNextBreak:"));
    // Both postpone items start with the same title. validateMenuItem replaces it with the break's
    // name and its first or second postpone length.
    add(fileMenu_, QStringLiteral("Postpone Next Break"), QStringLiteral("postpone1:"));
    add(fileMenu_, QStringLiteral("Postpone Next Break"), QStringLiteral("postpone2:"));
    add(fileMenu_, QStringLiteral("Skip Next Break"), QStringLiteral("skipBreak:"));
    fileMenu_->addSeparator();
    // The tag is the pause length in seconds, with 0 standing for no end. performMenuAction turns
    // that 0 into pauseUntilResumed before it reaches the scheduler.
    add(fileMenu_, QStringLiteral("Pause Until Resumed"), QStringLiteral("pauseBreaks:"), 0);
    add(fileMenu_, QStringLiteral("Pause for 15 Minutes"), QStringLiteral("pauseBreaks:"), 900);
    add(fileMenu_, QStringLiteral("Pause for 1 Hour"), QStringLiteral("pauseBreaks:"), 3600);
    add(fileMenu_, QStringLiteral("Resume Breaks"), QStringLiteral("resumeBreaks:"));
    add(fileMenu_, QStringLiteral("Reset Breaks"), QStringLiteral("resetBreaks:"));
    add(fileMenu_, QStringLiteral("Stop Sound"), QStringLiteral("stopAllSound:"));

    // The settings window's commands. Those on text act on the field with the focus; outside a
    // text field Undo and Redo reach the window's undo stack and Delete the selected break.
    editMenu_ = menuBar_->addMenu(QStringLiteral("Edit"));
    add(editMenu_, QStringLiteral("Undo"), QStringLiteral("undo:"))->setShortcut(QKeySequence::Undo);
    add(editMenu_, QStringLiteral("Redo"), QStringLiteral("redo:"))->setShortcut(QKeySequence::Redo);
    editMenu_->addSeparator();
    add(editMenu_, QStringLiteral("Cut"), QStringLiteral("cut:"))->setShortcut(QKeySequence::Cut);
    add(editMenu_, QStringLiteral("Copy"), QStringLiteral("copy:"))->setShortcut(QKeySequence::Copy);
    add(editMenu_, QStringLiteral("Paste"), QStringLiteral("paste:"))->setShortcut(QKeySequence::Paste);
    add(editMenu_, QStringLiteral("Delete"), QStringLiteral("delete:"));
    add(editMenu_, QStringLiteral("Select All"), QStringLiteral("selectAll:"))->setShortcut(QKeySequence::SelectAll);
    editMenu_->addSeparator();
    add(editMenu_, QStringLiteral("New Break"), QStringLiteral("addBreak:"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    add(editMenu_, QStringLiteral("Duplicate Break"), QStringLiteral("duplicateBreak:"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));

    viewMenu_ = menuBar_->addMenu(QStringLiteral("View"));
    add(viewMenu_, QStringLiteral("Activity"), QStringLiteral("viewActivity:"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // Added without the helper, so it has no selector: validateMenu skips it and it stays
    // disabled.
    breaksMenuItem_ = viewMenu_->addAction(QStringLiteral("Breaks"));
    breaksMenuItem_->setEnabled(false);
    // The sidebar puts one item per break here, up to the separator.
    viewMenu_->addSeparator();
    const QStringList options = {QStringLiteral("General"), QStringLiteral("Shortcuts"), QStringLiteral("Rules"),
                                 QStringLiteral("Messages"), QStringLiteral("Updates"), QStringLiteral("Advanced")};
    // The tag is the position in the list, from 0 for General to 5 for Advanced, so reordering the
    // titles changes which tag each one sends.
    for (int tag = 0; tag < options.size(); ++tag) add(viewMenu_, options[tag], QStringLiteral("viewOption:"), tag);
    viewMenu_->addSeparator();
    const std::pair<QString, QString> pages[] = {
        {QStringLiteral("Break Name"), QStringLiteral("viewBreakName:")},
        {QStringLiteral("Break Schedule"), QStringLiteral("viewBreakSchedule:")},
        {QStringLiteral("Break Themes"), QStringLiteral("viewBreakThemes:")},
        {QStringLiteral("Break Appearance"), QStringLiteral("viewBreakAppearance:")},
        {QStringLiteral("Break Actions"), QStringLiteral("viewBreakActions:")}};
    for (const auto& [title, selector] : pages) add(viewMenu_, title, selector);

    helpMenu_ = menuBar_->addMenu(QStringLiteral("Help"));
    using H = HelpAction;
    const std::pair<QString, H> helpItems[] = {
        {QStringLiteral("Lumivex Help"), H::helpBook},       {QStringLiteral("Release Notes"), H::helpReleaseNotes},
        {QStringLiteral("Support"), H::helpSupport},         {QStringLiteral("Send Feedback…"), H::helpEmail},
        {QStringLiteral("Lumivex Website"), H::helpAppSite},
    };
    // The selector is derived from the HelpAction, and the last branch of performMenuAction makes
    // the same conversion to find the action again.
    for (const auto& [title, action] : helpItems) add(helpMenu_, title, selectorName(action));

    // Titles and enabled states are brought up to date only as a menu opens, so between openings
    // they may lag behind the scheduler.
    for (QMenu* menu : {applicationMenu_.data(), fileMenu_.data(), editMenu_.data(), viewMenu_.data(), helpMenu_.data()})
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { validateMenu(menu); });
    // The Edit menu's keys are answered where they land, whatever the menu last showed: a command
    // with nothing to act on does nothing then.
    QObject::connect(editMenu_, &QMenu::aboutToHide, editMenu_, [this] {
        // A disabled QAction does not answer its shortcut. If Cut was greyed out when the menu
        // opened, its key would stay dead after closing unless it is enabled again here.
        for (QAction* item : editMenu_->actions())
            if (fieldCommandForSelector(selectorOf(item))) item->setEnabled(true);
    });
    // Comes last because it needs the File menu's two neighbouring separators in place, and
    // through showHideAdvancedMenuItems the application menu as well.
    rebuildFileMenu();
}

void AppDelegate::rebuildFileMenu() {
    QMenu* menu = fileMenu();
    const auto bridge = settings();
    // Index 3 is the first slot after Open Data Folder, Reload Themes and a separator. Deleting a
    // QAction takes it out of the menu, so the next item slides into index 3; with two breaks the
    // loop deletes twice and stops at the closing separator. On the first build that separator is
    // already at index 3 and nothing is deleted.
    while (menu->actions().size() > firstBreakIndex && !menu->actions().at(firstBreakIndex)->isSeparator())
        delete menu->actions().at(firstBreakIndex);

    QHash<QString, QKeySequence> breakKeys;
    const SchedulerControl::Breaks list = breaks();
    // This is the closing separator. Inserting before it each time keeps the items in the
    // scheduler's order, and leaves the separator as the end mark for the next rebuild.
    QAction* before = menu->actions().value(firstBreakIndex);
    for (const auto& item : list) {
        const auto& model = *item->document();
        const QString identifier = model.info()->identifier();
        auto* action = new QAction(QStringLiteral("Start %1").arg(withBreakWord(model.info()->name(), QStringLiteral("Break"))), menu);
        action->setProperty(selectorProperty, QStringLiteral("beginBreak:"));
        action->setProperty(representedProperty, identifier);
        const QVariant image = model.info()->labelImage();
        // The label image arrives as a QVariant, so a break whose image does not convert to an
        // icon simply gets none.
        if (image.canConvert<QIcon>()) action->setIcon(image.value<QIcon>());
        QObject::connect(action, &QAction::triggered, action,
                         [this, action] { performMenuAction(QStringLiteral("beginBreak:"), action); });
        const QKeySequence keys = usableKeySequenceForShortcut(*model.local()->startShortcut());
        action->setShortcut(keys);
        // Only breaks with a usable combination are kept; for the others value() gives an empty
        // sequence below, which differs from any old combination and so releases it.
        if (!keys.isEmpty()) breakKeys.insert(identifier, keys);
        menu->insertAction(before, action);
    }
    if (list.empty()) {
        auto* none = new QAction(QStringLiteral("No Breaks"), menu);
        none->setEnabled(false);
        menu->insertAction(before, none);
    }

    // Breaks take their combinations before the fixed commands do. A command that wants one a
    // break holds finds it registered in setupFileMenu and leaves the break's action in place.
    if (services_.hotKeys) {
        // Give up the combinations that breaks no longer hold before taking the new ones.
        for (auto it = breakHotKeys_.cbegin(); it != breakHotKeys_.cend(); ++it)
            if (breakKeys.value(it.key()) != it.value()) services_.hotKeys->unregisterHotKey(it.value());
        // Registering replaces whatever held a combination before.
        for (auto it = breakKeys.cbegin(); it != breakKeys.cend(); ++it) {
            // The handler captures the identifier and looks the break up at each key press, so a
            // press after the break has gone does nothing.
            const QString identifier = it.key();
            services_.hotKeys->registerHotKey(it.value(), [this, identifier] {
                if (const auto target = services_.scheduler->breakWithIdentifier(identifier))
                    services_.scheduler->startBreak(target, true);
            });
        }
    }
    // Kept for the next rebuild, which compares against it to see which combinations to give up.
    breakHotKeys_ = breakKeys;

    // Without loaded settings the fixed commands keep the shortcuts and hot keys they have; the
    // break items above are rebuilt either way.
    if (bridge) {
        const auto& shortcuts = *bridge->document()->shortcuts();
        // Changed or cleared combinations are given up first, so one that moved to another
        // command is free for it below.
        if (services_.hotKeys)
            for (const FixedCommand& command : fixedCommands) {
                const QString selector = QLatin1String(command.selector);
                const auto shortcut = command.shortcut(shortcuts);
                const QKeySequence keys = shortcut ? usableKeySequenceForShortcut(*shortcut) : QKeySequence();
                const QKeySequence previous = commandHotKeys_.value(selector);
                // This needs its own pass. Suppose a combination moves from Skip to Start Next
                // Break, which comes earlier in the table: in a single pass Start would find it
                // still registered and not claim it, then Skip would unregister it, and neither
                // command would have it.
                if (!previous.isEmpty() && previous != keys) {
                    services_.hotKeys->unregisterHotKey(previous);
                    commandHotKeys_.remove(selector);
                }
            }
        for (const FixedCommand& command : fixedCommands)
            setupFileMenu(QLatin1String(command.selector), command.shortcut(shortcuts));
    }
    // Run again on each rebuild so the items follow the current hide settings.
    showHideAdvancedMenuItems();
    if (services_.settingsWindow) services_.settingsWindow->reloadBreaks();
}

void AppDelegate::setupFileMenu(const QString& selector, const std::shared_ptr<ShortcutInfo>& shortcut) {
    QAction* item = itemWithAction(fileMenu(), selector);
    const QKeySequence keys = shortcut ? usableKeySequenceForShortcut(*shortcut) : QKeySequence();
    // The menu shortcut is set even without a hot key service; only the global registration below
    // depends on that service.
    if (item) item->setShortcut(keys);
    if (!services_.hotKeys) return;
    const QKeySequence previous = commandHotKeys_.value(selector);
    // A changed or cleared shortcut gives its old combination up at once.
    if (!previous.isEmpty() && previous != keys) services_.hotKeys->unregisterHotKey(previous);
    if (keys.isEmpty()) {
        commandHotKeys_.remove(selector);
        return;
    }
    // A combination that is registered already keeps its action.
    if (!services_.hotKeys->isRegistered(keys))
        services_.hotKeys->registerHotKey(keys, [this, selector] {
            // The item is looked up at the key press and passed as sender. For "pauseBreaks:" that
            // is the item tagged 0, so the hot key pauses until resumed, in line with its
            // pauseIndefinitely shortcut.
            performMenuAction(selector, itemWithAction(fileMenu(), selector));
        });
    commandHotKeys_.insert(selector, keys);
}

void AppDelegate::showHideAdvancedMenuItems() {
    const auto bridge = settings();
    if (!bridge || !menuBar_) return;
    const auto& advanced = *bridge->document()->advanced();
    QMenu* appMenu = applicationMenu();
    if (QAction* quit = itemWithAction(appMenu, QStringLiteral("terminate:"))) {
        quit->setVisible(!advanced.hideQuit());
        const int index = int(appMenu->actions().indexOf(quit));
        // Hides the separator above Quit along with it, so the menu does not end in a stray line.
        if (index > 0) appMenu->actions().at(index - 1)->setVisible(!advanced.hideQuit());
    }
    // Walks the whole menu instead of using itemWithAction, because the three pause items share
    // one selector and must be hidden together.
    for (QAction* item : fileMenu()->actions()) {
        const QString selector = selectorOf(item);
        if (selector == QStringLiteral("resetBreaks:")) item->setVisible(!advanced.hideReset());
        if (selector == QStringLiteral("pauseBreaks:") || selector == QStringLiteral("resumeBreaks:"))
            item->setVisible(!advanced.hidePause());
    }
}

// ---- Validation ----

bool AppDelegate::activateDeferMenuItem(QAction* item, const QString& defaultTitle,
                                        const std::function<bool(QAction*, const SchedulerControl::BreakRef&)>& block) {
    // With neither a running nor a coming break, the title goes back to its default, so it does
    // not keep naming a break from an earlier validation.
    const auto target = services_.scheduler->currentOrNextBreak();
    if (!target) {
        item->setText(defaultTitle);
        return false;
    }
    // The block sets the title from the target break and decides whether the command is enabled.
    return block(item, target);
}

void AppDelegate::updateShortcutForMenuItem(QAction* item) {
    // Lets an item with the same command in another menu show the File menu's shortcut. For the
    // File item itself, source and item are the same and nothing changes.
    QAction* source = itemWithAction(fileMenu(), selectorOf(item));
    if (source && source != item) item->setShortcut(source->shortcut());
}

// Sets the item's title and enabled state and returns that state. The order matters: the settings
// window answers first, then undo and redo, then text commands, and only then the delegate's own
// commands.
bool AppDelegate::validateMenuItem(QAction* item) {
    const QString selector = selectorOf(item);
    const bool undoing = selector == QStringLiteral("undo:"), redoing = selector == QStringLiteral("redo:");
    // In a text field the field's own Undo and Redo; the window's name what they would undo.
    if (undoing || redoing) item->setText(undoing ? QStringLiteral("Undo") : QStringLiteral("Redo"));
    if (services_.settingsWindow)
        if (const auto answer = services_.settingsWindow->validateCommand(item, selector)) {
            // The window's answer is final. An empty optional means the window leaves the command
            // to the code below.
            item->setEnabled(*answer);
            return *answer;
        }
    if (undoing || redoing) {
        QUndoStack* stack = services_.undoStack;
        const bool can = stack && (undoing ? stack->canUndo() : stack->canRedo());
        const QString name = stack ? (undoing ? stack->undoText() : stack->redoText()) : QString();
        // Appends to the plain title set at the top, giving "Undo" plus the name. Without that
        // reset, names would pile up each time the menu opened.
        if (can && !name.isEmpty()) item->setText(item->text() + QLatin1Char(' ') + name);
        item->setEnabled(can);
        return can;
    }
    if (fieldCommandForSelector(selector)) {
        // Text commands with no settings window have nothing to act on.
        item->setEnabled(false);
        return false;
    }
    const auto helpIndex = [&]() -> std::optional<HelpAction> {
        // Tries the values from 0 up to helpSubreddit, so a HelpAction numbered after it would not
        // be recognised here or in performMenuAction.
        for (int i = 0; i <= int(HelpAction::helpSubreddit); ++i)
            if (selectorName(HelpAction(i)) == selector) return HelpAction(i);
        return std::nullopt;
    }();
    if (helpIndex && (*helpIndex == HelpAction::helpUseHelpViewer || *helpIndex == HelpAction::helpUseBrowser)) {
        item->setCheckable(true);
        item->setChecked(helpItemChecked(*helpIndex));
    }
    const bool base = true;
    // Commands with no branch below, such as About or Settings, stay enabled.
    bool enabled = base;
    const auto nameOf = [](const SchedulerControl::BreakRef& b) { return b->document()->info()->name(); };
    if (selector == QStringLiteral("beginBreak:")) {
        // The identifier is looked up afresh because the break may have gone since the item was
        // made. The delegate must also be past the reloading stage and available.
        enabled = base && services_.scheduler->breakWithIdentifier(item->property(representedProperty).toString()) &&
                  stage() > reloading && available();
    } else if (selector == QStringLiteral("beginNextBreak:")) {
        enabled = activateDeferMenuItem(item, QStringLiteral("Start Next Break"), [&](QAction* i, const auto& b) {
            i->setText(QStringLiteral("Start Next Break (%1)").arg(nameOf(b)));
            return base;
        });
        updateShortcutForMenuItem(item);
    } else if (selector == QStringLiteral("postpone1:") || selector == QStringLiteral("postpone2:")) {
        const bool first = selector == QStringLiteral("postpone1:");
        enabled = activateDeferMenuItem(item, QStringLiteral("Postpone Next Break"), [&](QAction* i, const auto& b) {
            const auto& controls = *b->document()->controls();
            i->setText(QStringLiteral("Postpone %1 %2 Minutes")
                           .arg(nameOf(b))
                           .arg(first ? controls.postponeMinutes1() : controls.postponeMinutes2()));
            // The break must both offer this postpone button and still allow a postpone. The two
            // items can differ, since each checks its own button.
            return base && (first ? controls.showPostpone1() : controls.showPostpone2()) && b->canPostpone();
        });
        updateShortcutForMenuItem(item);
    } else if (selector == QStringLiteral("skipBreak:")) {
        enabled = activateDeferMenuItem(item, QStringLiteral("Skip Next Break"), [&](QAction* i, const auto& b) {
            i->setText(QStringLiteral("Skip %1").arg(withBreakWord(nameOf(b), QStringLiteral("Break"))));
            return base && b->document()->controls()->showSkip() && b->canSkip();
        });
        updateShortcutForMenuItem(item);
    } else if (selector == QStringLiteral("resumeBreaks:")) {
        bool anyPaused = false;
        // One paused break is enough to enable Resume, which acts on all of them.
        for (const auto& b : breaks()) anyPaused = anyPaused || b->document()->state()->isPaused();
        enabled = base && anyPaused;
    } else if (selector == QStringLiteral("resetBreaks:")) {
        updateShortcutForMenuItem(item);
    } else if (selector == QStringLiteral("reloadThemes:")) {
        item->setText(QStringLiteral("Reload Themes"));
        enabled = true;
    } else if (selector == QStringLiteral("stopAllSound:")) {
        enabled = base && services_.scheduler->isSoundPlaying();
        updateShortcutForMenuItem(item);
    }
    item->setEnabled(enabled);
    return enabled;
}

void AppDelegate::validateMenu(QMenu* menu) {
    if (!menu) return;
    // Separators and items without a selector, such as "No Breaks", are passed over and keep the
    // state they were given.
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && !selectorOf(item).isEmpty()) validateMenuItem(item);
}

// ---- Actions ----

void AppDelegate::dismissStatusItemWindow() {
    if (services_.neighbours.dismissStatusItemWindow) services_.neighbours.dismissStatusItemWindow();
}

// The sender supplies the break identifier or the pause length; commands that need neither work
// from the selector alone. A command the settings window accepts goes no further.
void AppDelegate::performMenuAction(const QString& selector, QAction* sender) {
    if (logChanges()) log::line(selector);
    if (services_.settingsWindow && services_.settingsWindow->performCommand(selector, sender)) return;
    if (selector == QStringLiteral("undo:") || selector == QStringLiteral("redo:")) {
        // Reached only when the window did not take the command; without a stack it does nothing.
        if (QUndoStack* stack = services_.undoStack) selector == QStringLiteral("undo:") ? stack->undo() : stack->redo();
        return;
    }
    // A text command that no window took has nothing to act on, so it ends here.
    if (fieldCommandForSelector(selector)) return;
    SchedulerControl& scheduler = *services_.scheduler;
    if (selector == QStringLiteral("showAbout:")) {
        activate();
        QMessageBox::about(nullptr, QStringLiteral("About Lumivex"),
                           QStringLiteral("Lumivex %1 (%2)\nA break reminder for the Linux desktop.")
                               .arg(bundleInfo().shortVersionString(), bundleInfo().bundleVersion()));
    } else if (selector == QStringLiteral("showSettings:")) {
        showSettings();
    } else if (selector == QStringLiteral("checkForUpdates:")) {
        checkForUpdates();
    } else if (selector == QStringLiteral("showSetupAssistant:")) {
        showSetupAssistant();
    } else if (selector == QStringLiteral("terminate:")) {
        terminate();
    } else if (selector == QStringLiteral("beginBreak:")) {
        const QString identifier = sender ? sender->property(representedProperty).toString() : QString();
        if (const auto target = scheduler.breakWithIdentifier(identifier)) scheduler.startBreak(target, true);
    } else if (selector == QStringLiteral("beginNextBreak:")) {
        if (const auto target = scheduler.nextBreak()) scheduler.startBreak(target, true);
    } else if (selector == QStringLiteral("postpone1:") || selector == QStringLiteral("postpone2:")) {
        // The scheduler takes 1 or 2 for the two postpone lengths and 0 for a skip, as the URL
        // commands do.
        scheduler.stopBreakWithDefer(selector == QStringLiteral("postpone1:") ? 1 : 2);
        dismissStatusItemWindow();
    } else if (selector == QStringLiteral("skipBreak:")) {
        scheduler.stopBreakWithDefer(0);
        dismissStatusItemWindow();
    } else if (selector == QStringLiteral("pauseBreaks:")) {
        const qint64 tag = sender ? sender->data().toLongLong() : 0;
        // The translation is needed because the scheduler reads a pause of 0 seconds as resume,
        // which is how "resumeBreaks:" below uses it. A tag of 900 passes through unchanged as 15
        // minutes.
        const qint64 seconds = tag == 0 ? SchedulerControl::pauseUntilResumed : tag;
        scheduler.pauseAllBreaksForSeconds(seconds);
        if (logChanges()) {
            // "Until resumed" has no end to compute (now plus the largest number would overflow).
            if (seconds == SchedulerControl::pauseUntilResumed) {
                log::line(QStringLiteral("Paused until resumed"));
            } else {
                // For 900 seconds the log gives 900 / 60 = 15 minutes and the local time a quarter
                // of an hour from now.
                const QDateTime end = environment().clock->now().addingTimeInterval(double(seconds)).toQDateTime();
                log::line(QStringLiteral("Paused for %1 minutes; will auto-resume at %2")
                              .arg(QString::number(double(seconds) / 60.0, 'f', 0),
                                   QLocale().toString(end.toLocalTime(), QLocale::ShortFormat)));
            }
        }
    } else if (selector == QStringLiteral("resumeBreaks:")) {
        scheduler.pauseAllBreaksForSeconds(0);
        if (logChanges()) log::line(QStringLiteral("Resumed breaks"));
    } else if (selector == QStringLiteral("resetBreaks:")) {
        scheduler.resetAllDueDates();
        if (logChanges()) log::line(QStringLiteral("Reset breaks"));
        dismissStatusItemWindow();
    } else if (selector == QStringLiteral("stopAllSound:")) {
        scheduler.stopAllSound();
        dismissStatusItemWindow();
    } else if (selector == QStringLiteral("reloadThemes:")) {
        if (services_.neighbours.reloadThemes) services_.neighbours.reloadThemes(true);
    } else if (selector == QStringLiteral("revealDataFolder:")) {
        if (const auto folder = groupContainerURL(); folder && environment().openURL) environment().openURL(*folder);
    } else {
        // Whatever is left is matched against the help actions. A View or Edit command that the
        // window did not take matches none of them and does nothing.
        for (int i = 0; i <= int(HelpAction::helpSubreddit); ++i)
            if (selectorName(HelpAction(i)) == selector) performHelpAction(HelpAction(i));
    }
}

void AppDelegate::endUndoReach() {
    // The cast gives null when there is no settings window or it lacks these services, and then
    // nothing happens.
    if (auto* window = dynamic_cast<SettingsWindowServices*>(services_.settingsWindow))
        if (const auto undo = window->undoManager()) undo->endReach();
}

// Ignores which help action ran; each one just closes the status item window.
void AppDelegate::didHelpAction(HelpAction, const QString&) { dismissStatusItemWindow(); }

// ---- Taskbar policy and focus ----

void AppDelegate::showHideDock() {
    const auto bridge = settings();
    // The taskbar entry is dropped only when the tray works, the settings are loaded and the
    // option is off. In the other cases the program stays regular, so it keeps an entry even with
    // no tray icon.
    const ActivationPolicy policy = trayUnavailable_ || !bridge || bridge->document()->options()->showDockIcon()
                                        ? ActivationPolicy::regular
                                        : ActivationPolicy::accessory;
    if (activationPolicy_ == policy) return;
    activationPolicy_ = policy;
    if (QAction* quit = itemWithAction(applicationMenu(), QStringLiteral("terminate:")))
        quit->setShortcut(policy == ActivationPolicy::regular ? QKeySequence(Qt::CTRL | Qt::Key_Q) : QKeySequence());
    if (services_.settingsWindow) services_.settingsWindow->setTaskbarEntry(policy == ActivationPolicy::regular);
}

void AppDelegate::restorePreviousFrontApp() {
    // Closing our window hands the focus back to the window the desktop had in front before us.
    if (services_.settingsWindow) services_.settingsWindow->closeWindow();
    // Applies the policy again in case the option or the tray changed while the window was open.
    // handleURL ends here too, after commands that should not keep the focus.
    showHideDock();
}

}  // namespace lumivex
