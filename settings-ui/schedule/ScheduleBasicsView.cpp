/*
 * Builds the form that edits one break's schedule and keeps it in step with the page model. The
 * constructor makes the widgets once and connects them so that edits go through the model's
 * bindings; apply() goes the other way, working out a view state from the break and setting what
 * is shown, enabled and written in each row. The constructor does not call apply(), so the rows
 * show nothing meaningful until the owner calls it with a break in the model. Values put into
 * widgets by apply() must not come back as edits, which decides the signals connected and the
 * places where they are blocked.
 */
#include "settings-ui/schedule/ScheduleBasicsView.h"

#include "core/widgets/SymbolIcons.h"
#include "model/break/BreakBridge.h"
#include "model/break/FieldBounds.h"
#include "model/break/State.h"
#include "scheduler/Scheduler.h"
#include "settings-ui/base/FlowLayout.h"
#include "settings-ui/base/FormRowsLayout.h"
#include "settings-ui/schedule/ScheduleAvailabilityView.h"
#include "settings-ui/schedule/ScheduleHighlightViews.h"
#include "settings-ui/schedule/ScheduleNativePickers.h"
#include "settings-ui/schedule/SchedulePageModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace lumivex {

namespace {

using Units = Interval::Units;
// makeScheduleIntervalField() takes its units by value and moves them on, so each field gets its
// own copy and these lists stay whole for the next one.
const std::vector<Units> durationUnits(FieldBounds::clockUnits.begin(), FieldBounds::clockUnits.end());
const std::vector<Units> frequencyUnits(FieldBounds::frequencyUnits.begin(), FieldBounds::frequencyUnits.end());
// The duration, kind and due rows all carry this path, so they form one highlight target of three
// rows.
const QStringList basicsPaths{QStringLiteral("break.selected.schedule.basics")};

// The colour comes from a palette role and not from a fixed value, so notes follow the theme.
QLabel* basicsNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A row's controls go on over further lines in a narrow pane.
FlowLayout* basicsRowLayout(QWidget* row) {
    auto* layout = new FlowLayout(row);
    // The right margin of 16 is the same as that of the "From" column, so the rows end alike.
    layout->setContentsMargins(0, 0, 16, 0);
    return layout;
}

}  // namespace

// The view keeps a plain pointer to the model and does not own it: the model must live as long as
// the view, since the handlers and apply() use it unchecked. Widgets belong to their Qt parents,
// and the connections have the view as context, so they end with it.
ScheduleBasicsView::ScheduleBasicsView(SchedulePageModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* form = new FormRowsLayout(this, 8, 8);
    // A label is a child of the view, not of the row beside it. Hiding a row therefore leaves its
    // label standing, and apply() has to hide both.
    const auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    // Duration.
    durationRow_ = new QWidget(this);
    durationRow_->setObjectName(QStringLiteral("durationRow"));
    tagScheduleHighlightRow(durationRow_, basicsPaths);
    durationRow_->setToolTip(QStringLiteral("Duration of the break.\n\nTip: tab/arrow between components; arrow "
                                            "up/down or type to change values; click a selected component to show a "
                                            "menu of options."));
    auto* durationLayout = basicsRowLayout(durationRow_);
    // A break of no length is counted done without a window: the least is one.
    duration_ = makeScheduleIntervalField(model->intervalBinding(ScheduleField::durationInterval), durationUnits,
                                          FieldBounds::duration.lowest, FieldBounds::duration.highest,
                                          durationRow_);
    duration_->setObjectName(QStringLiteral("durationPicker"));
    durationTo_ = new QLabel(QStringLiteral(" to "), durationRow_);
    maximumDuration_ = makeScheduleIntervalField(model->intervalBinding(ScheduleField::maximumDurationInterval),
                                                 durationUnits, FieldBounds::duration.lowest,
                                                 FieldBounds::duration.highest, durationRow_);
    maximumDuration_->setObjectName(QStringLiteral("maximumDurationPicker"));
    // This tooltip is set once, while apply() replaces the one of duration_ from the view state
    // each time.
    maximumDuration_->setToolTip(
        QStringLiteral("Maximum duration for random breaks. A new duration is chosen when each break starts.\n\n") +
        FieldBounds::duration.rangeText());
    durationLayout->addWidget(duration_);
    durationLayout->addWidget(durationTo_);
    durationLayout->addWidget(maximumDuration_);
    form->addRow(label(QStringLiteral("Break for:")), durationRow_);

    // Kind.
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("kindPopUp"));
    kind_->setAccessibleName(QStringLiteral("Schedule kind"));
    kind_->setToolTip(QStringLiteral("Choose whether to start this break manually, once at its due date, at a regular "
                                     "interval, or at random intervals."));
    // The last argument keeps the pop-up out of the highlight targets: it carries its path, but
    // scheduleHighlightTargets() passes over it.
    tagScheduleHighlightRow(kind_, {QStringLiteral("break.selected.schedule.kind")}, false);
    // The kinds do not depend on the break, so they are filled in once here; the adjustment items
    // do, and apply() fills them in.
    setSchedulePopUpItems(kind_, ScheduleBasicsState::kindItems());
    // activated() is sent for a choice by the user and not for a selection made by code, so
    // apply() can select a kind without writing it back. The value stored is the item's data, not
    // its position in the menu.
    connect(kind_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { model_->enumBinding(ScheduleField::kind).set(kind_->itemData(index).toInt()); });
    kindRow_ = new QWidget(this);
    kindRow_->setObjectName(QStringLiteral("kindRow"));
    tagScheduleHighlightRow(kindRow_, basicsPaths);
    auto* kindLayout = basicsRowLayout(kindRow_);
    manualNote_ = basicsNote(QString(), kindRow_);
    manualNote_->setObjectName(QStringLiteral("manualNote"));
    manualNote_->setWordWrap(true);
    deleteWhenDone_ = new QCheckBox(QStringLiteral("Delete break when done"), kindRow_);
    deleteWhenDone_->setObjectName(QStringLiteral("deleteWhenDoneCheck"));
    deleteWhenDone_->setToolTip(QStringLiteral("Delete this break after it is done and its actions finish. Skipping or "
                                               "postponing does not delete it."));
    // toggled() is sent for setChecked() as well, so apply() has to block this signal while it
    // shows the stored value.
    connect(deleteWhenDone_, &QCheckBox::toggled, this,
            [this](bool on) { model_->boolBinding(ScheduleField::deleteWhenDone).set(on); });
    frequency_ = makeScheduleIntervalField(model->intervalBinding(ScheduleField::frequencyInterval), frequencyUnits,
                                           FieldBounds::frequency.lowest, FieldBounds::frequency.highest, kindRow_);
    frequency_->setObjectName(QStringLiteral("frequencyPicker"));
    frequencyTo_ = new QLabel(QStringLiteral(" to "), kindRow_);
    maximumFrequency_ = makeScheduleIntervalField(model->intervalBinding(ScheduleField::maximumFrequencyInterval),
                                                  frequencyUnits, FieldBounds::frequency.lowest,
                                                  FieldBounds::frequency.highest, kindRow_);
    maximumFrequency_->setObjectName(QStringLiteral("maximumFrequencyPicker"));
    maximumFrequency_->setToolTip(QStringLiteral("Maximum interval between random breaks, including the break duration. "
                                                 "A new interval is chosen for each occurrence.\n\n") +
                                  FieldBounds::frequency.rangeText());
    workNote_ = basicsNote(QString(), kindRow_);
    workNote_->setObjectName(QStringLiteral("workNote"));
    // The order here is the order along the line, so the two frequency fields stand on either side
    // of " to ". The casts are needed because a braced list in a range-for must hold a single
    // type.
    for (QWidget* w : {static_cast<QWidget*>(manualNote_), static_cast<QWidget*>(deleteWhenDone_),
                       static_cast<QWidget*>(frequency_), static_cast<QWidget*>(frequencyTo_),
                       static_cast<QWidget*>(maximumFrequency_), static_cast<QWidget*>(workNote_)})
        kindLayout->addWidget(w);
    form->addRow(kind_, kindRow_);

    // From: the adjustment and its details.
    fromLabel_ = label(QStringLiteral("From:"));
    fromRow_ = new QWidget(this);
    fromRow_->setObjectName(QStringLiteral("fromRow"));
    tagScheduleHighlightRow(fromRow_, {QStringLiteral("break.selected.schedule.adjustment")});
    // Two lines, one under the other: the pop-up with the minutes beside it, then the calendar
    // choice with its filter. apply() shows the minutes and the calendar details separately.
    auto* fromColumn = new QVBoxLayout(fromRow_);
    fromColumn->setContentsMargins(0, 0, 16, 0);
    auto* fromLine = new QWidget(fromRow_);
    auto* fromLineLayout = new FlowLayout(fromLine);
    adjustment_ = new QComboBox(fromRow_);
    adjustment_->setObjectName(QStringLiteral("adjustmentPopUp"));
    adjustment_->setAccessibleName(QStringLiteral("From"));
    adjustment_->setToolTip(QStringLiteral("Choose how to set the next due date; from the start or the end of a break, "
                                           "with a fixed number of minutes past the hour, or using calendar events."));
    connect(adjustment_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        model_->enumBinding(ScheduleField::adjustment).set(adjustment_->itemData(index).toInt());
    });
    minutesDetails_ = new QWidget(fromRow_);
    auto* minutesLayout = new QHBoxLayout(minutesDetails_);
    minutesLayout->setContentsMargins(0, 0, 0, 0);
    minutes_ = new QLineEdit(minutesDetails_);
    minutes_->setObjectName(QStringLiteral("minutesField"));
    minutes_->setAccessibleName(QStringLiteral("Minutes past the hour"));
    minutes_->setToolTip(FieldBounds::adjustmentMinutes.rangeText(QStringLiteral("minutes past the hour")));
    minutes_->setAlignment(Qt::AlignCenter);
    minutes_->setFixedWidth(40);
    // Sent on Return or when the field loses focus, so half-typed numbers are not stored. Text
    // that is no whole number in the user's locale is dropped: if 15 is stored and "abc" is typed,
    // leaving the field makes apply() show 15 again. After Return the field still has focus, and
    // apply() leaves its text alone until it is left.
    connect(minutes_, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const qint64 value = QLocale().toLongLong(minutes_->text(), &ok);
        if (ok) model_->adjustmentMinutesBinding().set(value);
        apply();
    });
    minutesLayout->addWidget(minutes_);
    minutesLayout->addWidget(new QLabel(QStringLiteral("minutes past the hour"), minutesDetails_));
    {
        // Its room stays when another adjustment hides it: the rows below keep their places, so a
        // click meant for one of them never lands on another control.
        QSizePolicy fixed(QSizePolicy::Fixed, QSizePolicy::Fixed);
        fixed.setRetainSizeWhenHidden(true);
        minutesDetails_->setSizePolicy(fixed);
    }
    fromLineLayout->addWidget(adjustment_);
    fromLineLayout->addWidget(minutesDetails_);
    calendarDetails_ = new QWidget(fromRow_);
    auto* calendarLayout = new FlowLayout(calendarDetails_);
    calendarPicker_ = new ScheduleCalendarPicker(model, calendarDetails_);
    calendarPicker_->setObjectName(QStringLiteral("calendarPopUp"));
    // "contains: [text]" stays together, its field taking the rest of the line.
    auto* contains = new QWidget(calendarDetails_);
    auto* containsLayout = new QHBoxLayout(contains);
    containsLayout->setContentsMargins(0, 0, 0, 0);
    contains->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    filter_ = new QLineEdit(contains);
    filter_->setObjectName(QStringLiteral("eventFilterField"));
    filter_->setMinimumWidth(140);
    filter_->setToolTip(QStringLiteral("Enter text to look for in event titles, locations, notes, or URLs, or leave "
                                       "blank to match all events. Separate multiple terms with commas. Breaks will be "
                                       "scheduled for matching events."));
    // Every keystroke is written; the new filter applies from the next search.
    connect(filter_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->eventFilterBinding().set(text); });
    containsLayout->addWidget(new QLabel(QStringLiteral("contains:"), contains));
    containsLayout->addWidget(filter_, 1);
    calendarLayout->addWidget(calendarPicker_);
    calendarLayout->addWidget(contains);
    fromColumn->addWidget(fromLine);
    fromColumn->addWidget(calendarDetails_);
    form->addRow(fromLabel_, fromRow_);

    // Available:
    availableLabel_ = label(QStringLiteral("Available:"));
    availability_ = new ScheduleAvailabilityView(model, this);
    form->addRow(availableLabel_, availability_);

    // The due row.
    dueLabel_ = label(QString());
    dueRow_ = new QWidget(this);
    dueRow_->setObjectName(QStringLiteral("dueRow"));
    tagScheduleHighlightRow(dueRow_, basicsPaths);
    auto* dueLayout = basicsRowLayout(dueRow_);
    notScheduled_ = basicsNote(QStringLiteral("not scheduled"), dueRow_);
    setDue_ = new QPushButton(QStringLiteral("Set Due…"), dueRow_);
    setDue_->setObjectName(QStringLiteral("setDueButton"));
    setDue_->setToolTip(QStringLiteral("Schedule another occurrence of this one-time break."));
    connect(setDue_, &QPushButton::clicked, this, [this] {
        if (!model_->breakItem()) return;
        // The new due date is one frequency interval after the scheduler's present time, not after
        // the old due date: with a frequency of 20 minutes, a click at 10:00:00 gives 10:20:00.
        // The scheduler's clock is read so that the date is on the same time as the scheduler
        // itself.
        const double seconds = model_->schedule().frequencyInterval()->timeInterval();
        model_->nextDueBinding().set(model_->scheduler()->now().addingTimeInterval(seconds));
    });
    // Uses the same binding as the button above, so a picked date and "Set Due…" both write the
    // one due date.
    nextDue_ = new ScheduleNextDuePicker(model->nextDueBinding(), dueRow_);
    nextDue_->setObjectName(QStringLiteral("nextDuePicker"));
    calendarStatus_ = basicsNote(QString(), dueRow_);
    calendarStatus_->setObjectName(QStringLiteral("calendarStatus"));
    progress_ = new QProgressBar(dueRow_);
    // A range from 0 to 0 makes Qt show a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setFixedSize(16, 16);
    progress_->setTextVisible(false);
    reload_ = new QToolButton(dueRow_);
    reload_->setObjectName(QStringLiteral("reloadCalendarButton"));
    reload_->setAccessibleName(QStringLiteral("Reload Calendar"));
    reload_->setIcon(zarvo_symbolImage(QStringLiteral("arrow.clockwise")));
    reload_->setAutoRaise(true);
    reload_->setToolTip(QStringLiteral("Click to reload the calendar events to reset the break schedule."));
    connect(reload_, &QToolButton::clicked, this, [this] { model_->findNextCalendarEvent(true, true); });
    for (QWidget* w : {static_cast<QWidget*>(notScheduled_), static_cast<QWidget*>(setDue_),
                       static_cast<QWidget*>(nextDue_), static_cast<QWidget*>(calendarStatus_),
                       static_cast<QWidget*>(progress_), static_cast<QWidget*>(reload_)})
        dueLayout->addWidget(w);
    form->addRow(dueLabel_, dueRow_);

    disabledNote_ = basicsNote(ScheduleBasicsState::disabledMessage, this);
    disabledNote_->setObjectName(QStringLiteral("disabledNote"));
    disabledNote_->setWordWrap(true);
    form->addRow(nullptr, disabledNote_);
    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setWordWrap(true);
    form->addRow(nullptr, footer_);
}

// Can be called at any time and as often as needed, also from a field's own handler as the minutes
// do. Without a break it returns at once and leaves the widgets as they were.
void ScheduleBasicsView::apply() {
    const auto& item = model_->breakItem();
    if (!item) return;
    const ScheduleBasicsState s = scheduleBasicsState(*item, model_->calendar().get(), model_->isReloading());

    durationRow_->setEnabled(s.durationEnabled);
    duration_->setToolTip(s.durationHelp);
    durationTo_->setVisible(s.showsMaximumDuration);
    maximumDuration_->setVisible(s.showsMaximumDuration);
    // All four are refreshed whether or not they are visible, so a maximum field is not left
    // behind while it is hidden.
    for (IntervalPickerField* field : {duration_, maximumDuration_, frequency_, maximumFrequency_}) field->refresh();

    selectSchedulePopUpValue(kind_, int(s.kind));
    manualNote_->setVisible(!s.manualNote.isEmpty());
    manualNote_->setText(s.manualNote);
    deleteWhenDone_->setVisible(s.showsDeleteWhenDone);
    {
        // Without the blocker, showing another break's setting would send toggled() and write to
        // the model.
        const QSignalBlocker blocker(deleteWhenDone_);
        deleteWhenDone_->setChecked(model_->schedule().deleteWhenDone());
    }
    frequency_->setVisible(s.showsFrequency);
    frequency_->setEnabled(s.frequencyEnabled);
    frequency_->setToolTip(s.frequencyHelp);
    frequencyTo_->setVisible(s.showsMaximumFrequency);
    maximumFrequency_->setVisible(s.showsMaximumFrequency);
    workNote_->setVisible(s.workNote.has_value());
    // An absent note clears the text, so a hidden label does not keep words from an earlier state.
    workNote_->setText(s.workNote.value_or(QString()));

    fromLabel_->setVisible(s.showsRepeatingRows);
    fromRow_->setVisible(s.showsRepeatingRows);
    fromRow_->setEnabled(s.showsRepeatingRows);
    const ScheduleAdjustmentState adjustment = scheduleAdjustmentState(*item);
    // The items must be in place before the selection, which looks for the value among them and
    // selects nothing if it is not found.
    setSchedulePopUpItems(adjustment_, adjustment.items);
    selectSchedulePopUpValue(adjustment_, adjustment.selected);
    // Two conditions: the state allows details beside the pop-up, and the chosen adjustment is the
    // one with minutes.
    minutesDetails_->setVisible(s.showsAdjustmentDetailsBeside &&
                                adjustment.details == ScheduleAdjustmentState::Details::minutes);
    minutes_->setEnabled(adjustment.minutesEnabled);
    // Group separators are taken out, so 1,500 would read 1500. The comparison below is between
    // texts, so it has to use this same form.
    const QString minutesText = QLocale().toString(model_->schedule().adjustmentMinutes()).remove(QLocale().groupSeparator());
    if (!minutes_->hasFocus() && minutes_->text() != minutesText) minutes_->setText(minutesText);
    calendarDetails_->setVisible(s.showsAdjustmentDetailsBelow);
    // The picker rebuilds its menu only for a new revision or another break, so asking on every
    // refresh is cheap. While hidden it is not asked, and it catches up when next shown.
    if (s.showsAdjustmentDetailsBelow) calendarPicker_->showRevision(model_->calendarRevision());
    // Typing has already stored the text, so the two normally agree and the cursor is not moved by
    // setText(). When they differ, setText() does not send textEdited(), so nothing is written
    // back.
    if (filter_->text() != model_->schedule().calendarEventFilter())
        filter_->setText(model_->schedule().calendarEventFilter());

    availableLabel_->setVisible(s.showsRepeatingRows);
    availability_->setVisible(s.showsRepeatingRows);
    availability_->setEnabled(s.availabilityEnabled);
    availability_->apply();

    dueLabel_->setVisible(s.showsDueRow);
    dueLabel_->setText(s.dueLabel);
    dueRow_->setVisible(s.showsDueRow);
    notScheduled_->setVisible(s.showsNotScheduled);
    setDue_->setVisible(s.showsSetDue);
    // The picker and the "not scheduled" note take turns: exactly one of them is meant for the row
    // at a time.
    nextDue_->setVisible(!s.showsNotScheduled);
    nextDue_->setEnabled(s.duePickerEnabled);
    nextDue_->setToolTip(s.duePickerHelp);
    // Skipped when there is no due date to show. The picker itself keeps a date that is still
    // being typed.
    if (s.showsDueRow && !s.showsNotScheduled) nextDue_->showValue();
    calendarStatus_->setVisible(s.calendarStatus.has_value());
    calendarStatus_->setText(s.calendarStatus.value_or(QString()));
    progress_->setVisible(s.showsProgress);
    reload_->setVisible(s.showsReloadButton);

    disabledNote_->setVisible(s.showsDisabledMessage);
    footer_->setVisible(s.footer.has_value());
    footer_->setText(s.footer.value_or(QString()));
    // Starts from the view's palette and not the footer's own, so the red of an earlier error is
    // gone once the footer is an ordinary note again. WindowText is the role a label draws its
    // text in.
    QPalette palette = this->palette();
    if (s.footerIsError) palette.setColor(QPalette::WindowText, Qt::red);
    else palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    footer_->setPalette(palette);
}

}  // namespace lumivex
