#pragma once

#include "messages/DeliveredMessageStore.h"
#include "messages/pane/MessagesPaneServices.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lumivex {

// The action group of a message: its prompt and subtitle, then its buttons in a row or a column,
// or, once a single-choice or confirmation group is answered, the answered line and confirmation.
// A click records the choice with the engine before the action does anything. Follows the
// engine's list, so an answer replaces the buttons at once.
class MessageActionsView : public QWidget {
    Q_OBJECT
public:
    MessageActionsView(MessagesPaneServices services, DeliveredMessage message, QWidget* parent = nullptr);

    void perform(const MessageAction& action);
    QList<QPushButton*> buttons() const;
    bool isHorizontal() const { return horizontal_; }
    // None until answered.
    QLabel* answeredLabel() const { return answered_; }
    QLabel* promptLabel() const { return prompt_; }
    QLabel* confirmationLabel() const { return confirmation_; }

private:
    void rebuild();

    MessagesPaneServices services_;
    DeliveredMessage message_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLabel* answered_ = nullptr;
    QLabel* confirmation_ = nullptr;
    bool horizontal_ = false;
};

}  // namespace lumivex
