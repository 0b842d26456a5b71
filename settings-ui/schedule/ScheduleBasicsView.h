#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace lumivex {

class IntervalPickerField;
class ScheduleAvailabilityView;
class ScheduleCalendarPicker;
class ScheduleNextDuePicker;
class SchedulePageModel;

// The first section of the Schedule page: how long the break lasts, its kind and frequency, from
// what its next due date is worked out and when it may fall, and its next due date. A grid whose
// first column holds the row labels (or the kind pop-up), so each row reads as a sentence.
class ScheduleBasicsView final : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleBasicsView(SchedulePageModel* model, QWidget* parent = nullptr);
    // Shows the model's break; the widgets stay, so a field being edited keeps its focus and text.
    void apply();

    QComboBox* kindPopUp() const { return kind_; }
    QComboBox* adjustmentPopUp() const { return adjustment_; }
    QLineEdit* minutesField() const { return minutes_; }
    QLineEdit* eventFilterField() const { return filter_; }
    ScheduleCalendarPicker* calendarPicker() const { return calendarPicker_; }
    ScheduleNextDuePicker* nextDuePicker() const { return nextDue_; }
    ScheduleAvailabilityView* availabilityView() const { return availability_; }

private:
    SchedulePageModel* model_;
    QWidget* durationRow_;
    IntervalPickerField* duration_;
    QLabel* durationTo_;
    IntervalPickerField* maximumDuration_;
    QComboBox* kind_;
    QWidget* kindRow_;
    QLabel* manualNote_;
    QCheckBox* deleteWhenDone_;
    IntervalPickerField* frequency_;
    QLabel* frequencyTo_;
    IntervalPickerField* maximumFrequency_;
    QLabel* workNote_;
    QLabel* fromLabel_;
    QWidget* fromRow_;
    QComboBox* adjustment_;
    QWidget* minutesDetails_;
    QLineEdit* minutes_;
    QWidget* calendarDetails_;
    ScheduleCalendarPicker* calendarPicker_;
    QLineEdit* filter_;
    QLabel* availableLabel_;
    ScheduleAvailabilityView* availability_;
    QLabel* dueLabel_;
    QWidget* dueRow_;
    QLabel* notScheduled_;
    QPushButton* setDue_;
    ScheduleNextDuePicker* nextDue_;
    QLabel* calendarStatus_;
    QProgressBar* progress_;
    QToolButton* reload_;
    QLabel* disabledNote_;
    QLabel* footer_;
};

}  // namespace lumivex
