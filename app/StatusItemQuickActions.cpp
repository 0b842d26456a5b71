// The quick-commands menu of the tray item and the commands of its items.
#include "app/StatusItem.h"

#include "model/break/BreakWord.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "model/settings/SettingsAdvanced.h"
#include "core/widgets/MenuHelpers.h"
#include "platform/Log.h"

#include <QApplication>
#include <QMenu>

namespace lumivex {

namespace {

using BreakRef = SchedulerControl::BreakRef;

// Adds one item and returns it so that callers can chain setEnabled or setMenu. The action is the
// name of one of the invokable commands of StatusItem; an empty one leaves the item without a
// target, as for items that only open a submenu. The represented object carries the break's
// identifier and the tag a number of seconds, which the commands read back from their sender.
QAction* addItem(QMenu* menu, const QString& title, QObject* target, const QByteArray& action,
                 const QString& symbolName, const QVariant& representedObject, qint64 tag) {
    QAction* item = zarvo_addItemWithTitle(menu, title, action.isEmpty() ? nullptr : target, action, QString(), {},
                                           symbolName.isEmpty() ? QIcon() : StatusItem::iconNamed(symbolName),
                                           representedObject, tag);
    if (!symbolName.isEmpty()) {
        item->setProperty("symbolName", symbolName);
        item->setIconText(title);
    }
    return item;
}

}  // namespace

// Apart from the 30 seconds, the values are whole minutes, since titleForSeconds cuts off any
// remainder: 90 would read "1 Minute".
const QList<qint64>& StatusItem::makeDueSeconds() {
    static const QList<qint64> list = {30, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 900, 1200, 1800, 2700, 3600};
    return list;
}

// From 3600 on the values must be whole hours, or the title would be wrong: 5400 would read "1
// Hour". A 0 must not be added here, because that tag is taken by the item "Indefinitely".
const QList<qint64>& StatusItem::pauseSeconds() {
    static const QList<qint64> list = {60,   120,   300,   600,   900,   1800,  3600,
                                       7200, 10800, 14400, 18000, 28800, 43200, 86400};
    return list;
}

const QList<qint64>& StatusItem::pauseAllSeconds() {
    static const QList<qint64> list = {300, 600, 900, 1800, 3600, 7200, 14400, 28800, 43200, 86400};
    return list;
}

// Uses the largest unit that fits, up to hours, and leaves out the plural "s" while the count is
// 1: 60 gives "1 Minute", 2700 "45 Minutes", 3600 "1 Hour" and 86400 "24 Hours".
QString StatusItem::titleForSeconds(qint64 seconds) {
    if (seconds < 60) return QStringLiteral("%1 Seconds").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 Minute%2").arg(seconds / 60).arg(seconds - 60 < 60 ? QString() : QStringLiteral("s"));
    return QStringLiteral("%1 Hour%2").arg(seconds / 3600).arg(seconds - 3600 < 3600 ? QString() : QStringLiteral("s"));
}

// One item per duration, all with the same command and represented object; only the tag tells them
// apart. The menu is a child of parent, which deletes it, because setting it on an action with
// setMenu does not transfer ownership.
QMenu* StatusItem::durationMenu(const QList<qint64>& seconds, const QByteArray& action, const QVariant& represented,
                                QMenu* parent) {
    auto* menu = new QMenu(parent);
    for (qint64 each : seconds) addItem(menu, titleForSeconds(each), this, action, {}, represented, each);
    return menu;
}

// The items hold the break's identifier rather than the break itself, so the break is looked up
// again when an item is clicked.
QMenu* StatusItem::makeDueMenuForBreak(const BreakRef& breakItem, QMenu* parent) {
    return durationMenu(makeDueSeconds(), "quickMakeDueIn", breakItem->document()->info()->identifier(), parent);
}

QMenu* StatusItem::pauseMenuForBreak(const BreakRef& breakItem, QMenu* parent) {
    const QString identifier = breakItem->document()->info()->identifier();
    QMenu* menu = durationMenu(pauseSeconds(), "quickPauseBreak", identifier, parent);
    menu->addSeparator();
    // The tag 0 is a marker, not a length: quickPauseBreak turns it into pauseUntilResumed.
    addItem(menu, QStringLiteral("Indefinitely"), this, "quickPauseBreak", {}, identifier, 0);
    return menu;
}

// The items carry no identifier, since quickPauseAllBreaks reads only the tag.
QMenu* StatusItem::pauseAllMenu(QMenu* parent) {
    QMenu* menu = durationMenu(pauseAllSeconds(), "quickPauseAllBreaks", {}, parent);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Indefinitely"), this, "quickPauseAllBreaks", {}, {}, 0);
    return menu;
}

// Reads the scheduler once and fixes titles and enabled states at that moment; an open menu does
// not follow later changes, so it has to be built again before each showing. The next break comes
// from the scheduler itself, not from the choice StatusItemDisplay makes for the icon.
void StatusItem::quickActionsMenu(QMenu* menu) {
    menu->clear();
    const auto settings = scheduler_->settings();
    // Without settings or their advanced part, every hide flag is false and the full menu is
    // built.
    const auto advanced = settings ? settings->advanced() : nullptr;
    const bool hideMakeDue = advanced && advanced->hideMakeDue();
    const bool hidePause = advanced && advanced->hidePause();
    const bool hideReset = advanced && advanced->hideReset();
    const bool hideDisable = advanced && advanced->hideDisable();
    const bool hideQuit = advanced && advanced->hideQuit();
    const BreakRef next = scheduler_->nextBreak();
    // While a break is running, the commands for the next break stay visible but are disabled.
    const bool idle = !scheduler_->currentBreak();

    addItem(menu, QStringLiteral("Show Lumivex"), this, "openSettings", {}, {}, 0);
    menu->addSeparator();
    if (next) {
        const Break& model = *next->document();
        const QString name = model.info()->name();
        const QString breakPhrase = withBreakWord(name, QStringLiteral("Break"));
        const QString identifier = model.info()->identifier();
        const auto& controls = *model.controls();
        addItem(menu, QStringLiteral("Start Next Break (%1)").arg(name), this, "quickStartBreak",
                QStringLiteral("play.fill"), identifier, 0)
            ->setEnabled(idle);
        if (!hideMakeDue) {
            QAction* item = addItem(menu, QStringLiteral("Make Due In"), this, {}, QStringLiteral("clock.fill"), identifier, 0);
            item->setMenu(makeDueMenuForBreak(next, menu));
            item->setEnabled(idle);
        }
        // Both postpone items and the skip item are always listed; the break's controls and its
        // present state only decide whether they can be clicked.
        addItem(menu, QStringLiteral("Postpone %1 Minutes").arg(controls.postponeMinutes1()), this, "quickPostpone1",
                QStringLiteral("forward.fill"), identifier, 0)
            ->setEnabled(idle && controls.showPostpone1() && next->canPostpone());
        addItem(menu, QStringLiteral("Postpone %1 Minutes").arg(controls.postponeMinutes2()), this, "quickPostpone2",
                QStringLiteral("forward.fill"), identifier, 0)
            ->setEnabled(idle && controls.showPostpone2() && next->canPostpone());
        addItem(menu, QStringLiteral("Skip %1").arg(breakPhrase), this, "quickSkipBreak", QStringLiteral("forward.end.fill"),
                identifier, 0)
            ->setEnabled(idle && controls.showSkip() && next->canSkip());
        // The separator is added only if at least one of the three items after it will follow, so
        // two separators never meet here.
        if (!(hidePause && hideReset && hideDisable)) menu->addSeparator();
        if (!hidePause) {
            QAction* item = addItem(menu, QStringLiteral("Pause %1").arg(breakPhrase), this, {}, QStringLiteral("pause.fill"),
                                    identifier, 0);
            item->setMenu(pauseMenuForBreak(next, menu));
            item->setEnabled(idle);
        }
        if (!hideReset)
            addItem(menu, QStringLiteral("Reset %1").arg(breakPhrase), this, "quickResetBreak",
                    QStringLiteral("arrow.counterclockwise"), identifier, 0)
                ->setEnabled(idle);
        if (!hideDisable)
            addItem(menu, QStringLiteral("Disable %1").arg(breakPhrase), this, "quickDisableBreak", QStringLiteral("power"),
                    identifier, 0)
                ->setEnabled(idle);
        menu->addSeparator();
    } else {
        addItem(menu, QStringLiteral("No Active Breaks"), this, {}, {}, {}, 0)->setEnabled(false);
        menu->addSeparator();
    }
    const auto breaks = scheduler_->breaks();
    // Depends on the whole list, not on next, so the item is still there when every break is
    // paused and "No Active Breaks" is shown above. Unlike the commands for one break, it stays
    // enabled while a break is running.
    if (!hidePause && !breaks.empty()) {
        addItem(menu, QStringLiteral("Pause All Breaks"), this, {}, QStringLiteral("pause.fill"), {}, 0)
            ->setMenu(pauseAllMenu(menu));
        const bool anyPaused = std::any_of(breaks.begin(), breaks.end(),
                                           [](const BreakRef& item) { return item->document()->state()->isPaused(); });
        if (anyPaused)
            addItem(menu, QStringLiteral("Resume All Breaks"), this, "quickResumeAllBreaks", QStringLiteral("play.fill"),
                    {}, 0);
    }
    if (!hideReset)
        addItem(menu, QStringLiteral("Reset All Breaks"), this, "resetBreaks", QStringLiteral("arrow.counterclockwise"),
                {}, 0);
    addItem(menu, QStringLiteral("Stop Sound"), this, "quickStopSound", QStringLiteral("speaker.slash.fill"), {}, 0)
        ->setEnabled(scheduler_->isSoundPlaying());
    if (!hideQuit) {
        menu->addSeparator();
        QAction* quit = addItem(menu, QStringLiteral("Quit Lumivex"), this, "terminate", {}, {}, 0);
        quit->setShortcut(keySequenceForKeyEquivalent(QStringLiteral("q"), {}));
    }
}

// Finds the break through the identifier that the menu item carries. The result may be null, for
// one when there is no item, and the commands that use it then do nothing.
BreakRef StatusItem::breakForMenuItem(const QAction* item) const {
    if (!item) return nullptr;
    return scheduler_->breakWithIdentifier(item->data().toString());
}

// ---- Commands ----

void StatusItem::openSettings(QAction*) {
    logAction("openSettings");
    // The program is activated before the window is shown. Either service may be empty, and its
    // step is then left out.
    if (services_.activate) services_.activate();
    if (services_.showSettings) services_.showSettings();
}

void StatusItem::resetBreaks(QAction*) {
    logAction("resetBreaks");
    scheduler_->resetAllDueDates();
}

void StatusItem::quickStartBreak(QAction* sender) {
    logAction("quickStartBreak");
    if (const auto item = breakForMenuItem(sender)) scheduler_->startBreak(item, true);
}

// The time counts from the click, not from when the menu was built: a tag of 600 clicked at
// 10:00:00 makes the break due at 10:10:00.
void StatusItem::quickMakeDueIn(QAction* sender) {
    logAction("quickMakeDueIn");
    if (const auto item = breakForMenuItem(sender))
        scheduler_->setDueDate(services_.clock->now().addingTimeInterval(double(controlTag(sender))), item);
}

// The 1 is the number of the postpone item, not the minutes in its title; quickPostpone2 passes 2,
// and 0 is what quickSkipBreak passes.
void StatusItem::quickPostpone1(QAction* sender) {
    logAction("quickPostpone1");
    if (const auto item = breakForMenuItem(sender)) scheduler_->deferBreak(item, 1);
}

void StatusItem::quickPostpone2(QAction* sender) {
    logAction("quickPostpone2");
    if (const auto item = breakForMenuItem(sender)) scheduler_->deferBreak(item, 2);
}

void StatusItem::quickSkipBreak(QAction* sender) {
    logAction("quickSkipBreak");
    if (const auto item = breakForMenuItem(sender)) scheduler_->deferBreak(item, 0);
}

void StatusItem::quickPauseBreak(QAction* sender) {
    logAction("quickPauseBreak");
    const qint64 tag = controlTag(sender);
    // The tag 0 of "Indefinitely" must be replaced before the call; other tags are passed on as
    // seconds.
    if (const auto item = breakForMenuItem(sender))
        scheduler_->pauseBreak(item, tag == 0 ? SchedulerControl::pauseUntilResumed : tag);
}

void StatusItem::quickResetBreak(QAction* sender) {
    logAction("quickResetBreak");
    if (const auto item = breakForMenuItem(sender)) scheduler_->resetBreak(item, QStringLiteral("reset"));
}

// Changes the break's state directly and saves last, so that the save comes after both the flag
// and the status text are set. A disabled break no longer counts as active in StatusItemDisplay
// and drops out of the icon and tool tip.
void StatusItem::quickDisableBreak(QAction* sender) {
    logAction("quickDisableBreak");
    const auto item = breakForMenuItem(sender);
    if (!item) return;
    item->document()->state()->setIsEnabled(false);
    item->document()->state()->setStatusString(QStringLiteral("disabled"));
    scheduler_->saveBreak(item);
}

void StatusItem::quickPauseAllBreaks(QAction* sender) {
    logAction("quickPauseAllBreaks");
    const qint64 tag = controlTag(sender);
    // The replacement matters here because 0 seconds is what quickResumeAllBreaks passes to this
    // same method: handed on as it is, "Indefinitely" would resume the breaks instead of pausing
    // them.
    scheduler_->pauseAllBreaksForSeconds(tag == 0 ? SchedulerControl::pauseUntilResumed : tag);
}

void StatusItem::quickResumeAllBreaks(QAction*) {
    logAction("quickResumeAllBreaks");
    scheduler_->pauseAllBreaksForSeconds(0);
}

void StatusItem::quickStopSound(QAction*) {
    logAction("quickStopSound");
    scheduler_->stopAllSound();
}

// The owner's quit service takes precedence; the application is ended directly only when none was
// given.
void StatusItem::terminate(QAction*) {
    if (services_.quit) services_.quit();
    else QApplication::quit();
}

}  // namespace lumivex
