// The sidebar list controller: items, selection, rows, row actions and reordering. The menus and
// commands are in SidebarCommands.cpp.
#include "settings-ui/sidebar/SidebarListController.h"

#include "core/widgets/ZarvoContainerViewController.h"
#include "messages/SidebarMessages.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakManager.h"
#include "model/break/BreakState.h"
#include "model/break/Schedule.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsSynced.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerPersistence.h"
#include "settings-ui/AdvancedDetailController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/GeneralDetailController.h"
#include "settings-ui/ReleaseNotesDetailController.h"
#include "settings-ui/SettingsSplitViewController.h"
#include "settings-ui/ShortcutsDetailController.h"
#include "settings-ui/base/SettingsDestinationManager.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarHostingView.h"
#include "core/widgets/SymbolIcons.h"
#include "settings-ui/sidebar/SidebarPresentation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QVBoxLayout>

namespace lumivex {

namespace {

const QString breaksHeadingId = QStringLiteral("breaksHeading");
const QString optionsHeadingId = QStringLiteral("optionsHeading");

// The panes that other parts of the program bring; their items exist before the panes do.
const DetailIdentity activityIdentity{QStringLiteral("activityDetail"), QStringLiteral("Activity"),
                                      QStringLiteral("chart.bar.doc.horizontal")};
const DetailIdentity rulesIdentity{QStringLiteral("rulesDetail"), QStringLiteral("Rules"),
                                   QStringLiteral("line.3.horizontal.decrease.circle")};
const DetailIdentity messagesIdentity{QStringLiteral("messagesDetail"), QStringLiteral("Messages"),
                                      QStringLiteral("message")};

}  // namespace

// Both headings exist from the start, still empty, so the code that reads their contents needs no
// null check.
SidebarListController::SidebarListController(SettingsServices services, QObject* parent)
    : ViewController(parent), services_(std::move(services)),
      breaksItem_(SidebarItem::makeHeading(breaksHeadingId, QStringLiteral("Breaks"))),
      optionsItem_(SidebarItem::makeHeading(optionsHeadingId, QStringLiteral("Options"))) {}

// The refresh and the observers are stopped first, so that no callback arrives while the members
// are being torn down.
SidebarListController::~SidebarListController() {
    stopRefreshing();
    observers_.clear();
    for (const auto& item : breaksMenuItems_) delete item.data();
}

// The parent decides: a sidebar inside the settings split view is the settings window's, any other
// one is the tray popup's. The parent therefore has to be set before the view loads, as
// viewDidLoad acts on this answer.
bool SidebarListController::inStatusView() const {
    return !qobject_cast<SettingsSplitViewController*>(parentViewController());
}

QString SidebarListController::currentBuild() const {
    const QJsonValue value = services_.info.objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"));
    return value.isString() ? value.toString() : QString();
}

QWidget* SidebarListController::loadView() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    view->setMinimumWidth(220);
    // The view's own show, hide and resize events drive the refresh, through eventFilter.
    view->installEventFilter(this);
    return view;
}

void SidebarListController::viewDidLoad() {
    auto& defaults = *services_.context->defaults;
    // On the first run the current build counts as seen, so markUpdatesSeen finds a difference
    // only after the build has changed.
    if (!defaults.objectForKey(lastSeenUpdatesKey).isValid()) defaults.setObject(currentBuild(), lastSeenUpdatesKey);
    activityItem_ = SidebarItem::makeDetail(activityIdentity);
    // The order here is the order of the rows, in updateRows as well as in passEnded.
    items_ = {activityItem_, breaksItem_, optionsItem_};
    optionsItem_->contents = std::vector<std::shared_ptr<SidebarItem>>{
        SidebarItem::makeDetail<GeneralDetailController>(), SidebarItem::makeDetail<ShortcutsDetailController>(),
        SidebarItem::makeDetail(rulesIdentity)};
    messagesItem_ = SidebarItem::makeDetail(messagesIdentity);
    optionsItem_->contents->push_back(messagesItem_);
    // Has to come before the edition check, which looks for an action in actionMenu_ and deletes
    // it.
    buildMenus();
    if (services_.info.edition() == QStringLiteral("direct")) {
        optionsItem_->contents->push_back(SidebarItem::makeDetail<UpdateDetailController>());
    } else {
        optionsItem_->contents->push_back(SidebarItem::makeDetail<ReleaseNotesDetailController>());
        // Deleting a QAction also takes it out of the menus that show it.
        if (QAction* check = menuItemWithCommand(actionMenu_, QStringLiteral("checkForUpdates:"))) delete check;
    }
    optionsItem_->contents->push_back(SidebarItem::makeDetail<AdvancedDetailController>());

    // The handlers and observers below hold a guarded pointer, because they may be called after
    // this controller is gone.
    QPointer<SidebarListController> self = this;
    // Whether this is the status view is passed as a plain value, fixed at this moment.
    sidebarContent_ = std::make_unique<SidebarContentController>(
        inStatusView(),
        [self](const QString& action, const QString& identifier, QWidget* anchor) {
            if (self) self->handleRowAction(action, identifier, anchor);
        },
        [self](const QString& source, const QString& target, bool after) {
            if (self) self->moveBreak(source, target, after);
        });
    sidebarContent_->model().setDurationHandler(
        [self](const std::shared_ptr<BreakBridge>& breakItem, std::shared_ptr<Interval> duration) {
            if (self) self->setManualDuration(breakItem, std::move(duration));
        });
    view()->layout()->addWidget(sidebarContent_->view());
    reload();

    auto& center = *services_.context->center;
    // Breaks added, removed, paused or resumed need the full reload, with the breaks menu and the
    // selection. The messages and due dates further down change only row values and take the
    // shorter way through rowsChanged.
    const auto reloadOn = [self](const Notification&) {
        if (self) self->reload();
    };
    observers_.push_back(center.addObserver(Scheduler::addedOrRemovedBreakNotification, reloadOn));
    observers_.push_back(center.addObserver(Scheduler::pausedOrResumedBreaksNotification, reloadOn));
    observers_.push_back(center.addObserver(SettingsDestinationManager::selectSidebarItemNotification,
                                            [self](const Notification& notification) {
                                                // The pointer form of any_cast answers null for an
                                                // object of another type instead of throwing, and
                                                // such a notification is dropped.
                                                const auto* identifier = std::any_cast<QString>(&notification.object);
                                                if (!self || !identifier) return;
                                                std::optional<QRect> frame;
                                                const QVariant value = notification.userInfo.value(QStringLiteral("frame"));
                                                if (value.canConvert<QRect>() && value.typeId() == QMetaType::QRect)
                                                    frame = value.toRect();
                                                self->selectSidebarItemNotification(*identifier, frame);
                                            }));
    const auto rowsChangedOn = [self](const Notification&) {
        if (self) self->rowsChanged();
    };
    observers_.push_back(center.addObserver(SidebarMessages::didChangeNotification, rowsChangedOn));
    // A new due date (a schedule edited on its page, say) shows in the break's row at once.
    observers_.push_back(center.addObserver(Scheduler::breakRescheduledNotification, rowsChangedOn));
}

void SidebarListController::rowsChanged() {
    // Marks the rows as out of date, so that passEnded skips its comparison and builds them even
    // if no break's text differs.
    rowsStale_ = true;
    passEnded();
}

void SidebarListController::passEnded() {
    // A pass reschedules every break while the user is away: one rebuild at its end serves them all.
    QPointer<SidebarListController> self = this;
    // Requests made under the same key, this controller, are gathered, so a burst of notifications
    // ends in one run of the function.
    services_.scheduler->coalesce(this, [self] {
        if (!self) return;
        // Most seconds change no text: the breaks' values are worked out, the rows left alone.
        if (!self->rowsStale_ && self->shown_ && self->sidebarContent_ && self->view()->isVisible()) {
            auto& scheduler = *self->services_.scheduler;
            const Date now = self->services_.context->clock->now();
            // Gathers what the rows would show now without building them, to compare it with what
            // was shown last.
            Shown shown = self->shownExceptBreaks();
            // In the rows' order; kept for the rebuild should anything differ.
            QList<QVariantMap> values;
            const auto add = [&](const std::shared_ptr<SidebarItem>& item) {
                if (!item->isBreak()) return;
                values.append(SidebarPresentation::breakRowValues(item->breakItem, scheduler, now));
                shown.breaks.append(SidebarContentRow::fromDictionary(values.back()));
            };
            // Has to walk the items in the same order as updateRows, which takes the values one
            // after another by count and not by identifier.
            for (const auto& item : self->items_) {
                add(item);
                if (item->contents)
                    for (const auto& child : *item->contents) add(child);
            }
            if (shown == *self->shown_) return;
            // The values just worked out are handed on, so no break is asked twice in one pass.
            return self->updateRows(&values);
        }
        // Reached when the rows are marked stale, were never shown or were dropped while hidden;
        // updateRows itself checks whether the view is visible.
        self->updateRows();
    });
}

SidebarListController::Shown SidebarListController::shownExceptBreaks() const {
    Shown shown;
    const auto breaks = services_.scheduler->breaks();
    // The first break answers for all of them; without any break nothing counts as paused.
    shown.paused = !breaks.empty() && breaks.front()->state()->isPaused();
    const auto settings = services_.scheduler->settings();
    shown.hidePause = settings && settings->advanced()->hidePause();
    shown.badge = messagesItem_ && services_.messages ? services_.messages->unreadCount() : 0;
    if (selectedItem_) shown.selected = selectedItem_->identifier;
    return shown;
}

// ---- Appearing and the refresh ----

bool SidebarListController::eventFilter(QObject* watched, QEvent* event) {
    if (isViewLoaded() && watched == view()) {
        if (event->type() == QEvent::Show) {
            // The selection is restored before the refresh starts, and the highlight targets are
            // registered last, once the rows are there.
            viewWillAppear();
            startRefreshing();
            registerHighlightTargets();
        } else if (event->type() == QEvent::Hide) {
            // Showing the view again starts with a full updateRows, so nothing that changed in
            // between is lost.
            stopRefreshing();
        } else if (event->type() == QEvent::Resize && view()->isVisible()) {
            registerHighlightTargets();
        }
    }
    return ViewController::eventFilter(watched, event);
}

void SidebarListController::startRefreshing() {
    // Only while the sidebar can be seen: a rebuild every second of a hidden list is CPU and
    // wake-ups spent for nothing. The one-second refresh rides on the scheduler's one-second pass:
    // no second wake-up a second, and one rebuild for the pass's reschedules and the clock together.
    updateRows();
    // A second show without a hide in between must not subscribe to the pass twice.
    if (refreshing_.isActive()) return;
    QPointer<SidebarListController> self = this;
    refreshing_ = services_.scheduler->afterEachPass([self] {
        if (self) self->passEnded();
    });
}

void SidebarListController::stopRefreshing() { refreshing_.cancel(); }

void SidebarListController::viewWillAppear() {
    // The settings window keeps a selection over its lifetime; the popup starts without one each
    // time it appears.
    if (!inStatusView()) {
        if (!hasRestoredInitialSelection_) {
            // Read before reload: with the flag below set, reload selects the first option when
            // nothing is selected yet, and showSelectedItem then writes that option over the
            // stored identifier.
            const auto stored = services_.context->defaults->stringForKey(selectedItemKey);
            hasRestoredInitialSelection_ = true;
            reload();
            auto item = itemWithIdentifier(stored);
            // The fallbacks go from the stored item to the first break and then to the first
            // option.
            if (!item && !breaksItem_->contents->empty()) item = breaksItem_->contents->front();
            if (!item && !optionsItem_->contents->empty()) item = optionsItem_->contents->front();
            selectItem(item, true);
        }
    } else {
        refreshRows();
        reload();
    }
    // The keys go to the list as soon as the sidebar shows, without a click.
    if (sidebarContent_ && sidebarContent_->view()->window()) sidebarContent_->view()->takeFocus();
}

// ---- Rows ----

void SidebarListController::reload() {
    // Remembered as an identifier, because the items may be made anew below and the old pointer
    // would then match none of them.
    const std::optional<QString> noted = selectedItem_ ? std::optional<QString>(selectedItem_->identifier) : std::nullopt;
    updateBreaksMenu();
    updateRows();
    // Until the stored selection has been restored, a reload must not choose one of its own.
    if (!inStatusView() && hasRestoredInitialSelection_) {
        auto item = itemWithIdentifier(noted);
        // The noted item is gone, as after deleting the selected break, so the first option takes
        // its place.
        if (!item && !optionsItem_->contents->empty()) item = optionsItem_->contents->front();
        // No reveal here, so a reload in the background does not scroll the list.
        selectItem(item, false);
    }
}

// breakValues, if given, holds one entry per break in row order, as passEnded gathers them;
// without it the values are worked out here.
void SidebarListController::updateRows(const QList<QVariantMap>* breakValues) {
    if (!sidebarContent_) return;
    auto& scheduler = *services_.scheduler;
    const Date now = services_.context->clock->now();
    // Nobody sees a hidden sidebar (the settings window closed or never opened, the tray popup
    // closed): its rows are built when it shows again (startRefreshing). Only the status the rows
    // record in the breaks' states is kept up, for the tray's tool tip.
    if (!view()->isVisible()) {
        for (const auto& breakItem : scheduler.breaks()) SidebarPresentation::recordStatus(breakItem, now);
        // With nothing recorded as shown, passEnded cannot take its short way and the next visible
        // pass builds the rows in full.
        shown_.reset();
        return;
    }
    Shown shown = shownExceptBreaks();
    QList<QVariantMap> rows;
    qsizetype nextBreak = 0;
    const auto build = [&](const std::shared_ptr<SidebarItem>& item) {
        QVariantMap row;
        row.insert(QStringLiteral("identifier"), item->identifier);
        row.insert(QStringLiteral("title"), item->displayName.value_or(QString()));
        if (item->isHeading()) {
            row.insert(QStringLiteral("heading"), true);
        } else if (item->isBreak()) {
            // The counter moves on only for breaks. If the list runs out early, the remaining
            // breaks are worked out afresh.
            const QVariantMap values = breakValues && nextBreak < breakValues->size()
                                           ? (*breakValues)[nextBreak++]
                                           : SidebarPresentation::breakRowValues(item->breakItem, scheduler, now);
            // Recorded in the same form that passEnded builds, so the two can be compared
            // directly.
            shown.breaks.append(SidebarContentRow::fromDictionary(values));
            // These come after the identifier and the title, so a value under one of those keys
            // replaces the one set above.
            for (auto it = values.cbegin(); it != values.cend(); ++it) row.insert(it.key(), it.value());
            row.insert(QStringLiteral("break"), true);
            row.insert(QStringLiteral("group"), breaksItem_->identifier);
        } else {
            // An empty group leaves Activity at the top level of the tree, while the other panes
            // go beneath the Options heading.
            row.insert(QStringLiteral("group"), item == activityItem_ ? QString() : optionsItem_->identifier);
            // Looked up once per name: the rows are built every second while the sidebar is seen.
            const QString iconName = item->iconName.value_or(QString());
            auto icon = symbolIcons_.constFind(iconName);
            if (icon == symbolIcons_.cend())
                icon = symbolIcons_.insert(iconName, QVariant::fromValue(zarvo_symbolImage(iconName)));
            row.insert(QStringLiteral("icon"), *icon);
            // Only the Messages row carries a count; the other panes get 0.
            const qint64 badge = item == messagesItem_ && services_.messages ? services_.messages->unreadCount() : 0;
            row.insert(QStringLiteral("badge"), badge);
        }
        rows.append(row);
    };
    for (const auto& item : items_) {
        build(item);
        if (item->contents)
            for (const auto& child : *item->contents) build(child);
    }
    sidebarContent_->updateRows(rows, selectedItem_ ? std::optional<QString>(selectedItem_->identifier) : std::nullopt,
                                shown.paused, shown.hidePause, inStatusView());
    // Kept only once the rows have been handed over: this is what the next pass compares against.
    shown_ = std::move(shown);
    rowsStale_ = false;
}

void SidebarListController::registerHighlightTargets() {
    // The popup has no highlight targets, and before the view is loaded there is nothing to
    // register.
    if (inStatusView() || !isViewLoaded()) return;
    QList<QWidget*> buttons;
    // The buttons are known only after they have announced themselves with "anchor", and each
    // pointer goes null with its widget, so those not there are skipped.
    for (QWidget* button : {addButton_.data(), pauseResumeButton_.data(), actionButton_.data()})
        if (button) buttons.append(button);
    services_.context->highlighter->registerTargetInView(view(), buttons,
                                                         QStringLiteral("break.selected.info.sidebarManage"));
}

// ---- Selection ----

std::shared_ptr<SidebarItem> SidebarListController::itemWithIdentifier(const std::optional<QString>& identifier) const {
    // Looks through both levels. Headings are found too, so callers that need a pane or a break
    // have to check what they got.
    if (!identifier) return nullptr;
    for (const auto& item : items_) {
        if (item->identifier == *identifier) return item;
        if (item->contents)
            for (const auto& child : *item->contents)
                if (child->identifier == *identifier) return child;
    }
    return nullptr;
}

void SidebarListController::selectItem(const std::shared_ptr<SidebarItem>& item, bool reveal) {
    if (!item) return;
    const auto previous = selectedItem_;
    // Set before the rows are built and the pane is shown, since both read selectedItem_.
    selectedItem_ = item;
    updateRows();
    // Rows are made anew on every reload (a saved break rebuilds them); the same row for the same
    // break keeps its pane, which may be in the middle of showing a page.
    const bool same = previous && previous->identifier == item->identifier && previous->breakItem == item->breakItem;
    // Clicking the selected row again is handled in handleRowAction, which calls showSelectedItem
    // itself because this line would skip it.
    if (!same) showSelectedItem();
    if (reveal && sidebarContent_) sidebarContent_->revealIdentifier(item->identifier);
}

// The split view's last child holds the detail panes. In the popup there is no split view and the
// answer is null.
ZarvoContainerViewController* SidebarListController::detailController() const {
    auto* split = qobject_cast<SettingsSplitViewController*>(parentViewController());
    if (!split) return nullptr;
    const auto children = split->childViewControllers();
    return children.isEmpty() ? nullptr : qobject_cast<ZarvoContainerViewController*>(children.last());
}

void SidebarListController::showPane(const std::shared_ptr<SidebarItem>& item) {
    ZarvoContainerViewController* container = detailController();
    if (!container || !item || !item->controllerIdentifier) return;
    QPointer<SidebarListController> self = this;
    // The callback takes the break from selectedItem_ and not from item, so the item must already
    // be selected when its pane is shown.
    container->selectViewControllerWithIdentifier(
        *item->controllerIdentifier, TransitionOptions::None,
        [self](ViewController* controller) {
            // The Break pane gets its break before its view loads.
            if (auto* pane = qobject_cast<BreakDetailController*>(controller))
                pane->setBreakItem(self && self->selectedItem_ ? self->selectedItem_->breakItem : nullptr);
        },
        {});
}

void SidebarListController::showSelectedItem() {
    SettingsHost* host = services_.context->host;
    // While the popup is closing, a selection is only cleared again and opens nothing.
    if (inStatusView() && host && host->isDismissingStatus()) return refreshRows();
    if (!selectedItem_) return;
    // A copy of its own keeps the item alive after refreshRows has cleared selectedItem_.
    const auto item = selectedItem_;
    markUpdatesSeen(item);
    // The popup stores its choice as well; a heading is never stored.
    if (!item->isHeading()) services_.context->defaults->setObject(item->identifier, selectedItemKey);
    // selectSidebarItemNotification sets this flag while it selects, because it shows the pane
    // itself at the right moment of the window change.
    if (suppressDetailSelectionChange_ && !inStatusView()) return;
    if (item->isHeading() || !item->controllerIdentifier) return;
    if (!inStatusView()) return showPane(item);
    QRect frame;
    if (isViewLoaded() && view()->window()) frame = view()->window()->frameGeometry();
    // The popup has no pane to show. It posts the identifier with its own frame, and the settings
    // window's controller answers in selectSidebarItemNotification.
    services_.context->center->post(Notification{SettingsDestinationManager::selectSidebarItemNotification,
                                                 std::any(item->identifier), nullptr,
                                                 {{QStringLiteral("frame"), frame}}});
    // Clears the popup's selection, so the same row can be chosen again next time.
    refreshRows();
}

void SidebarListController::refreshRows() {
    // In the settings window this is all that happens: the selection and the rows stay.
    if (sidebarContent_) sidebarContent_->clearHover();
    if (!inStatusView()) return;
    selectedItem_.reset();
    updateRows();
}

void SidebarListController::markUpdatesSeen(const std::shared_ptr<SidebarItem>& item) {
    const QString pane = item->controllerIdentifier.value_or(QString());
    // Only the two panes about updates count as having seen the new build.
    if (pane != ReleaseNotesDetailController::identifier() && pane != UpdateDetailController::identifier()) return;
    auto& defaults = *services_.context->defaults;
    // Written only when it differs, so showing the pane again causes no needless store.
    if (defaults.stringForKey(lastSeenUpdatesKey) != currentBuild()) defaults.setObject(currentBuild(), lastSeenUpdatesKey);
    updateRows();
}

// ---- From the tray popup to the settings window ----

void SidebarListController::selectSidebarItemNotification(const QString& identifier, std::optional<QRect> frame) {
    // The popup's own controller hears the notification it posted and has to leave it to the
    // settings window.
    if (inStatusView()) return;
    const auto item = itemWithIdentifier(identifier);
    // A heading or an item without a pane cannot be the target of the jump.
    if (!item || !item->controllerIdentifier) return;
    SettingsHost* host = services_.context->host;
    if (host) host->dismissStatusItemWindow();
    // Set only around selectItem: the rows and the stored selection change now, while the pane
    // waits for the branch below.
    suppressDetailSelectionChange_ = true;
    selectItem(item, true);
    suppressDetailSelectionChange_ = false;
    const auto settings = services_.scheduler->settings();
    auto* split = qobject_cast<SettingsSplitViewController*>(parentViewController());
    if (settings && settings->advanced()->animateStatusToSettings() && frame) {
        // The window is first brought to the popup's place, and only then is the pane loaded,
        // behind the hidden detail side.
        transitionFromStatusWindow(*frame);
        showPane(item);
    } else {
        // Without the animation the pane and the sidebar width are in place before the window
        // shows.
        showPane(item);
        if (split) split->restoreSidebarWidth();
        if (split) split->showWindow();
    }
    // Registered again here because the jump may have shown the window and changed its layout.
    registerHighlightTargets();
    if (host) host->activate();
}

void SidebarListController::transitionFromStatusWindow(const QRect& status) {
    auto* split = qobject_cast<SettingsSplitViewController*>(parentViewController());
    if (!split || !isViewLoaded() || !view()->window()) return;
    QWidget* window = view()->window();
    QRect target = window->frameGeometry();
    const auto settings = services_.scheduler->settings();
    if (settings && settings->advanced()->resetPositionStatusToSettings())
        // Qt's y grows downwards: the top edge 11 points below the popup's top.
        target.moveTopLeft(QPoint(status.x(), status.y() + 11));
    // Takes the screen that holds the popup's centre, then the window's own, then the primary one.
    QScreen* screen = nullptr;
    for (QScreen* candidate : QGuiApplication::screens())
        if (candidate->geometry().contains(status.center())) {
            screen = candidate;
            break;
        }
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect visible = screen->availableGeometry();
        // Keeps the window on the screen. With a visible area from 0 to 1439 and a width of 800, a
        // left edge of 900 becomes 639. A window 1600 wide would give -161, and the outer max
        // makes that 0, so the left edge wins when it cannot fit.
        target.moveLeft(std::max(visible.left(), std::min(visible.right() - target.width(), target.left())));
        target.moveTop(std::max(visible.top(), std::min(visible.bottom() - target.height(), target.top())));
    }
    // The window starts out as the sidebar alone at the popup's size, so it appears to grow out of
    // the popup.
    split->showWindow();
    split->hideDetailPane(false);
    split->restoreSidebarWidth();
    // Under Wayland the compositor places windows: only the sizes take effect there.
    window->setGeometry(status.x(), status.y() + 11, view()->width(), status.height());
    // The steps below run later, when the window, the split view or this controller may be gone,
    // so each is checked on its own.
    QPointer<QWidget> guardedWindow = window;
    QPointer<SettingsSplitViewController> guardedSplit = split;
    QPointer<SidebarListController> self = this;
    auto queue = services_.context->queue;
    queue->asyncAfter(0.05, [=] {
        if (guardedWindow) guardedWindow->setGeometry(target);
        // Counted from the inner step, so the detail pane comes back 0.45 after the start, once
        // the window has been sent to its target.
        queue->asyncAfter(0.4, [=] {
            if (!guardedSplit) return;
            guardedSplit->showDetailPane(false);
            guardedSplit->restoreSidebarWidth();
            // Asks for the target once more if the window is still smaller in either direction; a
            // larger one is left alone.
            if (guardedWindow && (guardedWindow->width() < target.width() || guardedWindow->height() < target.height()))
                guardedWindow->setGeometry(target);
            // Set a second time because a change of the window's size can move the splitter.
            guardedSplit->restoreSidebarWidth();
            if (self) self->registerHighlightTargets();
        });
    });
}

// ---- Row actions ----

void SidebarListController::handleRowAction(const QString& action, const QString& identifier, QWidget* anchor) {
    if (action == QStringLiteral("statusAnchor")) {
        // Only the selected row in the settings window becomes a target, so the highlight never
        // points at another break's status.
        if (!inStatusView() && selectedItem_ && selectedItem_->identifier == identifier && anchor)
            services_.context->highlighter->registerTargetInView(anchor, QRectF(anchor->rect()),
                                                                 QStringLiteral("break.selected.info.sidebarStatus"));
        return;
    }
    if (action == QStringLiteral("anchor")) {
        // Kept for later: the menus pop up at these buttons and registerHighlightTargets marks
        // them.
        if (identifier == QStringLiteral("add")) addButton_ = anchor;
        else if (identifier == QStringLiteral("pause")) pauseResumeButton_ = anchor;
        else if (identifier == QStringLiteral("actions")) actionButton_ = anchor;
        else if (identifier == QStringLiteral("help")) helpButton_ = anchor;
        return;
    }
    SettingsHost* host = services_.context->host;
    // Placed after the anchor actions, so the widgets can still announce themselves while a
    // closing popup ignores every click.
    if (inStatusView() && host && host->isDismissingStatus()) return;
    const auto item = itemWithIdentifier(identifier);
    if (action == QStringLiteral("select")) {
        if (!item || item->isHeading()) return;
        // A click on Messages while it is already selected and has a message open closes that
        // message.
        if (item == selectedItem_ && item == messagesItem_ && services_.messages &&
            services_.messages->selectedMessageID())
            // The Messages pane goes back to its list.
            services_.messages->setSelectedMessageID(std::nullopt);
        // selectItem would find the same row and leave the pane alone, so a repeated click goes
        // straight to showSelectedItem.
        if (item == selectedItem_) showSelectedItem();
        else selectItem(item, true);
    } else if (action == QStringLiteral("add")) {
        addOrDuplicateBreak(anchor);
    } else if (action == QStringLiteral("pause")) {
        pauseResumeBreaks(anchor);
    } else if (action == QStringLiteral("actions")) {
        actionOptions(anchor);
    } else if (action == QStringLiteral("help")) {
        popUpMenu(helpMenu_, helpButton_, 3.0);
    } else if (action == QStringLiteral("start")) {
        if (item && item->isBreak()) startItem(item);
    } else if (action == QStringLiteral("defer")) {
        if (item && item->isBreak() && anchor) deferBreak(anchor);
    } else if (action == QStringLiteral("delete")) {
        const auto settings = services_.scheduler->settings();
        // Deletion works only in the settings window, only for a break and only while hideDelete
        // is off; without settings it counts as off. The Delete key comes through here too.
        if (!inStatusView() && !(settings && settings->advanced()->hideDelete()) && item && item->isBreak())
            deleteItem(item);
    }
}

void SidebarListController::setManualDuration(const std::shared_ptr<BreakBridge>& breakItem,
                                              std::shared_ptr<Interval> duration) {
    if (!breakItem) return;
    // The document is changed first, as the save below writes the document.
    breakItem->document()->schedule()->setDurationInterval(std::move(duration));
    auto& scheduler = *services_.scheduler;
    scheduler.withBoundary(breakItem, [&] { scheduler.persistence().saveBreak(breakItem->document()); });
    // This controller listens for the same notification, so the row's text follows through
    // rowsChanged.
    services_.context->center->post(Scheduler::breakRescheduledNotification, breakItem);
}

void SidebarListController::deleteItem(const std::shared_ptr<SidebarItem>& item) {
    auto& children = *breaksItem_->contents;
    const auto found = std::find(children.begin(), children.end(), item);
    // An item that is no longer among the breaks is left alone, so a repeated request deletes
    // nothing.
    if (found == children.end()) return;
    // Noted before the deletion, as the reload makes the list anew.
    const auto position = std::distance(children.begin(), found);
    services_.scheduler->deleteBreak(item->breakItem);
    reload();
    const auto& rebuilt = *breaksItem_->contents;
    if (rebuilt.empty()) return;
    // Selects the break above the deleted one. Deleting position 2 of 4 leaves three and selects
    // index 1; deleting position 0 gives -1, raised to 0. With no break left, the option chosen by
    // reload stays selected.
    const auto index = std::min<std::ptrdiff_t>(std::max<std::ptrdiff_t>(position - 1, 0), std::ptrdiff_t(rebuilt.size()) - 1);
    selectItem(rebuilt[std::size_t(index)], true);
}

void SidebarListController::moveBreak(const QString& source, const QString& target, bool placeAfter) {
    // The popup's order is fixed, and a break dropped on itself changes nothing.
    if (inStatusView() || source == target) return;
    const auto sourceItem = itemWithIdentifier(source);
    const auto targetItem = itemWithIdentifier(target);
    if (!sourceItem || !targetItem || !sourceItem->isBreak() || !targetItem->isBreak()) return;
    if (!breaksItem_->contents || breaksItem_->contents->empty()) return;
    // Works on a copy, so a return further down leaves the shown order untouched.
    auto children = *breaksItem_->contents;
    const auto from = std::find(children.begin(), children.end(), sourceItem);
    if (from == children.end()) return;
    children.erase(from);
    // Looked up only after the erase, which shifts the places. Moving A after C in A, B, C, D
    // leaves B, C, D with C at 1, and inserting at 2 gives B, C, A, D.
    const auto to = std::find(children.begin(), children.end(), targetItem);
    if (to == children.end()) return;
    children.insert(to + (placeAfter ? 1 : 0), sourceItem);
    breaksItem_->contents = children;
    QStringList order;
    for (const auto& child : children)
        if (child->isBreak()) order.append(child->breakItem->info()->identifier());
    // The new order is applied before the save is queued, so the save finds it in the settings.
    applyBreakOrder(order);
    auto scheduler = services_.scheduler;
    // The queued save holds the scheduler itself and not this controller, so it can run after the
    // controller is gone.
    services_.context->queue->async([scheduler] { scheduler->persistence().saveSettings(); });
    reload();
    // Found again by identifier, because the reload may have replaced the item that was moved.
    selectItem(itemWithIdentifier(source), true);
}

void SidebarListController::applyBreakOrder(const QStringList& order) {
    // Without settings no priorities are stored, but the sort still runs.
    if (const auto settings = services_.scheduler->settings()) settings->synced()->setBreakPriorities(order);
    services_.scheduler->services().breakManager->sort();
}

}  // namespace lumivex
