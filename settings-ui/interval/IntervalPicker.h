#pragma once

#include "core/Interval.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;

namespace lumivex {

// Edits one IntervalBridge in a bordered field: an amount cell, a units cell and a stepper at its
// right end. Digits go to the amount, letters pick units by name, the arrows, Page Up/Down, Home
// and End step or jump, "-" "_" "+" "=" step by one and space opens a menu of values for the
// selected cell. The interval object passed in is edited in place, so the caller's object follows.
class IntervalPicker : public QWidget {
    Q_OBJECT
public:
    enum class Cell { none, amount, units };

    struct MenuItem {
        QString title;
        qint64 tag = 0;  // an amount, or a position among the offered units
        bool checked = false;
        bool separatorBefore = false;
    };

    struct BorderColors {
        QColor fill;
        QColor inner;
        QColor outer;
    };
    static BorderColors borderColors(bool dark);

    explicit IntervalPicker(QWidget* parent = nullptr);

    const std::shared_ptr<IntervalBridge>& interval() const { return interval_; }
    void setInterval(std::shared_ptr<IntervalBridge> interval);
    qint64 amount() const { return interval_->amount(); }
    // Truncated toward zero; not clamped.
    void setAmount(double amount);
    qint64 units() const { return interval_->units(); }
    void setUnits(qint64 units);
    double amountTimeInterval() const { return interval_->timeInterval(); }
    // The amount and the full unit name, or the name alone for forever and never.
    QString stringValue() const { return interval_->amountWithFullUnitsName(); }

    double minimumAmount() const { return minimumAmount_; }
    void setMinimumAmount(double minimum);
    double maximumAmount() const { return maximumAmount_; }
    void setMaximumAmount(double maximum);

    bool includesUnits(qint64 units) const;
    void setIncludesUnits(qint64 units, bool included);
    // Seconds, minutes and hours; days, weeks, months and years; or both. Forever and never stay.
    void setupForShortTerm();
    void setupForLongTerm();
    void setupForAllUnits();
    // The offered units in menu and stepping order; forever comes before never.
    const std::vector<qint64>& includedUnitsMapping() const { return mapping_; }

    Cell selectedCell() const { return selected_; }
    bool isForeverOrNever() const;
    // Starts editing a cell (none: the last one edited, else the leftmost one).
    void editCell(Cell cell);
    // Ends editing: the selection goes and editingFinished is sent.
    void endEditing();
    std::vector<MenuItem> menuItemsForSelectedCell() const;
    // The menu space opens (owned by the picker, deleted when closed).
    QMenu* makeMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void intervalDidChange(const std::shared_ptr<IntervalBridge>& interval);
    // Editing ended: Return, or focus left the picker.
    void editingFinished();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Frames {
        QRect amount;
        QRect units;
        QRect stepper;
        QRect border;
    };
    Frames frames() const;
    bool isDark() const;
    Cell leftmostCell() const;
    void rebuildMapping();
    void reportChange();
    qint64 mappingIndexForUnits(qint64 units) const;
    qint64 unitsForMappingIndex(qint64 index) const;
    qint64 currentMinimum() const;
    qint64 currentMaximum() const;
    qint64 currentValue() const;
    void setCurrentValue(qint64 value);
    void step(qint64 delta);
    void chooseMinimum();
    void chooseMaximum();
    void nextCell(bool mayLeave);
    void previousCell(bool mayLeave);
    void leave(bool forwards);
    void typeText(const QString& text);
    void changeAmountWithText(const QString& replacement);
    void changeUnitsWithText(const QString& replacement);
    void showMenu();

    std::shared_ptr<IntervalBridge> interval_;
    double minimumAmount_ = 0;
    double maximumAmount_ = 999;
    // Indexed by the bridge's units numbers 0-9.
    std::array<bool, Interval::unitsCount> included_{true, true, true, true, true, true, false, true, false, false};
    std::vector<qint64> mapping_;
    Cell selected_ = Cell::none;
    Cell previouslySelected_ = Cell::none;
    bool shouldAppendEdit_ = false;
};

}  // namespace lumivex
