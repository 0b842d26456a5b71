#pragma once

#include "settings-ui/interval/IntervalBinding.h"

#include <QString>
#include <Qt>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class MainQueue;

// How an embedding sets up an interval field: the units and range it offers, and the sizes and
// amount choices that every embedding shares.
struct IntervalPickerFieldOptions {
    static const std::vector<qint64>& standardAmountChoices();

    std::vector<Interval::Units> includedUnits;
    qint64 minimumAmount = 0;
    qint64 maximumAmount = 999;
    // Told whether one of the field's cells holds keyboard focus.
    std::function<void(bool)> onFocusChange;
    std::vector<qint64> amountChoices = standardAmountChoices();
    double amountCellWidth = 30;
    double cellHeight = 18;
    double pickerHeight = 22;
    double pickerWidth = 125;
    double stepperWidth = 13;
    double unitCellWidth = 70;
};

// The editing rules of the interval field without any drawing: which cell is selected, what the
// amount cell shows, and what clicks, keys, menus and the stepper do to the bound interval. The
// widget forwards its events here and draws what this says. Main thread only.
class IntervalPickerFieldState {
public:
    enum class Part { amount, units };
    enum class KeyAnswer { handled, ignored };

    // A key as the cells receive it.
    struct Key {
        int key = 0;
        QString text;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };

    struct MenuItem {
        QString title;
        qint64 amount = 0;                              // amount menu
        Interval::Units units = Interval::Units::second;  // units menu
        bool checked = false;
        bool separatorBefore = false;
    };

    // The queue runs the refocus and the delayed deactivation (0.12 s on its clock).
    IntervalPickerFieldState(IntervalBinding interval, IntervalPickerFieldOptions options,
                             std::shared_ptr<MainQueue> queue);
    ~IntervalPickerFieldState();
    IntervalPickerFieldState(const IntervalPickerFieldState&) = delete;
    IntervalPickerFieldState& operator=(const IntervalPickerFieldState&) = delete;

    static constexpr double deactivationDelay = 0.12;

    const IntervalPickerFieldOptions& options() const { return options_; }
    // The bound value: what the field has taken so far.
    std::shared_ptr<Interval> interval() const { return binding_.get(); }
    // What the field shows: the value still being typed, else the bound one.
    Interval shownInterval() const;
    // An edit made while a cell holds keyboard focus waits there until the user is done with the
    // field (Return, focus leaving it, the field going away): only then is it taken, once, so a
    // value on its way to another never reaches the binding.
    bool hasPendingEdit() const { return pending_.has_value(); }
    // Takes the waiting edit, brought into range; an emptied amount takes the least.
    void commit();
    // Undo of what was typed: the waiting edit dropped, the bound value shown again.
    void undoTyping();
    // Edit › Delete: the amount selected whole is emptied, one typed into loses its last digit.
    void deleteSelection();

    Part selectedPart() const { return selectedPart_; }
    const QString& amountText() const { return amountText_; }
    bool isActive() const { return isActive_; }
    bool shouldReplaceAmountText() const { return shouldReplaceAmountText_; }
    std::optional<Part> focusedPart() const { return focusedPart_; }
    bool isSelected(Part part) const { return isActive_ && selectedPart_ == part; }
    // The units cell's title: singular for an amount of 1.
    QString unitsTitle() const;

    // Amounts offered: the choices plus the bound amount, in range, ascending, once each.
    std::vector<qint64> menuAmountChoices() const;
    std::vector<MenuItem> amountMenu() const;
    // Plural names; a separator before day unless day comes first.
    std::vector<MenuItem> unitsMenu() const;
    static QString pluralUnitsName(Interval::Units units);

    // Appearing, and every change of the bound amount.
    void syncFromInterval();
    // Re-reads the binding: syncs when the bound amount changed since it was last seen.
    void refresh();
    void selectPart(Part part);
    void setAmount(qint64 amount);
    void setUnits(Interval::Units units);
    void increment();
    void decrement();
    void stepUnits(int delta);
    void appendDigit(QChar digit);
    void deleteLastDigit();
    bool selectUnitsByLetter(QChar letter);
    KeyAnswer handleKeyPress(const Key& key);
    // Keyboard focus moved to a cell, or out of the field (nullopt).
    void handleFocusChange(std::optional<Part> focused);
    // The field went away: whoever listens is told that it holds no focus.
    void disappear();

    // The widget moves keyboard focus to the given cell (it then reports it back through
    // handleFocusChange). Without one, focus is only recorded.
    std::function<void(Part)> moveFocus;
    // Something shown changed.
    std::function<void()> changed;

private:
    void refocusSelectedPart();
    void focusChangeCallback(bool focused);
    void notifyChanged();
    void moveBetweenParts(Part part);
    // A new value from an edit: waits while a cell holds focus, else is taken at once.
    void edit(qint64 amount, Interval::Units units, const QString& text);

    IntervalBinding binding_;
    IntervalPickerFieldOptions options_;
    std::shared_ptr<MainQueue> queue_;
    // Tasks still pending when the state goes away find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Part selectedPart_ = Part::amount;
    QString amountText_;
    bool isActive_ = false;
    bool shouldReplaceAmountText_ = true;
    std::optional<Part> focusedPart_;
    std::optional<qint64> seenAmount_;
    std::optional<Interval> pending_;
};

}  // namespace lumivex
