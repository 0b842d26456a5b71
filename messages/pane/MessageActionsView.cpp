/*
 * Builds the widgets for a message's action group and carries out the action behind a clicked
 * button. Each rebuild replaces the whole content widget, using the newest record the manager has
 * for the message. A click goes to perform, which records the choice with the manager first; the
 * manager's deliveredMessagesChanged signal leads back to rebuild, where an answered group shows
 * its answer in place of the buttons. Without a manager the view shows the message it was given
 * and records nothing.
 */
#include "messages/pane/MessageActionsView.h"

#include "core/widgets/SymbolIcons.h"
#include "messages/MessageIconColor.h"
#include "messages/MessagesManager.h"
#include "messages/pane/MessageActionRules.h"
#include "messages/pane/MessageLinkPolicy.h"
#include "messages/pane/PaneLabels.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

QLabel* plainActionLabel(const QString& text, QWidget* parent) { return messagePlainLabel(text, parent); }
void makeActionSecondary(QLabel* label) { makeMessageSecondary(label); }

}  // namespace

MessageActionsView::MessageActionsView(MessagesPaneServices services, DeliveredMessage message, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), message_(std::move(message)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 8, 0, 0);
    if (services_.manager)
        connect(services_.manager.get(), &MessagesManager::deliveredMessagesChanged, this, &MessageActionsView::rebuild);
    rebuild();
}

void MessageActionsView::rebuild() {
    // hide takes the old content off the screen at once, while deleteLater leaves its button alive
    // until the click has been dealt with.
    if (content_) {
        // A button of it may be the one whose click got us here.
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // These labels belong to the old content. They stay null unless set again below, so the
    // accessors never return a label about to be deleted.
    prompt_ = answered_ = confirmation_ = nullptr;
    content_ = new QWidget(this);
    layout_->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    // A message without an action group leaves an empty content widget.
    if (!message_.publication.actionGroup) return;
    const MessageActionGroup& group = *message_.publication.actionGroup;
    // message_ is the copy from construction and does not learn of later choices, so the record is
    // looked up anew on each rebuild.
    const DeliveredMessage record =
        services_.manager ? currentMessage(message_, services_.manager->deliveredMessages()) : message_;

    if (group.prompt) {
        prompt_ = plainActionLabel(*group.prompt, content_);
        QFont bold = prompt_->font();
        bold.setBold(true);
        prompt_->setFont(bold);
        column->addWidget(prompt_);
    }
    if (group.subtitle) {
        auto* subtitle = plainActionLabel(*group.subtitle, content_);
        makeActionSecondary(subtitle);
        column->addWidget(subtitle);
    }
    if (showsAnsweredLine(group, record)) {
        // showsAnsweredLine has just found this choice, so the optional holds a value.
        const MessageAction chosen = *selectedAction(group, record);
        auto* line = new QHBoxLayout;
        auto* mark = new QLabel(content_);
        const QColor green(0x28, 0xA7, 0x45);
        mark->setPixmap(tintedSymbolPixmap(zarvo_symbolImage(QStringLiteral("checkmark.circle.fill")), green, 16,
                                           devicePixelRatioF()));
        answered_ = plainActionLabel(tr("Selected: %1").arg(chosen.title), content_);
        QPalette palette = answered_->palette();
        palette.setColor(QPalette::WindowText, green);
        answered_->setPalette(palette);
        line->addWidget(mark);
        line->addWidget(answered_, 1);
        column->addLayout(line);
        if (group.confirmation) {
            confirmation_ = plainActionLabel(*group.confirmation, content_);
            column->addWidget(confirmation_);
        }
        return;
    }

    horizontal_ = prefersHorizontalLayout(group);
    auto* buttons = new QBoxLayout(horizontal_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (const MessageAction& action : group.actions) {
        auto* item = new QVBoxLayout;
        auto* button = new QPushButton(content_);
        // A catalog title is text, not a mnemonic.
        button->setText(QString(action.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(action.id);
        // The action is captured by value because the click comes long after this loop has ended.
        connect(button, &QPushButton::clicked, this, [this, action] { perform(action); });
        item->addWidget(button, 0, Qt::AlignLeft);
        if (action.subtitle) {
            auto* caption = plainActionLabel(*action.subtitle, content_);
            QFont small = caption->font();
            // The caption is scaled from the label's own font: 12 points become 10.2.
            small.setPointSizeF(small.pointSizeF() * 0.85);
            caption->setFont(small);
            makeActionSecondary(caption);
            item->addWidget(caption);
        }
        buttons->addLayout(item);
    }
    // The stretch takes the spare width, keeping a row of buttons together at its leading edge.
    if (horizontal_) buttons->addStretch();
    column->addLayout(buttons);
}

QList<QPushButton*> MessageActionsView::buttons() const {
    // Searches the present content only, so buttons of a replaced one that still await deletion
    // are not listed.
    return content_ ? content_->findChildren<QPushButton*>() : QList<QPushButton*>();
}

void MessageActionsView::perform(const MessageAction& action) {
    // The choice is saved before anything it opens can take the user elsewhere.
    if (services_.manager) services_.manager->recordActionChoice(action, message_.publication.id);
    // An action that lacks its destination or URL, or a settings action without a handler, opens
    // nothing, yet its choice has been recorded above.
    switch (action.kind) {
    case MessageAction::Kind::settings:
        if (action.destination && services_.openDestination) services_.openDestination(*action.destination);
        break;
    case MessageAction::Kind::external:
        if (action.url) openLinkIfAllowed(*action.url, services_.openLink);
        break;
    // Nothing is opened for these kinds; recording the choice is all that happens here.
    case MessageAction::Kind::support:
    case MessageAction::Kind::surveyResponse:
        break;
    }
}

}  // namespace lumivex
