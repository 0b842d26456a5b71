#pragma once

#include "core/Interval.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QSpinBox;

namespace lumivex {

// Edits an amount of seconds, minutes or hours: the setup assistant's duration and frequency.
class SetupIntervalField : public QWidget {
    Q_OBJECT
public:
    explicit SetupIntervalField(QWidget* parent = nullptr);

    std::shared_ptr<IntervalBridge> interval() const;
    // Other units than seconds, minutes and hours show as minutes.
    void setInterval(const IntervalBridge& interval);

    QSpinBox* amountField() const { return amount_; }
    QComboBox* unitsPopUp() const { return units_; }

private:
    QSpinBox* amount_;
    QComboBox* units_;
};

}  // namespace lumivex
