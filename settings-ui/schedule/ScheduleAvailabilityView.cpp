/*
 * Builds the row that limits when a break may occur: a pop-up, a pair of times and a set of
 * weekday toggles, all backed by one SchedulePageModel. User input goes straight to the model
 * through its bindings, and apply() carries the stored state back into the controls. Because
 * setting a control from code can raise the same signal as the user does, the toggles and time
 * pickers are updated with their signals blocked. The weekdays view also calls its own apply()
 * after a toggle, so a change the model refuses is undone on screen.
 */
#include "settings-ui/schedule/ScheduleAvailabilityView.h"

#include "settings-ui/base/FlowLayout.h"
#include "settings-ui/schedule/ScheduleHighlightViews.h"
#include "settings-ui/schedule/ScheduleNativePickers.h"
#include "settings-ui/schedule/SchedulePageModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>

namespace lumivex {

ScheduleWeekdaysView::ScheduleWeekdaysView(SchedulePageModel* model, const QLocale& locale, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ScheduleWeekdayButton& day : scheduleWeekdayButtons(locale)) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setFixedWidth(26);
        button->setText(day.title);
        button->setAccessibleName(day.accessibleName);
        button->setToolTip(day.help);
        button->setObjectName(QStringLiteral("weekday%1").arg(day.weekday));
        layout->addWidget(button);
        // The weekday is captured by value, because day refers to a loop element that is gone by
        // the time a button is toggled.
        connect(button, &QToolButton::toggled, this, [this, weekday = day.weekday](bool on) {
            model_->weekdayBinding(weekday).set(on);
            // A refused change (the last day) shows the stored state again.
            apply();
        });
        // The two lists grow together, so the same index gives a button and its weekday; apply()
        // depends on that.
        buttons_.push_back(button);
        weekdays_.push_back(day.weekday);
    }
}

void ScheduleWeekdaysView::apply() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Without the blocker setChecked() would emit toggled, whose handler writes to the model
        // and calls apply() again.
        const QSignalBlocker blocker(buttons_[i]);
        buttons_[i]->setChecked(model_->weekdayBinding(weekdays_[i]).get());
    }
}

ScheduleAvailabilityView::ScheduleAvailabilityView(SchedulePageModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    tagScheduleHighlightRow(this, {QStringLiteral("break.selected.schedule.availability"),
                                   QStringLiteral("break.selected.schedule.weekdays")});
    // The times and the weekdays each stay together, and go below the menu in a narrow pane.
    auto* layout = new FlowLayout(this);
    layout->setContentsMargins(0, 0, 16, 0);
    // Makes an empty box with a horizontal layout; the controls are added further down through the
    // box's layout().
    const auto phrase = [this] {
        auto* box = new QWidget(this);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        // Its room stays when another choice hides it: the rows below keep their places, so a
        // click meant for one of them never lands on another control.
        QSizePolicy fixed(QSizePolicy::Fixed, QSizePolicy::Fixed);
        fixed.setRetainSizeWhenHidden(true);
        box->setSizePolicy(fixed);
        return box;
    };
    // Both boxes are made before their contents, which take them as parents.
    times_ = phrase();
    days_ = phrase();
    popUp_ = new QComboBox(this);
    popUp_->setObjectName(QStringLiteral("availabilityPopUp"));
    popUp_->setAccessibleName(QStringLiteral("Available"));
    popUp_->setToolTip(QStringLiteral("Optionally limit what times and/or days the break can occur; also useful for "
                                      "fixed-time breaks."));
    // The items are filled in once, from a default schedule; apply() afterwards changes the
    // selection and not the list.
    setSchedulePopUpItems(popUp_, scheduleAvailabilityState(Break::Schedule()).items);
    from_ = new QTimeEdit(times_);
    from_->setObjectName(QStringLiteral("fromTimePicker"));
    from_->setDisplayFormat(QStringLiteral("HH:mm"));
    from_->setAccessibleName(QStringLiteral("From time"));
    from_->setToolTip(QStringLiteral("The first break of the day will occur the frequency interval after this time."));
    and_ = new QLabel(QStringLiteral("and"), times_);
    to_ = new QTimeEdit(times_);
    to_->setObjectName(QStringLiteral("toTimePicker"));
    to_->setDisplayFormat(QStringLiteral("HH:mm"));
    to_->setAccessibleName(QStringLiteral("To time"));
    to_->setToolTip(QStringLiteral("The last break of the day will start before this time."));
    on_ = new QLabel(QStringLiteral("on"), days_);
    weekdays_ = new ScheduleWeekdaysView(model, QLocale(), days_);
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (QWidget* w : {static_cast<QWidget*>(from_), static_cast<QWidget*>(and_), static_cast<QWidget*>(to_)})
        times_->layout()->addWidget(w);
    for (QWidget* w : {static_cast<QWidget*>(on_), static_cast<QWidget*>(weekdays_)}) days_->layout()->addWidget(w);
    for (QWidget* w : {static_cast<QWidget*>(popUp_), times_, days_}) layout->addWidget(w);
    // activated comes from a choice by the user and not from a selection made in code, so this
    // pop-up needs no signal blocker in apply().
    connect(popUp_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // The item's data holds the stored value, so the position in the list does not matter.
        model_->enumBinding(ScheduleField::availability).set(popUp_->itemData(index).toInt());
    });
    // timeChanged is also emitted when the time is set from code, which is why apply() blocks the
    // pickers.
    connect(from_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { model_->timeBinding(ScheduleField::fromTime).set(time); });
    connect(to_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { model_->timeBinding(ScheduleField::toTime).set(time); });
}

void ScheduleAvailabilityView::apply() {
    // Without a break item there is no schedule to show, and the controls stay as they are.
    if (!model_->breakItem()) return;
    const auto state = scheduleAvailabilityState(model_->schedule());
    selectSchedulePopUpValue(popUp_, state.selected);
    for (QTimeEdit* picker : {from_, to_}) {
        const QTime time = model_->timeBinding(picker == from_ ? ScheduleField::fromTime : ScheduleField::toTime).get();
        // A picker that already shows the stored time is left untouched.
        if (picker->time() != time) {
            const QSignalBlocker blocker(picker);
            picker->setTime(time);
        }
    }
    times_->setVisible(state.showsTimes);
    days_->setVisible(state.showsWeekdays);
    // Runs even while the days are hidden, so the toggles are current when they appear again.
    weekdays_->apply();
}

}  // namespace lumivex
