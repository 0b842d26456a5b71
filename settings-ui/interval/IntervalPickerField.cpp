/*
 * Draws the two-cell interval editor and turns Qt events into calls on the state object, which
 * holds the editing rules. The cells pass keys, clicks and focus changes to the state, and the
 * state answers through two hooks set in the constructor: one refreshes the cells, the other moves
 * keyboard focus. Focus moved by the hook comes back as a focus-in event, which is reported only
 * if the state has not recorded it yet, so the exchange ends there. The destructor takes the hooks
 * off and deletes the cells while the state still exists.
 */
#include "settings-ui/interval/IntervalPickerField.h"

#include "platform/MainQueue.h"
#include "settings-ui/base/FieldCommands.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace lumivex {

// One of the two cells: a focusable title that hands its clicks and keys to the field's state.
class IntervalPickerFieldCell final : public QWidget {
public:
    IntervalPickerFieldCell(IntervalPickerField* field, IntervalPickerField::Part part)
        : QWidget(field), field_(field), part_(part) {
        setFocusPolicy(Qt::StrongFocus);
        // The highlight drawn in paintEvent() marks the cell in place of the native focus ring.
        setAttribute(Qt::WA_MacShowFocusRect, false);
    }

    QString title() const {
        const auto& state = field_->state();
        return part_ == IntervalPickerField::Part::amount ? state.amountText() : state.unitsTitle();
    }

protected:
    // Keys are caught here rather than in keyPressEvent() because QWidget::event() uses Tab and
    // Backtab for focus changes before that handler is called. The state must see them first, to
    // move between the cells.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const auto answer = field_->state().handleKeyPress({key->key(), key->text(), key->modifiers()});
            if (answer == IntervalPickerFieldState::KeyAnswer::handled) {
                key->accept();
                return true;
            }
            // Unhandled keys pass on: Tab and Shift+Tab then leave the field.
        }
        return QWidget::event(event);
    }
    // Qt gives focus by click before it delivers the press, so focusInEvent() has already run.
    // That handler selects nothing for a mouse reason, so a first click still finds the cell
    // unselected and selects it instead of opening the menu.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        field_->cellClicked(part_);
    }
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        // Reached by Tab: the cell shows it is where typing goes, as a click shows it.
        if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) &&
            !field_->state().isSelected(part_))
            return field_->state().selectPart(part_);
        // Skipped when the state already names this cell: its queued refocus records the part
        // before it moves the focus, and a second report would call the focus listener again.
        if (field_->state().focusedPart() != part_)
            field_->state().handleFocusChange(part_);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        // The cell's own menu keeps the field's focus; the other cell reports its own focus-in.
        if (event->reason() == Qt::PopupFocusReason)
            return;
        // Focus passing to the other cell stays within the field: the edit goes on there.
        if (QWidget* next = QApplication::focusWidget(); next && next != this && field_->isAncestorOf(next))
            return;
        // Reached also when no widget has the focus, as when the window is deactivated, so a
        // waiting edit is taken then too. The test keeps a late focus-out from clearing a part
        // recorded since.
        if (field_->state().focusedPart() == part_)
            field_->state().handleFocusChange(std::nullopt);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = field_->state().isSelected(part_) && isEnabled();
        const QRectF box = QRectF(rect());
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(box, 4, 4);
            painter.fillPath(path, palette().color(QPalette::Highlight));
        }
        painter.setPen(selected ? QColor(Qt::white)
                                : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                  QPalette::WindowText));
        const Qt::Alignment align =
            Qt::AlignVCenter | (part_ == IntervalPickerField::Part::amount ? Qt::AlignRight : Qt::AlignLeft);
        // The inset leaves a gap between amount and units. With the default widths the amount's
        // text ends at x = 30 and the units' text starts at x = 34, either side of the shared edge
        // at 32.
        painter.drawText(box.adjusted(2, 0, -2, 0), int(align), title());
    }

private:
    IntervalPickerField* field_;
    IntervalPickerField::Part part_;
};

namespace {

// The Edit menu's Undo and Delete act on what is typed into the field; nothing else of the menu
// has text here to act on.
class IntervalFieldCommands final : public FieldCommandHandler {
public:
    explicit IntervalFieldCommands(IntervalPickerField* field) : FieldCommandHandler(field), field_(field) {}

    // These conditions match the guards in undoTyping() and deleteSelection(), so a command is
    // offered just when it would do something. Keep the two places in step.
    std::optional<bool> canPerform(FieldCommand command) const override {
        const auto& state = field_->state();
        if (command == FieldCommand::undo) return state.hasPendingEdit();
        if (command == FieldCommand::deleteSelection)
            return state.isActive() && state.selectedPart() == IntervalPickerField::Part::amount;
        return false;
    }
    bool perform(FieldCommand command) override {
        if (command == FieldCommand::undo) field_->state().undoTyping();
        else if (command == FieldCommand::deleteSelection) field_->state().deleteSelection();
        return true;
    }

private:
    IntervalPickerField* field_;
};

}  // namespace

IntervalPickerField::IntervalPickerField(IntervalBinding interval, IntervalPickerFieldOptions options,
                                         QWidget* parent, std::shared_ptr<MainQueue> queue)
    : QWidget(parent) {
    if (!queue)
        queue = MainQueue::system();
    state_ = std::make_unique<IntervalPickerFieldState>(std::move(interval), std::move(options), std::move(queue));
    // The options parameter was moved into the state above, so sizes are read from the state's
    // copy.
    const auto& o = state_->options();
    amount_ = new IntervalPickerFieldCell(this, Part::amount);
    amount_->setObjectName(QStringLiteral("amountCell"));
    amount_->setAccessibleName(tr("Duration Amount"));
    units_ = new IntervalPickerFieldCell(this, Part::units);
    units_->setObjectName(QStringLiteral("unitsCell"));
    units_->setAccessibleName(tr("Duration Units"));
    setTabOrder(amount_, units_);

    // The cell group: 2 points of padding around the two cells, then 8 points to the stepper.
    amount_->setGeometry(QRect(2, 2, int(o.amountCellWidth), int(o.cellHeight)));
    units_->setGeometry(QRect(2 + int(o.amountCellWidth), 2, int(o.unitCellWidth), int(o.cellHeight)));
    // With the defaults this is 30 + 70 + 4 + 8 = 112, and the 13-point stepper then ends at the
    // picker width of 125. paintEvent() repeats the sum for the backing, so change both together.
    const int stepperX = int(o.amountCellWidth + o.unitCellWidth) + 4 + 8;
    // Rounded down: a height of 22 gives 10, so the buttons cover 0 to 10 and 12 to 22 with 2
    // points between them.
    const int half = int((o.pickerHeight - 1) / 2);
    const auto makeButton = [this, &o](Qt::ArrowType arrow, const QString& name, const QString& title, const QString& help) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        // A click on the stepper must leave the focus in the cell. Otherwise the cell would report
        // a focus loss, and the value being typed would be taken before the step instead of being
        // stepped while it waits.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(title);
        button->setToolTip(help);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(int(o.stepperWidth) - 4, 6));
        return button;
    };
    increase_ = makeButton(Qt::UpArrow, QStringLiteral("increaseButton"), tr("Increase Duration"),
                           tr("Increase the selected amount or unit."));
    decrease_ = makeButton(Qt::DownArrow, QStringLiteral("decreaseButton"), tr("Decrease Duration"),
                           tr("Decrease the selected amount or unit."));
    increase_->setGeometry(stepperX, 0, int(o.stepperWidth), half);
    decrease_->setGeometry(stepperX, int(o.pickerHeight) - half, int(o.stepperWidth), half);
    connect(increase_, &QToolButton::clicked, this, [this] { state_->increment(); });
    connect(decrease_, &QToolButton::clicked, this, [this] { state_->decrement(); });
    setFixedSize(int(o.pickerWidth), int(o.pickerHeight));
    // Focus given to the field as a whole lands in the amount cell.
    setFocusProxy(amount_);
    new IntervalFieldCommands(this);

    // One key can call this several times. update() only schedules a repaint, so the calls merge
    // into one paint.
    state_->changed = [this] {
        amount_->setAccessibleDescription(state_->amountText());
        units_->setAccessibleDescription(state_->unitsTitle());
        amount_->update();
        units_->update();
    };
    // The refocus is queued and may run once the field is hidden, hence the visibility test. The
    // reason must not be a Tab reason, or focusInEvent() could take it for the user tabbing in and
    // select the part anew.
    state_->moveFocus = [this](Part part) {
        QWidget* cell = part == Part::amount ? amountCell() : unitsCell();
        if (!cell->hasFocus() && isVisible())
            cell->setFocus(Qt::OtherFocusReason);
    };
    // Comes after the hooks are set, so this first sync also fills the accessible descriptions.
    state_->syncFromInterval();
}

IntervalPickerField::~IntervalPickerField() {
    // Both hooks use the cells, so they go before the cells do.
    state_->changed = nullptr;
    state_->moveFocus = nullptr;
    // Gone before the field: a cell that holds the focus would otherwise be told it lost it from
    // the field's base destructor, and ask the field (by then a bare widget, its state gone).
    setFocusProxy(nullptr);
    delete amount_;
    delete units_;
}

QWidget* IntervalPickerField::amountCell() const { return amount_; }
QWidget* IntervalPickerField::unitsCell() const { return units_; }

void IntervalPickerField::refresh() { state_->refresh(); }

// Built anew for each opening, so titles and check marks follow the value shown at that moment, a
// waiting edit included. The handlers copy the amount or unit because the item list ends with this
// function, while the menu lives on.
QMenu* IntervalPickerField::makeMenu(Part part) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto items = part == Part::amount ? state_->amountMenu() : state_->unitsMenu();
    for (const auto& item : items) {
        if (item.separatorBefore)
            menu->addSeparator();
        QAction* action = menu->addAction(item.title);
        action->setCheckable(true);
        action->setChecked(item.checked);
        if (part == Part::amount)
            connect(action, &QAction::triggered, this, [this, amount = item.amount] { state_->setAmount(amount); });
        else
            connect(action, &QAction::triggered, this, [this, units = item.units] { state_->setUnits(units); });
    }
    return menu;
}

void IntervalPickerField::cellClicked(Part part) {
    if (!state_->isSelected(part)) {
        state_->selectPart(part);
        return;
    }
    QWidget* cell = part == Part::amount ? amountCell() : unitsCell();
    // popup() returns at once. The choice arrives later through the action's handler.
    makeMenu(part)->popup(cell->mapToGlobal(QPoint(0, cell->height())));
}

void IntervalPickerField::paintEvent(QPaintEvent*) {
    const auto& o = state_->options();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-point outline is centred on this path, so half a point of inset keeps it inside the
    // group: by default the path runs from 0.5 to 103.5 and the stroke covers 0 to 104.
    const QRectF group(0.5, 0.5, o.amountCellWidth + o.unitCellWidth + 4 - 1, o.pickerHeight - 1);
    QPainterPath path;
    path.addRoundedRect(group, 6, 6);
    // Tints are the text colour at low opacity, so they follow the palette in light and dark
    // appearance.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.3 * 0.12);
    painter.fillPath(path, fill);
    QColor stroke = palette().color(QPalette::WindowText);
    stroke.setAlphaF(0.15);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);
    // The stepper's backing.
    const int stepperX = int(o.amountCellWidth + o.unitCellWidth) + 4 + 8;
    QPainterPath stepper;
    stepper.addRoundedRect(QRectF(stepperX, 0, o.stepperWidth, o.pickerHeight), 7, 7);
    QColor stepperFill = palette().color(QPalette::WindowText);
    stepperFill.setAlphaF(0.9 * 0.1);
    painter.fillPath(stepper, stepperFill);
}

// Hiding a parent, such as a settings page, also sends this to the field, so a waiting edit is
// taken when the page goes out of sight.
void IntervalPickerField::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    state_->disappear();
}

void IntervalPickerField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
}

}  // namespace lumivex
