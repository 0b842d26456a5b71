#pragma once

#include "app/SchedulerControl.h"
#include "app/SetupPages.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <limits>
#include <memory>

class QPushButton;

namespace lumivex {

class SetupWindowController;

// The assistant's window; closing it from the title bar, or Escape, closes the assistant as Skip
// would.
class SetupWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SetupWindow(SetupWindowController* controller);
    bool canBecomeKeyWindow() const { return true; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<SetupWindowController> controller_;
};

// The content of the window: the page container and the two buttons.
class SetupViewController final : public ViewController {
    Q_OBJECT
public:
    static constexpr quint64 noPageShown = quint64(std::numeric_limits<qint64>::max());

    SetupViewController(SetupWindowController* windowController, std::shared_ptr<SetupContext> context);

    ZarvoContainerViewController* containerViewController() const { return container_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* continueButton() const { return continue_; }
    const QStringList& setupIdentifiers() const { return identifiers_; }
    quint64 currentIndex() const { return currentIndex_; }
    AbstractSetupController* currentPage() const;

    void gotoOffset(qint64 offset);
    bool maintainControls();
    void previous();
    void next();
    void close();

protected:
    QWidget* loadView() override;

private:
    QPointer<SetupWindowController> windowController_;
    std::shared_ptr<SetupContext> context_;
    ZarvoContainerViewController* container_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* continue_ = nullptr;
    QStringList identifiers_{QStringLiteral("setupBreaks"), QStringLiteral("setupIdle")};
    quint64 currentIndex_ = noPageShown;
    bool closing_ = false;
};

// The first-run setup assistant: one shared controller while it is open; a new one is built each
// time it opens after closing.
class SetupWindowController final : public QObject {
    Q_OBJECT
public:
    // The shared controller, made on first use.
    static SetupWindowController* setupWindowController(std::shared_ptr<SchedulerControl> scheduler,
                                                        std::shared_ptr<NotificationCenter> center);
    // The shared controller while one exists.
    static SetupWindowController* current();

    QWidget* window() const { return window_; }
    SetupViewController* viewController() const { return viewController_; }
    const std::shared_ptr<NotificationCenter>& center() const { return center_; }

    void showWindow();
    // Closes the window, takes idle detection out of its waiting state, and drops the shared
    // controller.
    void close();

private:
    SetupWindowController(std::shared_ptr<SchedulerControl> scheduler, std::shared_ptr<NotificationCenter> center);
    ~SetupWindowController() override;

    std::shared_ptr<SchedulerControl> scheduler_;
    std::shared_ptr<NotificationCenter> center_;
    SetupWindow* window_ = nullptr;
    SetupViewController* viewController_ = nullptr;
    bool closed_ = false;
};

}  // namespace lumivex
