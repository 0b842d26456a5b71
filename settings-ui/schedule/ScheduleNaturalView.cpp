/*
 * Builds two groups of controls for the selected break's schedule and keeps them in step with it.
 * The constructors make the widgets once and tie each control to a binding of the page model, so
 * an edit runs from control to binding to schedule, and the model then does its follow-up. The two
 * apply() methods carry values the other way, from schedule to controls. They must not set off the
 * bindings again, so the check boxes are set with their signals blocked and the pop-ups listen
 * only to choices made by the user.
 */
#include "settings-ui/schedule/ScheduleNaturalView.h"

#include "model/break/FieldBounds.h"
#include "settings-ui/base/FlowLayout.h"
#include "settings-ui/schedule/ScheduleHighlightViews.h"
#include "settings-ui/schedule/ScheduleNativePickers.h"
#include "settings-ui/schedule/SchedulePageModel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

namespace lumivex {

namespace {

using Units = Interval::Units;
// The interval fields of both views offer these same units.
const std::vector<Units> naturalUnits(FieldBounds::clockUnits.begin(), FieldBounds::clockUnits.end());

// The row is returned with its layout installed, so callers add their controls through
// row->layout(). The parent owns it.
QWidget* naturalRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    tagScheduleHighlightRow(row, {QStringLiteral("break.selected.schedule.natural")});
    // The interval goes below its check box in a narrow pane.
    auto* layout = new FlowLayout(row);
    layout->setContentsMargins(0, 0, 16, 0);
    return row;
}

// setChecked() emits toggled when the state changes, and toggled is bound to a model write.
// Without the blocker, apply() would write the value it had just read, and scheduleDidChange()
// would emit changed() in the middle of a refresh. Signals come back on when the blocker leaves
// scope.
void setCheckedQuietly(QCheckBox* check, bool on) {
    const QSignalBlocker blocker(check);
    check->setChecked(on);
}

const QString priorityHelp =
    QStringLiteral("Drag breaks in the sidebar to change their priority; higher priority breaks are at the top.");

}  // namespace

// The model must not be null, as its interval bindings are made here. No break needs to be
// selected yet: a binding looks up the break each time it is used. The controls show the break's
// values only after apply().
ScheduleNaturalView::ScheduleNaturalView(SchedulePageModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    QWidget* idleRow = naturalRow(this);
    idleRow->layout()->addWidget(new QLabel(QStringLiteral("When taking a natural break (the computer is idle):"), idleRow));
    idle_ = new QComboBox(idleRow);
    idle_->setObjectName(QStringLiteral("idlePopUp"));
    idle_->setAccessibleName(QStringLiteral("When taking a natural break"));
    // Only the list of items is taken from this default schedule. The selection and the help text
    // come from the real one in apply().
    setSchedulePopUpItems(idle_, scheduleIdleState(Break::Schedule()).items);
    // activated fires for a user's choice and not for a selection made in code, so apply() needs
    // no blocker here. The item's data, not its index, is the enum value that is stored.
    connect(idle_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { model_->enumBinding(ScheduleField::idle).set(idle_->itemData(index).toInt()); });
    idleRow->layout()->addWidget(idle_);

    QWidget* resetRow = naturalRow(this);
    resetWhenIdle_ = new QCheckBox(QStringLiteral("Reset this break after a natural break longer than"), resetRow);
    resetWhenIdle_->setObjectName(QStringLiteral("resetWhenIdleCheck"));
    resetWhenIdle_->setToolTip(QStringLiteral("Including idle, screensaver, or sleep."));
    resetWhenIdleInterval_ = makeScheduleIntervalField(model->intervalBinding(ScheduleField::resetWhenIdleInterval),
                                                       naturalUnits, FieldBounds::naturalBreak.lowest,
                                                       FieldBounds::naturalBreak.highest, resetRow);
    resetWhenIdleInterval_->setObjectName(QStringLiteral("resetWhenIdlePicker"));
    resetWhenIdleInterval_->setToolTip(FieldBounds::naturalBreak.rangeText(QStringLiteral("seconds, minutes or hours")));
    resetRow->layout()->addWidget(resetWhenIdle_);
    resetRow->layout()->addWidget(resetWhenIdleInterval_);

    QWidget* higherRow = naturalRow(this);
    resetAfterHigher_ =
        new QCheckBox(QStringLiteral("Reset this break after finishing one with a higher priority"), higherRow);
    resetAfterHigher_->setObjectName(QStringLiteral("resetAfterHigherCheck"));
    resetAfterHigher_->setToolTip(priorityHelp);
    higherRow->layout()->addWidget(resetAfterHigher_);

    QWidget* skipRow = naturalRow(this);
    skipForHigher_ = new QCheckBox(QStringLiteral("Skip this break if one with a higher priority is due within"), skipRow);
    skipForHigher_->setObjectName(QStringLiteral("skipForHigherCheck"));
    skipForHigher_->setToolTip(priorityHelp);
    // This interval has the same limits as the reset interval above.
    skipForHigherInterval_ = makeScheduleIntervalField(
        model->intervalBinding(ScheduleField::skipForHigherPriorityInterval), naturalUnits, FieldBounds::naturalBreak.lowest,
        FieldBounds::naturalBreak.highest, skipRow);
    skipForHigherInterval_->setObjectName(QStringLiteral("skipForHigherPicker"));
    skipForHigherInterval_->setToolTip(FieldBounds::naturalBreak.rangeText(QStringLiteral("seconds, minutes or hours")));
    skipRow->layout()->addWidget(skipForHigher_);
    skipRow->layout()->addWidget(skipForHigherInterval_);

    for (QWidget* row : {idleRow, resetRow, higherRow, skipRow}) column->addWidget(row);

    // The connection outlives this constructor, so field is captured by value. The binding is made
    // afresh on each toggle and acts on the break selected at that moment.
    const auto bindCheck = [this](QCheckBox* check, ScheduleField field) {
        connect(check, &QCheckBox::toggled, this, [this, field](bool on) { model_->boolBinding(field).set(on); });
    };
    bindCheck(resetWhenIdle_, ScheduleField::resetWhenIdle);
    bindCheck(resetAfterHigher_, ScheduleField::resetWhenFinishingHigherPriority);
    bindCheck(skipForHigher_, ScheduleField::skipForHigherPriority);
}

// With no break selected the controls keep what they last showed. The check must come first,
// because schedule() dereferences the break.
void ScheduleNaturalView::apply() {
    if (!model_->breakItem()) return;
    const auto& schedule = model_->schedule();
    const ScheduleChoiceState idle = scheduleIdleState(schedule);
    selectSchedulePopUpValue(idle_, idle.selected);
    // The help depends on the current schedule, so it is set again on each pass.
    idle_->setToolTip(idle.help);
    setCheckedQuietly(resetWhenIdle_, schedule.resetWhenIdle());
    setCheckedQuietly(resetAfterHigher_, schedule.resetWhenFinishingHigherPriority());
    setCheckedQuietly(skipForHigher_, schedule.skipForHigherPriority());
    // A box turned off keeps its interval, shown disabled.
    resetWhenIdleInterval_->setEnabled(schedule.resetWhenIdle());
    skipForHigherInterval_->setEnabled(schedule.skipForHigherPriority());
    // Both fields are refreshed whether enabled or not, since a disabled one still shows its
    // interval.
    resetWhenIdleInterval_->refresh();
    skipForHigherInterval_->refresh();
}

// The label and menu form one half, the auto-start label and interval the other. Both halves exist
// all the time, and apply() only shows or hides the second.
ScheduleDueView::ScheduleDueView(SchedulePageModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    tagScheduleHighlightRow(this, {QStringLiteral("break.selected.schedule.due")});
    picker_ = new QWidget(this);
    auto* pickerLayout = new QHBoxLayout(picker_);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->addWidget(new QLabel(QStringLiteral("When this break is due:"), picker_));
    due_ = new QComboBox(picker_);
    due_->setObjectName(QStringLiteral("duePopUp"));
    due_->setAccessibleName(QStringLiteral("When this break is due"));
    // As with the idle menu, a default schedule supplies the items and apply() the selection.
    setSchedulePopUpItems(due_, scheduleDueState(Break::Schedule()).items);
    connect(due_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { model_->enumBinding(ScheduleField::due).set(due_->itemData(index).toInt()); });
    pickerLayout->addWidget(due_);
    ask_ = new QWidget(this);
    ask_->setObjectName(QStringLiteral("askRow"));
    auto* askLayout = new QHBoxLayout(ask_);
    askLayout->setContentsMargins(0, 0, 0, 0);
    askLayout->addWidget(new QLabel(QStringLiteral("Auto-start after"), ask_));
    askInterval_ = makeScheduleIntervalField(model->intervalBinding(ScheduleField::dueAskInterval), naturalUnits,
                                             FieldBounds::dueAsk.lowest, FieldBounds::dueAsk.highest, ask_);
    askInterval_->setObjectName(QStringLiteral("askIntervalPicker"));
    askInterval_->setToolTip(QStringLiteral("Automatically start after waiting this long for a response. A Calendar "
                                            "Ask ends if its event finishes first.\n\n") +
                             FieldBounds::dueAsk.rangeText(QStringLiteral("seconds, minutes or hours")));
    askLayout->addWidget(askInterval_);
    // The auto-start row goes below the menu when the two do not fit on one line.
    picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ask_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The flow layout moves each half as a unit, so a label is never parted from its control when
    // the row wraps.
    auto* layout = new FlowLayout(this);
    layout->setContentsMargins(0, 0, 16, 0);
    layout->addWidget(picker_);
    layout->addWidget(ask_);
}

// Does nothing until a break is selected, for the same reason as in ScheduleNaturalView.
void ScheduleDueView::apply() {
    if (!model_->breakItem()) return;
    const ScheduleChoiceState due = scheduleDueState(model_->schedule());
    selectSchedulePopUpValue(due_, due.selected);
    due_->setToolTip(due.help);
    // Any choice other than ask hides the row, and this view leaves the stored interval alone.
    ask_->setVisible(model_->schedule().due() == Break::Schedule::Due::ask);
    // The field is refreshed even while its row is hidden, so that it is up to date when the row
    // appears.
    askInterval_->refresh();
}

}  // namespace lumivex
