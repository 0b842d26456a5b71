#pragma once

#include "messages/pane/MessagesPaneServices.h"
#include "messages/pane/MessagesView.h"
#include "platform/Subscription.h"
#include "platform/TimerFactory.h"
#include "settings-ui/base/AbstractDetailController.h"

#include <QMenu>
#include <QPointer>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lumivex {


// The Messages pane of the settings window: a header (options button that turns into a back
// button, the testing-mode label, the search) over the list of messages. Ctrl+F and Escape are
// taken only from key presses of the pane's own window. Main thread only.
class MessagesDetailController : public AbstractDetailController {
    Q_OBJECT
public:
    static inline const QString optionsToolTip = QStringLiteral("Messages Options");
    static inline const QString backToolTip = QStringLiteral("Back to Messages");
    static constexpr int optionsWidth = 44;
    static constexpr int backWidth = 94;
    static constexpr double testingInterval = 1.0;

    MessagesDetailController(std::shared_ptr<SettingsContext> context, MessagesPaneServices services,
                             QObject* parent = nullptr);
    ~MessagesDetailController() override;

    static QString identifier() { return QStringLiteral("messagesDetail"); }
    static QString displayName() { return QStringLiteral("Messages"); }
    static QString iconName() { return QStringLiteral("message"); }
    static std::optional<QColor> iconSelectionTint() { return std::nullopt; }

    bool prepare() override;

    bool isShowingMessage() const { return isShowingMessage_; }
    // Every assignment, also of the same value, brings the header in line.
    void setShowingMessage(bool showing);
    void showMessagesIndex();
    void showMessageIndexIfNeeded() { showMessagesIndex(); }
    void searchChanged();
    void messagesDidChange();
    void updateTestingLabel();
    // A fresh menu of the current state, as the options button pops it up.
    QMenu* makeOptionsMenu();
    void showOptionsMenu();
    void markAllRead();
    void toggleReceiveMessages();
    void toggleShowDuringBreaks();
    void toggleShowPromotions();

    QToolButton* optionsButton() const { return optionsButton_; }
    QLabel* testingLabel() const { return testingLabel_; }
    QLineEdit* searchField() const { return searchField_; }
    MessagesView* messagesView() const { return messagesView_; }
    bool hasTestingTimer() const { return testingDateTimer_ != nullptr; }
    bool hasKeyFilter() const { return keyFilter_ != nullptr; }
    // The last options menu popped up, while it exists.
    QMenu* lastMenu() const { return lastMenu_; }

    // The key rule for one key press; true when it was taken.
    bool handleKey(QObject* receiver, QKeyEvent* event);

protected:
    void buildView(QWidget* view) override;
    void viewWillAppear() override;
    void viewDidDisappear() override;

private:
    void updateTestingTimer();
    void toggle(bool current, const QString& key);
    QIcon optionsImage() const;

    MessagesPaneServices services_;
    QToolButton* optionsButton_ = nullptr;
    QLabel* testingLabel_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QFrame* separator_ = nullptr;
    QPointer<MessagesView> messagesView_;
    bool isShowingMessage_ = false;
    std::unique_ptr<QObject> keyFilter_;
    std::unique_ptr<Timer> testingDateTimer_;
    QPointer<QMenu> lastMenu_;
    Subscription changeObserver_;
};

}  // namespace lumivex
