#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace lumivex {

class IntervalPickerField;
class SchedulePageModel;

// What the user's pauses (idle time, the screen saver, sleep) do to the break, and how it gives way
// to breaks of higher priority: four rows that together stand for one setting.
class ScheduleNaturalView final : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleNaturalView(SchedulePageModel* model, QWidget* parent = nullptr);
    void apply();
    QComboBox* idlePopUp() const { return idle_; }

private:
    SchedulePageModel* model_;
    QComboBox* idle_;
    QCheckBox* resetWhenIdle_;
    IntervalPickerField* resetWhenIdleInterval_;
    QCheckBox* resetAfterHigher_;
    QCheckBox* skipForHigher_;
    IntervalPickerField* skipForHigherInterval_;
};

// What happens when the break becomes due: start, wait for a pause, or ask (and start by itself
// after a while). One row when it fits the width, else stacked.
class ScheduleDueView final : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleDueView(SchedulePageModel* model, QWidget* parent = nullptr);
    void apply();
    QComboBox* duePopUp() const { return due_; }

private:
    SchedulePageModel* model_;
    QWidget* picker_;
    QComboBox* due_;
    QWidget* ask_;
    IntervalPickerField* askInterval_;
};

}  // namespace lumivex
