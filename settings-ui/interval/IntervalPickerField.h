#pragma once

#include "settings-ui/interval/IntervalPickerFieldState.h"

#include <QWidget>

#include <memory>

class QMenu;
class QToolButton;

namespace lumivex {

class IntervalPickerFieldCell;

// Edits a bound Interval in two cells, the amount and the units, with a two-button stepper beside
// them. Tab and the left and right arrows move between the cells, the up and down arrows and
// typing change the value, and a click on the highlighted cell opens a menu of choices. Every edit
// assigns a new Interval through the binding. A thin shell over IntervalPickerFieldState.
class IntervalPickerField : public QWidget {
    Q_OBJECT
public:
    using Part = IntervalPickerFieldState::Part;

    // Without a queue, the application's main queue runs the refocus and the deactivation delay.
    IntervalPickerField(IntervalBinding interval, IntervalPickerFieldOptions options, QWidget* parent = nullptr,
                        std::shared_ptr<MainQueue> queue = nullptr);
    ~IntervalPickerField() override;

    IntervalPickerFieldState& state() { return *state_; }
    const IntervalPickerFieldState& state() const { return *state_; }
    // The bound value may have changed elsewhere: show it again.
    void refresh();

    QWidget* amountCell() const;
    QWidget* unitsCell() const;
    QToolButton* increaseButton() const { return increase_; }
    QToolButton* decreaseButton() const { return decrease_; }
    // The menu a click on the highlighted cell opens (owned by the field, deleted when closed).
    QMenu* makeMenu(Part part);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class IntervalPickerFieldCell;
    void cellClicked(Part part);

    std::unique_ptr<IntervalPickerFieldState> state_;
    IntervalPickerFieldCell* amount_;
    IntervalPickerFieldCell* units_;
    QToolButton* increase_;
    QToolButton* decrease_;
};

}  // namespace lumivex
