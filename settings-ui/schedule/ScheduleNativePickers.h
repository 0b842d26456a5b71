#pragma once

#include "platform/Date.h"
#include "settings-ui/interval/IntervalBinding.h"
#include "settings-ui/interval/IntervalPickerField.h"
#include "settings-ui/schedule/ScheduleViewState.h"

#include <QComboBox>
#include <QDateTimeEdit>

#include <functional>

namespace lumivex {

class SchedulePageModel;

// Fills a pop-up whose item data are enumeration values; menus and enumerations differ in order,
// so items are found by value, never by position.
void setSchedulePopUpItems(QComboBox* popUp, const std::vector<SchedulePopUpItem>& items);
void selectSchedulePopUpValue(QComboBox* popUp, int value);
// An interval field with the page's sizes and amount choices.
IntervalPickerField* makeScheduleIntervalField(IntervalBinding binding, std::vector<Interval::Units> units,
                                               qint64 minimum, qint64 maximum, QWidget* parent);

// The next due date and time: a stepper field without a calendar pop-up. A typed date is taken
// once it is typed out (Return, Tab or leaving the field), a step of the arrows at once; what is
// being typed is never reset by the page's refreshes. It is given a new value only when it
// differs, so a date being typed is not reset by an equal one.
class ScheduleNextDuePicker final : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit ScheduleNextDuePicker(Binding<Date> date, QWidget* parent = nullptr);
    void showValue();
    int valuesShown() const { return valuesShown_; }
    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Stores what the field shows, when it differs from the stored date.
    void take();

    Binding<Date> date_;
    int valuesShown_ = 0;
    // Keys have changed the field since its value was last taken or shown.
    bool typing_ = false;
    // The last key typed filled its section and moved on to the next one: a separator typed now
    // is the one the user typed to move on, not a move to the section after.
    bool movedOnByTyping_ = false;
};

// The calendar of a calendar break. Its menu is built when it is made and again only when the
// page's calendar revision changes; choosing a calendar goes to the page model.
class ScheduleCalendarPicker final : public QComboBox {
    Q_OBJECT
public:
    ScheduleCalendarPicker(SchedulePageModel* model, QWidget* parent = nullptr);
    // Rebuilds the menu when the revision, or the break, differs from the one it was built for.
    void showRevision(int revision);
    int menuBuilds() const { return menuBuilds_; }

private:
    void loadMenu();
    void performFilesItem(int index);

    SchedulePageModel* model_;
    int revision_ = 0;
    // The break the menu was built for: none until a break is shown.
    const void* builtFor_ = nullptr;
    int menuBuilds_ = 0;
};

}  // namespace lumivex
