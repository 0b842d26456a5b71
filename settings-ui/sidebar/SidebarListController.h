#pragma once

#include "core/widgets/ViewController.h"
#include "platform/Subscription.h"
#include "platform/TimerFactory.h"
#include "settings-ui/SettingsServices.h"
#include "settings-ui/sidebar/SidebarContentRow.h"
#include "settings-ui/sidebar/SidebarItem.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAction;

namespace lumivex {

class BreakBridge;
class Interval;
class SidebarContentController;
class ZarvoContainerViewController;

// The settings sidebar: the Activity item, the breaks and the option panes. Under the settings
// window's split view it shows the selected item's pane beside it; anywhere else (the tray popup) it
// is the status presentation, which hands a chosen row to the settings window. It also answers the
// break commands of the menus and of its own rows. Main thread only.
class SidebarListController final : public ViewController {
    Q_OBJECT
public:
    static inline const QString selectedItemKey = QStringLiteral("sidebarSelectedItemIdentifier");
    static inline const QString lastSeenUpdatesKey = QStringLiteral("sidebarLastSeenUpdatesRelease");
    static inline const QString suppressEditTipKey = QStringLiteral("sidebarSuppressEditBreakTip");

    explicit SidebarListController(SettingsServices services, QObject* parent = nullptr);
    ~SidebarListController() override;

    bool inStatusView() const;
    const SettingsServices& services() const { return services_; }
    const std::vector<std::shared_ptr<SidebarItem>>& items() const { return items_; }
    const std::shared_ptr<SidebarItem>& breaksItem() const { return breaksItem_; }
    const std::shared_ptr<SidebarItem>& optionsItem() const { return optionsItem_; }
    const std::shared_ptr<SidebarItem>& activityItem() const { return activityItem_; }
    const std::shared_ptr<SidebarItem>& selectedItem() const { return selectedItem_; }
    SidebarContentController* sidebarContent() const { return sidebarContent_.get(); }
    // The once-a-second refresh (after each scheduler pass) runs: only while the sidebar is seen.
    bool refreshTimerRunning() const { return refreshing_.isActive(); }
    QMenu* actionMenu() const { return actionMenu_; }
    QMenu* pauseMenu() const { return pauseMenu_; }
    QMenu* deferMenu() const { return deferMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QWidget* addButton() const { return addButton_; }
    QWidget* pauseResumeButton() const { return pauseResumeButton_; }
    QWidget* actionButton() const { return actionButton_; }
    QWidget* helpButton() const { return helpButton_; }
    std::shared_ptr<BreakBridge> deferMenuBreak() const { return deferMenuBreak_; }

    void reload();
    // `breakValues`: the break rows' values in the rows' order, when the caller has just worked them out.
    void updateRows(const QList<QVariantMap>* breakValues = nullptr);
    void registerHighlightTargets();
    void selectItem(const std::shared_ptr<SidebarItem>& item, bool reveal);
    void showSelectedItem();
    void refreshRows();
    ZarvoContainerViewController* detailController() const;
    std::shared_ptr<SidebarItem> itemWithIdentifier(const std::optional<QString>& identifier) const;
    void handleRowAction(const QString& action, const QString& identifier, QWidget* anchor);
    void moveBreak(const QString& source, const QString& target, bool placeAfter);
    // The settings window came into view: restores the selection the first time.
    void viewWillAppear();

    // ---- Commands (the sender may be a menu item, a widget, an item, or none) ----
    bool validateMenuItem(QAction* item, const QString& action);
    void viewActivity(QObject* sender);
    void viewBreak(QObject* sender);
    void viewOption(QObject* sender);
    void viewBreakName(QObject* sender);
    void viewBreakSchedule(QObject* sender);
    void viewBreakAppearance(QObject* sender);
    void viewBreakThemes(QObject* sender);
    void viewBreakActions(QObject* sender);
    void reloadThemes(QObject* sender);
    void addBreak(QObject* sender);
    void duplicateBreak(QObject* sender);
    void addOrDuplicateBreak(QObject* sender);
    void pauseResumeBreaks(QObject* sender);
    void sidebarPauseBreaks(QObject* sender);
    void actionOptions(QObject* sender);
    void helpOptions(QObject* sender);
    void startBreak(QObject* sender);
    void deferBreak(QObject* sender);
    void deferEdit(QObject* sender);
    void deferMakeDueIn(QObject* sender);
    void deferPostpone1(QObject* sender);
    void deferPostpone2(QObject* sender);
    void deferSkipBreak(QObject* sender);
    void deferPauseBreak(QObject* sender);
    void deferResumeBreak(QObject* sender);
    void deferResetBreak(QObject* sender);
    void deferToggleEnabledBreak(QObject* sender);
    void deferDeleteBreak(QObject* sender);
    void deferDuplicateBreak(QObject* sender);

    // The item a deferMenu entry is found by: its command name.
    static QAction* menuItemWithCommand(QMenu* menu, const QString& command);
    // Where the last menu popped up (global coordinates), for tests.
    QPoint lastMenuPoint() const { return lastMenuPoint_; }
    // Suppresses popping menus up (tests look at their items instead).
    void setMenusPopUp(bool on) { menusPopUp_ = on; }

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void updateBreaksMenu();
    void popUpMenu(QMenu* menu, QWidget* button, double offset);
    std::shared_ptr<SidebarItem> commandItem(QObject* sender) const;
    void statusHandOff();
    void selectSidebarItemNotification(const QString& identifier, std::optional<QRect> frame);
    void transitionFromStatusWindow(const QRect& statusFrame);
    void markUpdatesSeen(const std::shared_ptr<SidebarItem>& item);
    void showPane(const std::shared_ptr<SidebarItem>& item);
    void deleteItem(const std::shared_ptr<SidebarItem>& item);
    // A manual break's row picked a new duration: store it, save the break and tell the others.
    void setManualDuration(const std::shared_ptr<BreakBridge>& breakItem, std::shared_ptr<Interval> duration);
    void startItem(const std::shared_ptr<SidebarItem>& item);
    void applyBreakOrder(const QStringList& order);
    void startRefreshing();
    void stopRefreshing();
    // The rows changed underneath (a reschedule, a message read): rebuilt once per pass.
    void rowsChanged();
    // After each pass: the rows are rebuilt only when what they show of the breaks changed.
    void passEnded();
    // What a pass may change of the rows: the breaks' values, the pause state, the badge.
    struct Shown {
        QList<SidebarContentRow> breaks;
        bool paused = false;
        bool hidePause = false;
        qint64 badge = 0;
        std::optional<QString> selected;
        bool operator==(const Shown&) const = default;
    };
    Shown shownExceptBreaks() const;
    QString currentBuild() const;
    QAction* addCommand(QMenu* menu, const QString& title, const QString& command, QVariant tag = {});
    template <typename Work>
    void withBoundary(const std::shared_ptr<BreakBridge>& item, Work work);

    SettingsServices services_;
    std::vector<std::shared_ptr<SidebarItem>> items_;
    std::shared_ptr<SidebarItem> activityItem_;
    std::shared_ptr<SidebarItem> breaksItem_;
    std::shared_ptr<SidebarItem> optionsItem_;
    std::shared_ptr<SidebarItem> messagesItem_;
    std::shared_ptr<SidebarItem> selectedItem_;
    std::shared_ptr<BreakBridge> deferMenuBreak_;
    std::unique_ptr<SidebarContentController> sidebarContent_;
    // The option rows' icons by symbol name.
    QHash<QString, QVariant> symbolIcons_;
    // What the rows showed when last built, while they are seen; and whether they must be built
    // again whatever the pass left.
    std::optional<Shown> shown_;
    bool rowsStale_ = true;
    Subscription refreshing_;
    QPointer<QWidget> addButton_, pauseResumeButton_, actionButton_, helpButton_;
    QPointer<QMenu> actionMenu_, pauseMenu_, deferMenu_, helpMenu_;
    QList<QPointer<QAction>> breaksMenuItems_;
    std::vector<Subscription> observers_;
    bool suppressDetailSelectionChange_ = false;
    bool hasRestoredInitialSelection_ = false;
    bool menusPopUp_ = true;
    QPoint lastMenuPoint_;
};

}  // namespace lumivex
