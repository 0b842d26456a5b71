#pragma once

#include "app/SchedulerControl.h"
#include "app/StatusItemDisplay.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "scheduler/AppServices.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace lumivex {

// What the tray item asks of the rest of the program; each may be left empty.
struct StatusItemServices {
    std::shared_ptr<Clock> clock = Clock::system();
    std::shared_ptr<MainQueue> queue = MainQueue::system();
    // The launch has finished (until then showing is retried every second).
    std::function<bool()> fullyStarted;
    std::function<void()> showSettings;
    std::function<void()> activate;
    std::function<bool()> settingsWindowVisible;
    // Our program is the one in front (the desktop's answer when empty).
    std::function<bool()> inFront;
    QString bundleIdentifier = QStringLiteral("com.zarvo.lumivex");
    std::function<void()> closeSettingsWindow;
    // Hands the front back to the program that had it before ours.
    std::function<void()> restorePreviousFrontApp;
    std::function<void()> quit;
    // With no tray to sit in, the program keeps a normal window with a taskbar entry.
    std::function<void()> useTaskbarEntry;
    // What the popup shows: the settings sidebar in its status presentation (kept by the owner,
    // lent to each popup); a list of the breaks when empty.
    std::function<QWidget*()> statusContent;
    // Whether a tray host exists; none while that is not known yet (the item waits for
    // trayHostChanged); the desktop's answer when empty.
    std::function<std::optional<bool>()> trayAvailable;
    // No tray to show the item in (none at start, or the host went away): a window the user can
    // reach stands in.
    std::function<void()> revealWindow;
    // A tray host is there after none was: the item is the way in again.
    std::function<void()> trayReturned;
};

// The tray item: an icon whose image and tool tip follow the next break, a click that toggles the
// settings window (taskbar entry shown) or a small popup of the breaks (tray only), and a context
// menu of quick commands built afresh each time it opens.
class StatusItem final : public QObject, public StatusItemController {
    Q_OBJECT
public:
    StatusItem(std::shared_ptr<SchedulerControl> scheduler, StatusItemServices services);
    ~StatusItem() override;

    // ---- StatusItemController ----
    void showHide(bool show) override;
    void updateForBreaks(const std::vector<std::shared_ptr<BreakBridge>>& breaks) override;

    // The launch has just finished: a show or hide asked for before it is done now.
    void launchFinished();
    // A tray host came (also the first time, or long after the start) or went away (a panel
    // restarting, the session bus gone) while the program runs.
    void trayHostChanged(bool available);

    bool prepared() const { return prepared_; }
    bool isDismissingStatus() const { return isDismissingStatus_; }
    // The icon, null until shown (and while no tray host exists).
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QWidget* popover() const { return popover_; }
    // What the last refresh showed.
    const StatusItemDisplay::Result& lastDisplay() const { return last_; }
    // The title and tool tip as the tray shows them (a tray has no room for a text title).
    QString shownToolTip() const;
    QIcon currentIcon() const { return icon_; }

    // The left click.
    void statusItemClicked();
    void displayStatusItemWindow();
    void dismissStatusItemWindow();
    // The popup's least height for the number of breaks (never less than for two); it grows to its
    // content, up to the screen's height.
    static int popoverHeight(qsizetype breakCount);

    // ---- Quick commands ----
    // The whole menu, built from the scheduler's state now, into `menu` (emptied first).
    void quickActionsMenu(QMenu* menu);
    static QString titleForSeconds(qint64 seconds);
    static const QList<qint64>& makeDueSeconds();
    static const QList<qint64>& pauseSeconds();
    static const QList<qint64>& pauseAllSeconds();
    // The icon drawn for an image or symbol name of the item and its menu.
    static QIcon iconNamed(const QString& name);

    Q_INVOKABLE void openSettings(QAction* sender);
    Q_INVOKABLE void resetBreaks(QAction* sender);
    Q_INVOKABLE void quickStartBreak(QAction* sender);
    Q_INVOKABLE void quickMakeDueIn(QAction* sender);
    Q_INVOKABLE void quickPostpone1(QAction* sender);
    Q_INVOKABLE void quickPostpone2(QAction* sender);
    Q_INVOKABLE void quickSkipBreak(QAction* sender);
    Q_INVOKABLE void quickPauseBreak(QAction* sender);
    Q_INVOKABLE void quickResetBreak(QAction* sender);
    Q_INVOKABLE void quickDisableBreak(QAction* sender);
    Q_INVOKABLE void quickPauseAllBreaks(QAction* sender);
    Q_INVOKABLE void quickResumeAllBreaks(QAction* sender);
    Q_INVOKABLE void quickStopSound(QAction* sender);
    Q_INVOKABLE void terminate(QAction* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();
    // Makes the icon (anew), showing what the last refresh showed.
    void makeIcon();
    void deleteIcon();
    // No tray to show the icon in: the log says so once per loss, and a window stands in.
    void noTray();
    void retryWaitingShow();
    // Gives the lent content back before the popup goes.
    void deletePopover();
    // Sizes the popup to its content and keeps it by its anchor, on the anchor's screen.
    void placePopover();
    void remove();
    bool shouldShowPopover();
    void applyImage(const StatusItemDisplay::Image& image);
    SchedulerControl::BreakRef breakForMenuItem(const QAction* item) const;
    bool logChanges() const;
    void logAction(const char* name) const;
    QMenu* makeDueMenuForBreak(const SchedulerControl::BreakRef& breakItem, QMenu* parent);
    QMenu* pauseMenuForBreak(const SchedulerControl::BreakRef& breakItem, QMenu* parent);
    QMenu* pauseAllMenu(QMenu* parent);
    QMenu* durationMenu(const QList<qint64>& seconds, const QByteArray& action, const QVariant& represented,
                        QMenu* parent);

    std::shared_ptr<SchedulerControl> scheduler_;
    StatusItemServices services_;
    bool prepared_ = false;
    // The last show or hide asked for before the launch had finished.
    std::optional<bool> waitingShow_;
    bool isDismissingStatus_ = false;
    bool loggedNoTray_ = false;
    // No tray host to show the item in (the item is wanted, but the window stands in for it).
    bool hostGone_ = false;
    // The item is wanted but whether a host is there is not known yet.
    bool waitingForHost_ = false;
    QPointer<QSystemTrayIcon> tray_;
    QPointer<QMenu> menu_;
    QPointer<QWidget> popover_;
    QPointer<QWidget> lentContent_;
    // What the open popup hangs from: the tray icon, or the point that was clicked.
    QRect popoverAnchor_;
    StatusItemDisplay::Result last_;
    std::optional<StatusItemDisplay::Image> shownImage_;
    // The picture kind of the last refresh.
    std::optional<qint64> appliedIconKind_;
    QImage shownLabel_;
    QIcon icon_;
};

}  // namespace lumivex
