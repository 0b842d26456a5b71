#include "settings-ui/actions/ActionRow.h"

#include "core/widgets/SymbolIcons.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "settings-ui/actions/ActionOptions.h"
#include "settings-ui/actions/ActionsPageModel.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/interval/IntervalPickerField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

// The action's title gives way first when the pane is narrow: shortened with an ellipsis, whole in
// its tool tip, so the row never grows wider than the pane.
class ElidedTitle final : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        fit();
    }
    QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("Mm\u2026")), QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, width())); }
    QString full_;
};

// The header's controls on one line: the title takes what the others leave, and the stage menu
// gives up any width beyond its least before the title is shortened. A pane too narrow for one
// line puts the offset and the stage on a second line under the title, so the header never grows
// wider than the pane.
class HeaderLayout final : public QLayout {
public:
    enum Slot { icon, title, offset, stage, preview, remove, slotCount };
    explicit HeaderLayout(QWidget* parent) : QLayout(parent) {}
    ~HeaderLayout() override {
        for (QLayoutItem* item : items_) delete item;
    }

    void set(Slot slot, QWidget* widget) {
        addChildWidget(widget);
        items_[slot] = new QWidgetItem(widget);
        invalidate();
    }
    void addItem(QLayoutItem* item) override { delete item; }
    int count() const override { return slotCount; }
    QLayoutItem* itemAt(int index) const override { return index >= 0 && index < slotCount ? items_[index] : nullptr; }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= slotCount) return nullptr;
        QLayoutItem* item = items_[index];
        items_[index] = nullptr;
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override {
        const QSize least = minimumSize();
        return {std::max(least.width(), oneLine(true) + margins()), least.height()};
    }
    QSize minimumSize() const override {
        // Two lines: the title line, and the timing line under the title.
        const int top = width(icon) + gap(icon) + min(title) + gap(title) + width(preview) + gap(preview) + width(remove);
        const int bottom = width(icon) + gap(icon) + width(offset) + gap(offset) + min(stage);
        return {std::max(top, bottom) + margins(), heightForWidth(oneLine(false) + margins())};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    bool shown(Slot slot) const { return items_[slot] && !items_[slot]->isEmpty(); }
    int width(Slot slot) const { return shown(slot) ? items_[slot]->sizeHint().width() : 0; }
    int min(Slot slot) const { return shown(slot) ? items_[slot]->minimumSize().width() : 0; }
    int height(Slot slot) const { return shown(slot) ? items_[slot]->sizeHint().height() : 0; }
    int gap(Slot slot) const { return shown(slot) ? spacing() : 0; }
    int margins() const { return contentsMargins().left() + contentsMargins().right(); }
    // The stage menu at its natural width, the same in every row, so that the menus line up.
    int stageWidest() const { return shown(stage) ? std::min(items_[stage]->sizeHint().width(), items_[stage]->maximumSize().width()) : 0; }
    // The width of one line, with the title and the stage menu whole or at their least.
    int oneLine(bool whole) const {
        int sum = 0;
        for (int s = 0; s < slotCount; ++s) {
            const Slot slot = Slot(s);
            sum += gap(slot) + (slot == title ? (whole ? width(title) : min(title))
                                : slot == stage ? (whole ? stageWidest() : min(stage))
                                                : width(slot));
        }
        return sum - spacing();
    }
    int arrange(const QRect& rect, bool apply) const {
        const QRect area = rect.marginsRemoved(contentsMargins());
        const int available = area.width();
        const auto place = [&](Slot slot, int x, int top, int lineHeight, int w) {
            if (apply && shown(slot)) items_[slot]->setGeometry(QRect(x, top + (lineHeight - height(slot)) / 2, w, height(slot)));
            return shown(slot) ? x + w + spacing() : x;
        };
        int lineHeight = 0;
        for (int s = 0; s < slotCount; ++s) lineHeight = std::max(lineHeight, height(Slot(s)));
        if (available >= oneLine(false)) {
            const int rest = available - (oneLine(false) - min(title) - min(stage));
            const int stageWidth = shown(stage) ? std::clamp(rest - width(title), min(stage), std::max(min(stage), stageWidest())) : 0;
            int x = area.left();
            x = place(icon, x, area.top(), lineHeight, width(icon));
            x = place(title, x, area.top(), lineHeight, rest - stageWidth);
            x = place(offset, x, area.top(), lineHeight, width(offset));
            x = place(stage, x, area.top(), lineHeight, stageWidth);
            x = place(preview, x, area.top(), lineHeight, width(preview));
            place(remove, x, area.top(), lineHeight, width(remove));
            return lineHeight + contentsMargins().top() + contentsMargins().bottom();
        }
        const int titleLine = std::max({height(icon), height(title), height(preview), height(remove)});
        const int buttons = width(preview) + gap(preview) + width(remove);
        int x = place(icon, area.left(), area.top(), titleLine, width(icon));
        place(title, x, area.top(), titleLine, std::max(0, area.right() + 1 - buttons - spacing() - x));
        place(remove, place(preview, area.right() + 1 - buttons, area.top(), titleLine, width(preview)), area.top(), titleLine,
              width(remove));
        const int second = area.top() + titleLine + spacing();
        const int timingLine = std::max(height(offset), height(stage));
        const int afterOffset = place(offset, x, second, timingLine, width(offset));
        place(stage, afterOffset, second, timingLine, std::clamp(area.right() + 1 - afterOffset, min(stage), std::max(min(stage), stageWidest())));
        return titleLine + spacing() + timingLine + contentsMargins().top() + contentsMargins().bottom();
    }

    QLayoutItem* items_[slotCount] = {};
};

}  // namespace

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
    auto* headerRow = new HeaderLayout(header_);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(6);
    icon_ = new QLabel(header_);
    icon_->setFixedWidth(20);
    title_ = new ElidedTitle(header_);
    title_->setObjectName(QStringLiteral("title"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    headerRow->set(HeaderLayout::icon, icon_);
    headerRow->set(HeaderLayout::title, title_);

    offsetSlot_ = new QWidget(header_);
    offsetSlot_->setObjectName(QStringLiteral("offsetPicker"));
    offsetSlot_->setToolTip(QStringLiteral("How long before or after the stage to use this action."));
    auto* offsetLayout = new QHBoxLayout(offsetSlot_);
    offsetLayout->setContentsMargins(0, 0, 0, 0);
    IntervalPickerFieldOptions offsetOptions;
    offsetOptions.includedUnits = {Interval::Units::second, Interval::Units::minute, Interval::Units::hour};
    offsetOptions.minimumAmount = 0;
    offsetOptions.maximumAmount = 999;
    offsetPicker_ = new IntervalPickerField(IntervalBinding{[this] { return action_->action()->offsetInterval(); },
                                                            [this](std::shared_ptr<Interval> value) {
                                                                action_->action()->setOffsetInterval(std::move(value));
                                                                model_->maintainControls();
                                                            }},
                                            offsetOptions, offsetSlot_);
    offsetPicker_->setToolTip(QStringLiteral("How long before or after the stage to use this action."));
    offsetLayout->addWidget(offsetPicker_);
    headerRow->set(HeaderLayout::offset, offsetSlot_);

    stage_ = new QComboBox(header_);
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
    headerRow->set(HeaderLayout::stage, stage_);

    preview_ = new QToolButton(header_);
    preview_->setObjectName(QStringLiteral("previewButton"));
    preview_->setAutoRaise(true);
    connect(preview_, &QToolButton::clicked, this, [this] { model_->togglePreview(action_); });
    headerRow->set(HeaderLayout::preview, preview_);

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
    headerRow->set(HeaderLayout::remove, remove_);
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
    const QIcon image = icon.source == ActionIcon::Source::fileType ? QIcon::fromTheme(icon.themeIconName)
                                                                    : zarvo_symbolImage(icon.name);
    icon_->setPixmap(image.pixmap(20, 20));
    static_cast<ElidedTitle*>(title_)->setFullText(model_->title(*action_));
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
