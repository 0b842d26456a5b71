/*
 * Shows an interval as a number beside a unit list and builds a new interval from the two, reading
 * the unit from the item data so that translated labels don't matter.
 */
#include "app/SetupIntervalField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSpinBox>

namespace lumivex {

SetupIntervalField::SetupIntervalField(QWidget* parent)
    : QWidget(parent), amount_(new QSpinBox(this)), units_(new QComboBox(this)) {
    amount_->setRange(1, 999);
    // Units as the interval numbers them: 0 seconds, 1 minutes, 2 hours.
    units_->addItem(tr("seconds"), 0);
    units_->addItem(tr("minutes"), 1);
    units_->addItem(tr("hours"), 2);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(amount_);
    layout->addWidget(units_);
}

std::shared_ptr<IntervalBridge> SetupIntervalField::interval() const {
    return IntervalBridge::intervalWithAmount(amount_->value(), units_->currentData().toLongLong());
}

void SetupIntervalField::setInterval(const IntervalBridge& interval) {
    const int index = units_->findData(int(interval.units()));
    // findData gives -1 for a unit not listed; index 1 is minutes.
    units_->setCurrentIndex(index >= 0 ? index : 1);
    // The spin box clamps, so an amount of 0 becomes 1.
    amount_->setValue(int(interval.amount()));
}

}  // namespace lumivex
