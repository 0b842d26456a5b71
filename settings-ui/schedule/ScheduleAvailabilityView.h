#pragma once

#include <QLocale>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QTimeEdit;
class QToolButton;

namespace lumivex {

class SchedulePageModel;

// The days of the week on which a break may fall: seven toggles in the order of the locale's week.
class ScheduleWeekdaysView final : public QWidget {
    Q_OBJECT
public:
    ScheduleWeekdaysView(SchedulePageModel* model, const QLocale& locale, QWidget* parent = nullptr);
    void apply();
    const std::vector<QToolButton*>& buttons() const { return buttons_; }

private:
    SchedulePageModel* model_;
    std::vector<QToolButton*> buttons_;
    std::vector<int> weekdays_;
};

// "Available:": every day, all day on the chosen days, or between two times on them.
class ScheduleAvailabilityView final : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleAvailabilityView(SchedulePageModel* model, QWidget* parent = nullptr);
    void apply();
    QComboBox* availabilityPopUp() const { return popUp_; }
    QTimeEdit* fromTimePicker() const { return from_; }
    QTimeEdit* toTimePicker() const { return to_; }
    ScheduleWeekdaysView* weekdaysView() const { return weekdays_; }

private:
    SchedulePageModel* model_;
    QComboBox* popUp_;
    QTimeEdit* from_;
    QLabel* and_;
    QTimeEdit* to_;
    QLabel* on_;
    ScheduleWeekdaysView* weekdays_;
    // "[from] and [to]" and "on [days]": each stays on one line.
    QWidget* times_;
    QWidget* days_;
};

}  // namespace lumivex
