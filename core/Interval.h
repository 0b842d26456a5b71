#pragma once

#include "core/JsonReader.h"
#include "platform/Observation.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// Qt's `forever` loop macro would swallow the unit of that name (the core library also defines
// QT_NO_FOREVER for everything that links it).
#undef forever

namespace lumivex {

// The shortest decimal text that reads back as exactly `value`, always with a fraction part in the
// plain form: "300.0", "0.5", "1e+16", "inf", "-0.0". Model descriptions write their numbers this way.
QString shortestDecimalText(double value);

// A length of time as the user sets it: a whole amount of a calendar-like unit.
// Shared by reference (held by std::shared_ptr): every holder and bridge sees the same object, and
// changing it in place notifies nobody; it only takes a new change stamp, which the documents
// holding it look at.
class Interval {
public:
    // Stored by raw value; the order is the integer face of the bridge and indexes the seconds table.
    enum class Units { second, minute, hour, day, week, month, quarter, year, never, forever };
    static constexpr int unitsCount = 10;
    static const std::array<Units, unitsCount>& allUnits();
    // Seconds per unit for second ... year; never and forever are decided before this table is read.
    static constexpr std::array<double, 8> secondsPerUnit = {
        1.0, 60.0, 3600.0, 86400.0, 604800.0, 2628000.0, 7884000.0, 31536000.0};

    Interval(qint64 amount, Units units) : amount_(amount), units_(units) {}
    // A bare number is that many minutes.
    explicit Interval(qint64 minutes) : Interval(minutes, Units::minute) {}
    // Both "amount" and "units" are required; an unknown unit text fails the whole value.
    explicit Interval(const JsonReader& reader);
    // The interval under `key`, read leniently: one whose amount or unit cannot be read is the
    // fallback (noted); an amount that is not whole is the nearest whole one.
    static std::shared_ptr<Interval> readOr(const JsonReader& parent, const QString& key,
                                            const std::shared_ptr<Interval>& fallback);
    void encode(QJsonObject& object) const;

    qint64 amount() const { return amount_; }
    void setAmount(qint64 amount) {
        amount_ = amount;
        stamp_.touch();
    }
    Units units() const { return units_; }
    void setUnits(Units units) {
        units_ = units;
        stamp_.touch();
    }
    quint64 changeStamp() const { return stamp_.value(); }

    // Seconds: 0 for never, +inf for forever, otherwise amount x seconds per unit.
    double timeInterval() const;
    QString briefUnitsName() const;
    QString fullUnitsName() const;
    QString amountWithBriefUnitsName() const;
    QString amountWithFullUnitsName() const;
    // "Interval 5 mins = 300.0 seconds"
    QString description() const;

    static QString rawValue(Units units);
    static std::optional<Units> unitsFromRawValue(const QString& text);

private:
    qint64 amount_ = 0;
    Units units_ = Units::minute;
    ChangeStamp stamp_;
};

// The selector-based face of an Interval: wraps the very same object; units cross as integers 0-9.
class IntervalBridge {
public:
    enum Units : qint64 {
        second = 0, minute, hour, day, week, month, quarter, year, never, forever
    };

    static std::shared_ptr<IntervalBridge> intervalWithAmount(qint64 amount, qint64 units);
    IntervalBridge(qint64 amount, qint64 units);
    explicit IntervalBridge(std::shared_ptr<Interval> interval);

    const std::shared_ptr<Interval>& interval() const { return interval_; }

    qint64 amount() const { return interval_->amount(); }
    void setAmount(qint64 amount) { interval_->setAmount(amount); }
    qint64 units() const { return unitsToBridge(interval_->units()); }
    void setUnits(qint64 units) { interval_->setUnits(unitsFromBridge(units)); }

    double timeInterval() const { return interval_->timeInterval(); }
    QString amountWithBriefUnitsName() const { return interval_->amountWithBriefUnitsName(); }
    QString amountWithFullUnitsName() const { return interval_->amountWithFullUnitsName(); }
    QString briefUnitsName() const { return interval_->briefUnitsName(); }
    QString fullUnitsName() const { return interval_->fullUnitsName(); }
    QString description() const { return interval_->description(); }

    // A deep copy: a new bridge around a new Interval that does not follow the original.
    std::shared_ptr<IntervalBridge> copy() const;

    // An integer outside 0-9 gives second.
    static Interval::Units unitsFromBridge(qint64 units);
    static qint64 unitsToBridge(Interval::Units units);

private:
    std::shared_ptr<Interval> interval_;
};

}  // namespace lumivex
