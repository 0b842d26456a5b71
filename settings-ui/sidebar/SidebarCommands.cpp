// The sidebar's menus (the application's Breaks items, pause, actions, help and a break's defer
// menu), their validation and the commands behind them.
#include "settings-ui/sidebar/SidebarListController.h"

#include "core/DateHelpers.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakControls.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakState.h"
#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsOptions.h"
#include "scheduler/Scheduler.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/sidebar/SidebarContentController.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

#include <limits>

namespace lumivex {

namespace {

const char* const commandProperty = "sidebarCommand";
constexpr qint64 untilResumed = std::numeric_limits<qint64>::max();

qint64 tagOf(QObject* sender) {
    if (auto* action = qobject_cast<QAction*>(sender)) return action->data().toLongLong();
    if (auto* widget = qobject_cast<QWidget*>(sender)) return widget->property("tag").toLongLong();
    return 0;
}

QString durationTitle(qint64 seconds) {
    return zarvo_relativeStringForTimeInterval(double(seconds), 3, 2, false, std::nullopt).value_or(QString::number(seconds));
}

const QList<qint64> pauseDurations = {900, 1800, 3600, 7200, 14400, 28800};
const QList<qint64> makeDueDurations = {60, 300, 600, 900, 1800, 3600};

}  // namespace

QAction* SidebarListController::menuItemWithCommand(QMenu* menu, const QString& command) {
    if (!menu) return nullptr;
    for (QAction* item : menu->actions())
        if (item->property(commandProperty).toString() == command) return item;
    return nullptr;
}

QAction* SidebarListController::addCommand(QMenu* menu, const QString& title, const QString& command, QVariant tag) {
    QAction* item = menu->addAction(title);
    item->setProperty(commandProperty, command);
    if (tag.isValid()) item->setData(tag);
    QPointer<SidebarListController> self = this;
    // The application is asked when the item is chosen: the menus are made with the window, which
    // may be before the application is there to answer.
    connect(item, &QAction::triggered, this, [self, item, command] {
        if (!self) return;
        static const QHash<QString, void (SidebarListController::*)(QObject*)> commands = {
            {QStringLiteral("addBreak:"), &SidebarListController::addBreak},
            {QStringLiteral("sidebarPauseBreaks:"), &SidebarListController::sidebarPauseBreaks},
            {QStringLiteral("deferEdit:"), &SidebarListController::deferEdit},
            {QStringLiteral("deferMakeDueIn:"), &SidebarListController::deferMakeDueIn},
            {QStringLiteral("deferPostpone1:"), &SidebarListController::deferPostpone1},
            {QStringLiteral("deferPostpone2:"), &SidebarListController::deferPostpone2},
            {QStringLiteral("deferSkipBreak:"), &SidebarListController::deferSkipBreak},
            {QStringLiteral("deferPauseBreak:"), &SidebarListController::deferPauseBreak},
            {QStringLiteral("deferResumeBreak:"), &SidebarListController::deferResumeBreak},
            {QStringLiteral("deferResetBreak:"), &SidebarListController::deferResetBreak},
            {QStringLiteral("deferToggleEnabledBreak:"), &SidebarListController::deferToggleEnabledBreak},
            {QStringLiteral("deferDeleteBreak:"), &SidebarListController::deferDeleteBreak},
            {QStringLiteral("deferDuplicateBreak:"), &SidebarListController::deferDuplicateBreak},
            {QStringLiteral("viewBreak:"), &SidebarListController::viewBreak},
        };
        if (const auto it = commands.find(command); it != commands.end()) return (self->*it.value())(item);
        // The rest are the application's own commands.
        if (SettingsHost* host = self->services_.context->host) host->performApplicationCommand(command);
    });
    return item;
}

void SidebarListController::buildMenus() {
    actionMenu_ = new QMenu(view());
    addCommand(actionMenu_, QStringLiteral("New Break"), QStringLiteral("addBreak:"));
    addCommand(actionMenu_, QStringLiteral("Reset All Breaks"), QStringLiteral("resetBreaks:"));
    addCommand(actionMenu_, QStringLiteral("Check for Updates…"), QStringLiteral("checkForUpdates:"));
    addCommand(actionMenu_, QStringLiteral("Setup Assistant…"), QStringLiteral("showSetupAssistant:"));
    actionMenu_->addSeparator();
    addCommand(actionMenu_, QStringLiteral("Quit Lumivex"), QStringLiteral("terminate:"));

    pauseMenu_ = new QMenu(view());
    for (qint64 seconds : pauseDurations)
        addCommand(pauseMenu_, QStringLiteral("Pause for %1").arg(durationTitle(seconds)),
                   QStringLiteral("sidebarPauseBreaks:"), seconds);
    addCommand(pauseMenu_, QStringLiteral("Pause Until Resumed"), QStringLiteral("sidebarPauseBreaks:"), 0);

    helpMenu_ = new QMenu(view());
    addCommand(helpMenu_, QStringLiteral("Lumivex Help"), QStringLiteral("helpBook:"));
    addCommand(helpMenu_, QStringLiteral("Release Notes"), QStringLiteral("helpReleaseNotes:"));
    addCommand(helpMenu_, QStringLiteral("Support"), QStringLiteral("helpSupport:"));
    addCommand(helpMenu_, QStringLiteral("Send Feedback…"), QStringLiteral("helpEmail:"));
    addCommand(helpMenu_, QStringLiteral("Lumivex Website"), QStringLiteral("helpAppSite:"));

    deferMenu_ = new QMenu(view());
    addCommand(deferMenu_, QStringLiteral("Edit Break…"), QStringLiteral("deferEdit:"));
    deferMenu_->addSeparator();
    QMenu* makeDue = deferMenu_->addMenu(QStringLiteral("Make Due In"));
    for (qint64 seconds : makeDueDurations) addCommand(makeDue, durationTitle(seconds), QStringLiteral("deferMakeDueIn:"), seconds);
    addCommand(deferMenu_, QStringLiteral("Postpone"), QStringLiteral("deferPostpone1:"));
    addCommand(deferMenu_, QStringLiteral("Postpone"), QStringLiteral("deferPostpone2:"));
    addCommand(deferMenu_, QStringLiteral("Skip Break"), QStringLiteral("deferSkipBreak:"));
    deferMenu_->addSeparator();
    QMenu* pause = new QMenu(QStringLiteral("Pause"), deferMenu_);
    for (qint64 seconds : pauseDurations) addCommand(pause, durationTitle(seconds), QStringLiteral("deferPauseBreak:"), seconds);
    addCommand(pause, QStringLiteral("Until Resumed"), QStringLiteral("deferPauseBreak:"), 0);
    QAction* pauseItem = deferMenu_->addMenu(pause);
    pauseItem->setProperty(commandProperty, QStringLiteral("deferPauseBreak:"));
    addCommand(deferMenu_, QStringLiteral("Resume Break"), QStringLiteral("deferResumeBreak:"));
    addCommand(deferMenu_, QStringLiteral("Reset Break"), QStringLiteral("deferResetBreak:"));
    addCommand(deferMenu_, QStringLiteral("Disable Break"), QStringLiteral("deferToggleEnabledBreak:"));
    addCommand(deferMenu_, QStringLiteral("Duplicate Break"), QStringLiteral("deferDuplicateBreak:"));
    deferMenu_->addSeparator();
    addCommand(deferMenu_, QStringLiteral("Delete Break"), QStringLiteral("deferDeleteBreak:"));
}

void SidebarListController::popUpMenu(QMenu* menu, QWidget* button, double offset) {
    if (!menu || !button || !button->window()) return;
    const QPoint bottomLeft = button->mapToGlobal(QPoint(0, button->height()));
    lastMenuPoint_ = bottomLeft + QPoint(0, int(offset));
    if (menusPopUp_) menu->popup(lastMenuPoint_);
}

std::shared_ptr<SidebarItem> SidebarListController::commandItem(QObject* sender) const {
    if (auto* widget = qobject_cast<QWidget*>(sender)) return itemWithIdentifier(widget->property("identifier").toString());
    return nullptr;
}

void SidebarListController::statusHandOff() {
    if (!inStatusView()) return;
    refreshRows();
    if (SettingsHost* host = services_.context->host) host->dismissStatusItemWindow();
}

template <typename Work>
void SidebarListController::withBoundary(const std::shared_ptr<BreakBridge>& item, Work work) {
    services_.scheduler->withBoundary(item, work);
}

// ---- The Breaks items of the application's View menu ----

void SidebarListController::updateBreaksMenu() {
    SettingsHost* host = services_.context->host;
    QAction* anchor = host ? host->breaksMenuItem() : nullptr;
    // Only the settings presentation puts its items in the application's menu.
    QMenu* menu = anchor && !inStatusView() ? qobject_cast<QMenu*>(anchor->parent()) : nullptr;
    if (menu && menu->actions().contains(anchor)) {
        for (const auto& item : breaksMenuItems_) delete item.data();
        breaksMenuItems_.clear();
        const QList<QAction*> actions = menu->actions();
        for (auto k = actions.indexOf(anchor) + 1; k < actions.size() && !actions[k]->isSeparator(); ++k) delete actions[k];
    } else {
        menu = nullptr;
    }
    breaksItem_->contents = std::vector<std::shared_ptr<SidebarItem>>();
    const auto breaks = services_.scheduler->breaks();
    QAction* before = nullptr;
    if (menu) {
        const auto actions = menu->actions();
        const auto k = actions.indexOf(anchor) + 1;
        before = k < actions.size() ? actions[k] : nullptr;
    }
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const auto& b = breaks[i];
        if (menu) {
            auto* item = new QAction(b->info()->name(), menu);
            item->setProperty(commandProperty, QStringLiteral("viewBreak:"));
            item->setData(qint64(i));
            // Only single digits can be typed: the breaks after the ninth get no key.
            if (i < 9) item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + int(i))));
            const QImage label = services_.scheduler->labelImageForBreak(b).value<QImage>();
            if (!label.isNull()) item->setIcon(QIcon(QPixmap::fromImage(label)));
            QPointer<SidebarListController> self = this;
            connect(item, &QAction::triggered, this, [self, item] {
                if (self) self->viewBreak(item);
            });
            menu->insertAction(before, item);
            breaksMenuItems_.append(item);
        }
        auto child = SidebarItem::makeDetail<BreakDetailController>();
        child->identifier = b->info()->identifier();
        child->iconName = QStringLiteral("StatusLabelTemplate");
        child->displayName.reset();
        child->breakItem = b;
        breaksItem_->contents->push_back(child);
    }
}

// ---- Validation ----

bool SidebarListController::validateMenuItem(QAction* item, const QString& action) {
    if (action == QStringLiteral("reloadThemes:")) {
        ZarvoContainerViewController* container = detailController();
        ViewController* current = container ? container->currentViewController() : nullptr;
        if (current && current->objectName() == QStringLiteral("rulesDetail")) {
            item->setText(QStringLiteral("Reload Rules"));
            return true;
        }
        if (auto* pane = qobject_cast<BreakDetailController*>(current)) return pane->validateUserInterfaceItem(item);
        SettingsHost* host = services_.context->host;
        return host ? host->validateMenuItem(item) : true;
    }
    if (action == QStringLiteral("addBreak:")) return true;
    static const QStringList breakCommands = {QStringLiteral("duplicateBreak:"),     QStringLiteral("viewBreakName:"),
                                              QStringLiteral("viewBreakSchedule:"),  QStringLiteral("viewBreakAppearance:"),
                                              QStringLiteral("viewBreakThemes:"),    QStringLiteral("viewBreakActions:")};
    const bool breakSelected = selectedItem_ && selectedItem_->isBreak();
    if (breakCommands.contains(action)) return breakSelected;
    if (action == QStringLiteral("delete:")) {
        const auto settings = services_.scheduler->settings();
        return !breakSelected || !(settings && settings->advanced()->hideDelete());
    }
    return true;
}

// ---- Showing items and pages ----

void SidebarListController::viewActivity(QObject*) {
    selectItem(activityItem_, false);
    showSelectedItem();
}

void SidebarListController::viewBreak(QObject* sender) {
    const qint64 n = tagOf(sender);
    if (!breaksItem_->contents || n < 0 || n >= qint64(breaksItem_->contents->size())) return;
    selectItem((*breaksItem_->contents)[std::size_t(n)], true);
    showSelectedItem();
}

void SidebarListController::viewOption(QObject* sender) {
    const qint64 n = tagOf(sender);
    if (!optionsItem_->contents || n < 0 || n >= qint64(optionsItem_->contents->size())) return;
    selectItem((*optionsItem_->contents)[std::size_t(n)], true);
    showSelectedItem();
}

namespace {
BreakDetailController* currentBreakPane(ZarvoContainerViewController* container) {
    return container ? qobject_cast<BreakDetailController*>(container->currentViewController()) : nullptr;
}
}  // namespace

void SidebarListController::viewBreakName(QObject*) {
    if (auto* pane = currentBreakPane(detailController())) pane->gotoNamePage();
}
void SidebarListController::viewBreakSchedule(QObject*) {
    if (auto* pane = currentBreakPane(detailController())) pane->gotoSchedulePage();
}
void SidebarListController::viewBreakAppearance(QObject*) {
    if (auto* pane = currentBreakPane(detailController())) pane->gotoAppearancePage();
}
void SidebarListController::viewBreakThemes(QObject*) {
    if (auto* pane = currentBreakPane(detailController())) pane->gotoThemesPage();
}
void SidebarListController::viewBreakActions(QObject*) {
    if (auto* pane = currentBreakPane(detailController())) pane->gotoActionsPage();
}

void SidebarListController::reloadThemes(QObject*) {
    if (auto* pane = currentBreakPane(detailController())) return pane->reloadThemes();
    if (SettingsHost* host = services_.context->host) host->reloadThemes();
}

// ---- Adding and duplicating ----

void SidebarListController::addBreak(QObject*) {
    const auto item = BreakBridge::makeBreak();
    // While every break is paused (the sidebar's or the tray's Pause), a new one joins the pause
    // until its soonest end, rather than falling due in the middle of it.
    const Date now = services_.context->clock->now();
    bool everyBreakPaused = false;
    Date pausedUntil = Date::distantFuture();
    for (const auto& other : services_.scheduler->breaks()) {
        const Date until = other->document()->state()->dates()->pausedUntil;
        everyBreakPaused = until > now;
        if (!everyBreakPaused) break;
        if (until < pausedUntil) pausedUntil = until;
    }
    if (everyBreakPaused) item->document()->state()->dates()->pausedUntil = pausedUntil;
    services_.scheduler->addBreak(item);
    reload();
    BreakDetailController::resetPageToName(*services_.context->defaults);
    selectItem(itemWithIdentifier(item->info()->identifier()), true);
}

void SidebarListController::duplicateBreak(QObject*) {
    if (!selectedItem_ || !selectedItem_->isBreak()) return;
    const auto copy = services_.scheduler->duplicateBreak(selectedItem_->breakItem);
    if (!copy) return;
    reload();
    BreakDetailController::resetPageToName(*services_.context->defaults);
    selectItem(itemWithIdentifier(copy->info()->identifier()), true);
}

void SidebarListController::addOrDuplicateBreak(QObject* sender) {
    if (selectedItem_ && selectedItem_->isBreak()) duplicateBreak(sender);
    else addBreak(sender);
}

// ---- Pausing ----

void SidebarListController::pauseResumeBreaks(QObject*) {
    const auto breaks = services_.scheduler->breaks();
    if (!breaks.empty() && breaks.front()->state()->isPaused()) {
        auto scheduler = services_.scheduler;
        services_.context->queue->async([scheduler] { scheduler->pauseAllBreaksForSeconds(0); });
        statusHandOff();
        return;
    }
    popUpMenu(pauseMenu_, pauseResumeButton_, 3.0);
}

void SidebarListController::sidebarPauseBreaks(QObject* sender) {
    const qint64 tag = tagOf(sender);
    const qint64 seconds = tag == 0 ? untilResumed : tag;
    auto scheduler = services_.scheduler;
    services_.context->queue->async([scheduler, seconds] { scheduler->pauseAllBreaksForSeconds(seconds); });
    statusHandOff();
}

void SidebarListController::actionOptions(QObject*) {
    const auto settings = services_.scheduler->settings();
    const bool hideQuit = settings && settings->advanced()->hideQuit();
    QAction* quit = menuItemWithCommand(actionMenu_, QStringLiteral("terminate:"));
    if (quit) quit->setVisible(!hideQuit);
    if (QAction* reset = menuItemWithCommand(actionMenu_, QStringLiteral("resetBreaks:")))
        reset->setVisible(!(settings && settings->advanced()->hideReset()));
    if (quit) {
        quit->setShortcut(settings && settings->options()->showDockIcon() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : QKeySequence());
        const auto actions = actionMenu_->actions();
        const auto index = actions.indexOf(quit);
        if (index >= 1) actions[index - 1]->setVisible(!hideQuit);
    }
    popUpMenu(actionMenu_, actionButton_, 3.0);
}

void SidebarListController::helpOptions(QObject*) { popUpMenu(helpMenu_, helpButton_, 3.0); }

// ---- A break's commands ----

void SidebarListController::startItem(const std::shared_ptr<SidebarItem>& item) {
    if (!item || !item->breakItem) return;
    services_.scheduler->startBreak(item->breakItem, true);
    statusHandOff();
}

void SidebarListController::startBreak(QObject* sender) { startItem(commandItem(sender)); }

void SidebarListController::deferBreak(QObject* sender) {
    auto* button = qobject_cast<QWidget*>(sender);
    if (!button) return;
    const auto item = commandItem(button);
    if (!item || !item->breakItem) return;
    const auto b = item->breakItem;
    deferMenuBreak_ = b;
    const auto settings = services_.scheduler->settings();
    const auto& advanced = *settings->advanced();
    const auto& model = *b->document();
    const auto& controls = *model.controls();
    const bool manual = model.schedule()->kind() == Break::Schedule::Kind::manually;
    const bool paused = b->state()->isPaused();
    const bool enabled = b->state()->isEnabled();
    const auto find = [this](const char* command) { return menuItemWithCommand(deferMenu_, QLatin1String(command)); };
    QAction* makeDue = nullptr;
    for (QAction* action : deferMenu_->actions())
        if (action->text() == QStringLiteral("Make Due In")) makeDue = action;
    if (makeDue) makeDue->setVisible(!(advanced.hideMakeDue() || manual));
    // A switched-off break has no due date to move, unless it runs, started by hand.
    const bool inProgress = services_.scheduler->currentBreak() == b;
    const bool movable = enabled || inProgress;
    if (QAction* p1 = find("deferPostpone1:")) {
        p1->setText(QStringLiteral("Postpone %1 Minutes").arg(controls.postponeMinutes1()));
        p1->setVisible(!manual);
        p1->setEnabled(controls.showPostpone1() && b->canPostpone() && movable);
    }
    if (QAction* p2 = find("deferPostpone2:")) {
        p2->setText(QStringLiteral("Postpone %1 Minutes").arg(controls.postponeMinutes2()));
        p2->setVisible(!manual);
        p2->setEnabled(controls.showPostpone2() && b->canPostpone() && movable);
    }
    if (QAction* skip = find("deferSkipBreak:")) {
        skip->setText(QStringLiteral("Skip Break"));
        skip->setEnabled(controls.showSkip() && b->canSkip() && (!manual || inProgress) && movable);
    }
    if (QAction* pause = find("deferPauseBreak:")) pause->setVisible(!(paused || advanced.hidePause()));
    if (QAction* resume = find("deferResumeBreak:")) resume->setVisible(!(!paused || advanced.hidePause()));
    if (QAction* reset = find("deferResetBreak:")) {
        const auto kind = model.schedule()->kind();
        reset->setVisible(!(advanced.hideReset() ||
                            (kind != Break::Schedule::Kind::every && kind != Break::Schedule::Kind::randomly)));
    }
    if (QAction* toggle = find("deferToggleEnabledBreak:")) {
        toggle->setText(enabled ? QStringLiteral("Disable Break") : QStringLiteral("Enable Break"));
        toggle->setVisible(!(enabled && advanced.hideDisable()));
    }
    if (QAction* remove = find("deferDeleteBreak:")) {
        remove->setVisible(!advanced.hideDelete());
        const auto actions = deferMenu_->actions();
        const auto index = actions.indexOf(remove);
        if (index >= 1) actions[index - 1]->setVisible(remove->isVisible());
    }
    popUpMenu(deferMenu_, button, 0.0);
}

void SidebarListController::deferEdit(QObject*) {
    selectItem(itemWithIdentifier(deferMenuBreak_ ? std::optional<QString>(deferMenuBreak_->info()->identifier())
                                                  : std::nullopt),
               true);
    showSelectedItem();
    auto& defaults = *services_.context->defaults;
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((QApplication::keyboardModifiers() & all) == all) defaults.setBool(false, suppressEditTipKey);
    if (inStatusView() || defaults.boolForKey(suppressEditTipKey) || !isViewLoaded() || !view()->window() ||
        !menusPopUp_)
        return;
    auto* box = new QMessageBox(view()->window());
    box->setWindowModality(Qt::WindowModal);
    box->setText(QStringLiteral("Tip: you can select the break to edit it."));
    box->setInformativeText(QStringLiteral(
        "Simply click the break in the sidebar.  The Edit Break command is just to help people discover this feature."));
    auto* suppress = new QCheckBox(QStringLiteral("Do not show this message again"), box);
    box->setCheckBox(suppress);
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto defaultsPtr = services_.context->defaults;
    connect(box, &QMessageBox::finished, box, [suppress, defaultsPtr] {
        if (suppress->isChecked()) defaultsPtr->setBool(true, suppressEditTipKey);
    });
    box->open();
}

void SidebarListController::deferMakeDueIn(QObject* sender) {
    const auto b = deferMenuBreak_;
    const Date due = services_.context->clock->now().addingTimeInterval(double(tagOf(sender)));
    withBoundary(b, [&] { services_.scheduler->setDueDate(due, b); });
    statusHandOff();
}

void SidebarListController::deferPostpone1(QObject*) {
    const auto b = deferMenuBreak_;
    withBoundary(b, [&] { services_.scheduler->deferBreak(b, 1); });
    statusHandOff();
}

void SidebarListController::deferPostpone2(QObject*) {
    const auto b = deferMenuBreak_;
    withBoundary(b, [&] { services_.scheduler->deferBreak(b, 2); });
    statusHandOff();
}

void SidebarListController::deferSkipBreak(QObject*) {
    const auto b = deferMenuBreak_;
    withBoundary(b, [&] { services_.scheduler->deferBreak(b, 0); });
    statusHandOff();
}

void SidebarListController::deferPauseBreak(QObject* sender) {
    const auto b = deferMenuBreak_;
    const qint64 tag = tagOf(sender);
    withBoundary(b, [&] { services_.scheduler->pauseBreak(b, tag == 0 ? untilResumed : tag); });
}

void SidebarListController::deferResumeBreak(QObject*) {
    const auto b = deferMenuBreak_;
    withBoundary(b, [&] { services_.scheduler->pauseBreak(b, 0); });
}

void SidebarListController::deferResetBreak(QObject*) {
    const auto b = deferMenuBreak_;
    withBoundary(b, [&] { services_.scheduler->resetBreak(b, QStringLiteral("reset")); });
    statusHandOff();
}

void SidebarListController::deferToggleEnabledBreak(QObject*) {
    const auto b = deferMenuBreak_;
    if (!b) return;
    const bool enabled = !b->state()->isEnabled();
    b->state()->setIsEnabled(enabled);
    b->state()->setStatusString(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    withBoundary(b, [&] { services_.scheduler->saveBreak(b); });
    statusHandOff();
}

void SidebarListController::deferDeleteBreak(QObject*) {
    if (deferMenuBreak_) services_.scheduler->deleteBreak(deferMenuBreak_);
    statusHandOff();
}

void SidebarListController::deferDuplicateBreak(QObject*) {
    if (deferMenuBreak_) services_.scheduler->duplicateBreak(deferMenuBreak_);
    statusHandOff();
}

}  // namespace lumivex
