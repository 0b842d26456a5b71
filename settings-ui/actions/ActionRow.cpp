#include "settings-ui/actions/ActionRow.h"

#include "core/widgets/SymbolIcons.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/FieldBounds.h"
#include "settings-ui/actions/ActionOptions.h"
#include "settings-ui/actions/ActionsPageModel.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/base/ElidedLabel.h"
#include "settings-ui/base/FlowLayout.h"
#include "settings-ui/interval/IntervalPickerField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lumivex {

namespace {

using Stage = Break::Action::Stage;
constexpr int buttonClickedRow = 9;

int rowOfStage(Stage stage) { return stage == Stage::whenButtonClicked ? buttonClickedRow : int(stage); }

}  // namespace

QIcon fileTypeIcon(const QMimeType& type) {
    // Icon themes name few script types: the generic icon, then any script's.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("text-x-script"));
    return icon;
}

ActionHeader::ActionHeader(ActionsPageModel* model, ActionsView* view, QString identifier, QWidget* parent)
    : QFrame(parent), model_(model), view_(view), identifier_(std::move(identifier)) {
    setObjectName(QStringLiteral("actionHeader"));
    setToolTip(QStringLiteral("Drag this header to reorder the action."));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::AlternateBase));
    setPalette(p);
}

void ActionHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = event->position();
    event->accept();
}

void ActionHeader::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !view_ || model_->draggedActionIdentifier()) return;
    const QPointF delta = event->position() - *pressed_;
    if (std::hypot(delta.x(), delta.y()) < dragDistance) return;
    QWidget* viewport = view_->scrollArea()->viewport();
    const QPointF press = mapTo(viewport, pressed_->toPoint());
    const QRect header(mapTo(viewport, QPoint(0, 0)), size());
    pressed_.reset();
    view_->dragHeader(identifier_, press, header);
}

void ActionHeader::mouseReleaseEvent(QMouseEvent* event) {
    pressed_.reset();
    event->accept();
}

ActionRow::ActionRow(ActionsPageModel* model, std::shared_ptr<BreakAction> action, ActionsView* view, QWidget* parent)
    : QFrame(parent), model_(model), action_(std::move(action)) {
    setObjectName(QStringLiteral("actionRow"));
    setProperty("actionIdentifier", action_->identifier());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new ActionHeader(model_, view, action_->identifier(), this);
    // The icon leads and the preview and remove buttons end the first line. The title is whole
    // where the header has room for it beside the offset and the stage, which otherwise go on a
    // second line under it; it takes the line's spare width, so the menus of all rows line up at
    // its end, and is shortened only when even a line of its own is too narrow.
    auto* headerRow = new FlowLayout(header_, 6, 6);
    headerRow->setWrappedLinesUnderTrailing(true);
    headerRow->setContentsMargins(16, 12, 16, 12);
    icon_ = new QLabel(header_);
    icon_->setFixedWidth(20);
    title_ = new ElidedLabel(QString(), Qt::ElideRight, header_);
    title_->setObjectName(QStringLiteral("title"));
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    headerRow->addWidget(icon_, FlowLayout::Role::lead);
    headerRow->addWidget(title_, FlowLayout::Role::body);

    // The offset and the stage read as one phrase ("5 minutes Before Due") and so stay together,
    // beside the title or on the line under it.
    auto* timing = new QWidget(header_);
    timing->setObjectName(QStringLiteral("timing"));
    auto* timingLayout = new QHBoxLayout(timing);
    timingLayout->setContentsMargins(0, 0, 0, 0);
    timingLayout->setSpacing(6);
    offsetSlot_ = new QWidget(timing);
    offsetSlot_->setObjectName(QStringLiteral("offsetPicker"));
    const QString offsetHelp = QStringLiteral("How long before or after the stage to use this action.\n\n") +
                               FieldBounds::actionOffset.rangeText(QStringLiteral("seconds, minutes or hours"));
    offsetSlot_->setToolTip(offsetHelp);
    auto* offsetLayout = new QHBoxLayout(offsetSlot_);
    offsetLayout->setContentsMargins(0, 0, 0, 0);
    IntervalPickerFieldOptions offsetOptions;
    offsetOptions.includedUnits.assign(FieldBounds::clockUnits.begin(), FieldBounds::clockUnits.end());
    offsetOptions.minimumAmount = FieldBounds::actionOffset.lowest;
    offsetOptions.maximumAmount = FieldBounds::actionOffset.highest;
    offsetPicker_ = new IntervalPickerField(IntervalBinding{[this] { return action_->action()->offsetInterval(); },
                                                            [this](std::shared_ptr<Interval> value) {
                                                                action_->action()->setOffsetInterval(std::move(value));
                                                                model_->maintainControls();
                                                            }},
                                            offsetOptions, offsetSlot_);
    offsetPicker_->setToolTip(offsetHelp);
    offsetLayout->addWidget(offsetPicker_);
    timingLayout->addWidget(offsetSlot_);

    stage_ = new QComboBox(timing);
    stage_->setObjectName(QStringLiteral("stageMenu"));
    stage_->setAccessibleName(QStringLiteral("When to use this action"));
    stage_->setToolTip(QStringLiteral("When to use this action."));
    // As wide as nine letters of its stages, whatever the pane's width.
    stage_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    stage_->setMinimumContentsLength(9);
    stage_->setMaximumWidth(168);
    stage_->addItems({QStringLiteral("Before Due"), QStringLiteral("After Start"), QStringLiteral("After Fade In"),
                      QStringLiteral("Before Fade Out"), QStringLiteral("Before Finish"), QStringLiteral("After Done"),
                      QStringLiteral("After Postpone/Skip"), QStringLiteral("After Any End")});
    stage_->insertSeparator(8);
    stage_->addItem(QStringLiteral("When Button Clicked"));
    connect(stage_, &QComboBox::activated, this, [this](int row) {
        if (applying_ || row == 8) return;
        const Stage stage = row == buttonClickedRow ? Stage::whenButtonClicked : Stage(row);
        const auto& a = action_->action();
        a->setStage(stage);
        if (stage == Stage::whenButtonClicked && a->buttonTitle().isEmpty()) a->setButtonTitle(model_->title(*action_));
        model_->maintainControls();
    });
    timingLayout->addWidget(stage_);
    headerRow->addWidget(timing, FlowLayout::Role::body);

    preview_ = new QToolButton(header_);
    preview_->setObjectName(QStringLiteral("previewButton"));
    preview_->setAutoRaise(true);
    connect(preview_, &QToolButton::clicked, this, [this] { model_->togglePreview(action_); });
    headerRow->addWidget(preview_, FlowLayout::Role::trailing);

    remove_ = new QToolButton(header_);
    remove_->setObjectName(QStringLiteral("removeButton"));
    remove_->setAutoRaise(true);
    remove_->setIcon(zarvo_symbolImage(QStringLiteral("xmark.circle.fill")));
    remove_->setAccessibleName(QStringLiteral("Remove Action"));
    remove_->setToolTip(QStringLiteral("Remove this action."));
    connect(remove_, &QToolButton::clicked, this, [this] {
        ActionsPageHost* host = model_->host();
        if (!host) return;
        // Without asking: the row goes at once.
        if (const auto item = host->hostBreak()) item->removeAction(*action_);
        host->reloadContents();
    });
    headerRow->addWidget(remove_, FlowLayout::Role::trailing);
    column->addWidget(header_);

    buttonTitleRow_ = new QWidget(this);
    auto* titleRow = new QHBoxLayout(buttonTitleRow_);
    titleRow->setContentsMargins(32, 20, 16, 0);
    titleRow->addWidget(new QLabel(QStringLiteral("Button title:"), buttonTitleRow_));
    buttonTitle_ = new QLineEdit(buttonTitleRow_);
    buttonTitle_->setObjectName(QStringLiteral("buttonTitle"));
    buttonTitle_->setPlaceholderText(QStringLiteral("Run Action"));
    buttonTitle_->setToolTip(QStringLiteral("The title of this action’s button in the break control panel."));
    connect(buttonTitle_, &QLineEdit::textEdited, this, [this](const QString& text) {
        action_->action()->setButtonTitle(text);
        model_->maintainControls();
    });
    titleRow->addWidget(buttonTitle_, 1);
    column->addWidget(buttonTitleRow_);

    auto* optionsBox = new QWidget(this);
    auto* optionsLayout = new QHBoxLayout(optionsBox);
    optionsLayout->setContentsMargins(32, 20, 16, 20);
    options_ = ActionOptions::make(model_, action_, optionsBox);
    optionsLayout->addWidget(options_, 1);
    column->addWidget(optionsBox);
    if (options_->isEmpty()) optionsBox->hide();
    apply();
}

void ActionRow::apply() {
    applying_ = true;
    const auto& a = action_->action();
    const ActionIcon icon = a->icon();
    const QIcon image = icon.source == ActionIcon::Source::fileType ? fileTypeIcon(QMimeDatabase().mimeTypeForName(icon.name))
                                                                    : zarvo_symbolImage(icon.name);
    icon_->setPixmap(image.pixmap(20, 20));
    title_->setText(model_->title(*action_));
    title_->setToolTip(title_->text());
    const bool byButton = a->stage() == Stage::whenButtonClicked;
    offsetSlot_->setVisible(!byButton);
    offsetPicker_->refresh();
    stage_->setCurrentIndex(rowOfStage(a->stage()));
    const bool playing = model_->performing().contains(action_->identifier());
    preview_->setIcon(zarvo_symbolImage(playing ? QStringLiteral("stop.fill") : QStringLiteral("eye")));
    preview_->setAccessibleName(playing ? QStringLiteral("Stop Action") : QStringLiteral("Try Action"));
    preview_->setToolTip(playing ? QStringLiteral("Stop previewing this action.") : QStringLiteral("Preview this action."));
    preview_->setEnabled(model_->canTry(*action_) && !model_->runningShortcutPreviews().contains(action_->identifier()));
    buttonTitleRow_->setVisible(byButton);
    if (buttonTitle_->text() != a->buttonTitle()) buttonTitle_->setText(a->buttonTitle());
    options_->apply();
    applying_ = false;
}

}  // namespace lumivex
