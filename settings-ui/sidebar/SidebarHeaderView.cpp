/*
 * Builds the header's four buttons and keeps them in step with the model. A click looks up the
 * model's action handler and passes it the button's action name, an empty identifier and the
 * button itself. Changes to the pause state, the hide flag or the rows lead to update, which
 * refreshes the pause button and then hands the buttons to the same handler under the "anchor"
 * action.
 */
#include "settings-ui/sidebar/SidebarHeaderView.h"

#include "core/widgets/SymbolIcons.h"

#include <QHBoxLayout>

namespace lumivex {

SidebarHeaderView::SidebarHeaderView(SidebarContentModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedHeight(height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 2, 12, 0);
    layout->setSpacing(8);
    // The stretch comes before the buttons, so it takes up the spare width and gathers them at the
    // trailing edge.
    layout->addStretch();
    add_ = make(QStringLiteral("Add"), QStringLiteral("AddTemplate"),
                QStringLiteral("Add a new break or duplicate the selected break."), QStringLiteral("add"));
    pause_ = make(QStringLiteral("Pause"), QStringLiteral("PopupPauseTemplate"), QStringLiteral("Pause or resume all breaks."),
                  QStringLiteral("pause"));
    actions_ = make(QStringLiteral("Actions"), QStringLiteral("PopupActionTemplate"), QStringLiteral("Click for useful actions."),
                    QStringLiteral("actions"));
    help_ = make(QStringLiteral("Help"), QStringLiteral("PopupHelpTemplate"), QStringLiteral("View help and related web pages."),
                 QStringLiteral("help"));
    for (QToolButton* button : {add_, pause_, actions_, help_}) layout->addWidget(button);
    // The three signals have the same signature, which lets one loop connect them. The connections
    // and the first update come after the buttons are made, because update uses all four.
    for (auto signal : {&SidebarContentModel::pausedChanged, &SidebarContentModel::hidePauseChanged,
                        &SidebarContentModel::rowsChanged})
        connect(model, signal, this, &SidebarHeaderView::update);
    update();
}

QToolButton* SidebarHeaderView::make(const QString& title, const QString& image, const QString& help,
                                     const QString& action) {
    auto* button = new QToolButton(this);
    // The action doubles as the object name: button() finds the widget by it, and update sends it
    // as the identifier of the anchor.
    button->setObjectName(action);
    button->setText(title);
    button->setAccessibleName(title);
    button->setToolTip(help);
    // Remembers which image the icon came from, since a QIcon cannot be asked for it; update and
    // imageName read it back.
    button->setProperty("imageName", image);
    button->setIcon(zarvo_symbolImage(image));
    // When no icon could be made for the image name, the title is shown so that the button is not
    // blank.
    button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, button, action] {
        if (model_ && model_->actionHandler()) model_->actionHandler()(action, QString(), button);
    });
    return button;
}

// Gives null for an action that has no button, which imageName turns into an empty string.
QToolButton* SidebarHeaderView::button(const QString& action) const { return findChild<QToolButton*>(action); }

QString SidebarHeaderView::imageName(const QString& action) const {
    QToolButton* b = button(action);
    return b ? b->property("imageName").toString() : QString();
}

void SidebarHeaderView::update() {
    if (!model_) return;
    const bool paused = model_->paused();
    const QString image = paused ? QStringLiteral("ResumeTemplate") : QStringLiteral("PopupPauseTemplate");
    // The rows change every second while the window is open: a button given its own text or a new
    // icon again lays out and repaints the whole window, so only a real change is passed on.
    const QString title = paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    // A new button starts out as Pause, so the first update of a model that is not paused changes
    // neither text nor icon.
    if (pause_->text() != title) {
        pause_->setText(title);
        pause_->setAccessibleName(title);
    }
    if (pause_->property("imageName").toString() != image) {
        pause_->setProperty("imageName", image);
        pause_->setIcon(zarvo_symbolImage(image));
    }
    pause_->setVisible(!model_->hidePause());
    // Pausing needs something to pause: with no break among the rows, as in an empty list, the
    // button stays in place but is disabled. Hiding it depends on the model's flag alone.
    bool anyBreak = false;
    for (const auto& row : model_->rows()) anyBreak = anyBreak || row.isBreak;
    pause_->setEnabled(anyBreak);
    // The controller always holds the buttons that stand for the header now.
    if (model_->actionHandler())
        for (QToolButton* button : {add_, pause_, actions_, help_})
            model_->actionHandler()(QStringLiteral("anchor"), button->objectName(), button);
}

}  // namespace lumivex
