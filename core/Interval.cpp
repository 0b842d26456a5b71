/*
 * Turns an amount of a time unit into seconds, display text and JSON, and reads it back strictly
 * or leniently. The integer value of the unit ties the parts together: it picks the row of names,
 * the entry of the seconds table and the number a bridge hands out, so these orders must change
 * together. The description is built from the other methods: amount and unit name, then
 * timeInterval() formatted by shortestDecimalText().
 */
#include "core/Interval.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace lumivex {

QString shortestDecimalText(double value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Zero is taken out before the range test, which would otherwise send it to the exponent form;
    // signbit is needed because -0.0 == 0 holds.
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    const double magnitude = std::fabs(value);
    // Both bounds are exclusive: 0.0001 stays plain, while 0.00005 becomes "5e-05".
    if (magnitude < 1e-4 || magnitude > 9007199254740992.0)
        return QString::number(value, 'e', QLocale::FloatingPointShortest);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // The shortest plain form of a whole number has no point, so 300 arrives as "300" and leaves
    // as "300.0".
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

namespace {

struct UnitNames {
    const char* raw;
    const char* briefOne;
    const char* briefOther;
    const char* fullOne;
    const char* fullOther;
};

// Rows follow the order of Interval::Units, since namesOf() indexes by the enum value. The first
// column is the text stored in JSON; changing it makes values already saved under the old text
// unreadable.
constexpr UnitNames unitNames[Interval::unitsCount] = {
    {"second", "sec", "secs", "second", "seconds"},
    {"minute", "min", "mins", "minute", "minutes"},
    {"hour", "hr", "hrs", "hour", "hours"},
    {"day", "day", "days", "day", "days"},
    {"week", "wk", "wks", "week", "weeks"},
    {"month", "mo", "mos", "month", "months"},
    {"quarter", "qtr", "qtrs", "quarter", "quarters"},
    {"year", "yr", "yrs", "year", "years"},
    {"never", "never", "never", "never", "never"},
    {"forever", "forever", "forever", "forever", "forever"},
};

const UnitNames& namesOf(Interval::Units units) { return unitNames[static_cast<int>(units)]; }

bool hasNoAmount(Interval::Units units) {
    return units == Interval::Units::never || units == Interval::Units::forever;
}

}  // namespace

// Must list the units in enum order: unitsFromBridge() uses a bridge integer as the position here,
// while unitsToBridge() casts the enum value, and the two agree only then.
const std::array<Interval::Units, Interval::unitsCount>& Interval::allUnits() {
    static const std::array<Units, unitsCount> units = {Units::second, Units::minute, Units::hour,    Units::day,
                                                        Units::week,   Units::month,  Units::quarter, Units::year,
                                                        Units::never,  Units::forever};
    return units;
}

QString Interval::rawValue(Units units) { return QString::fromLatin1(namesOf(units).raw); }

// Compares exactly, including case: "hour" is found, "Hour" and the plural "hours" are not.
std::optional<Interval::Units> Interval::unitsFromRawValue(const QString& text) {
    for (Units units : allUnits())
        if (text == QLatin1String(namesOf(units).raw)) return units;
    return std::nullopt;
}

Interval::Interval(const JsonReader& reader) {
    amount_ = reader.integer(QStringLiteral("amount"));
    const QString raw = reader.string(QStringLiteral("units"));
    const auto units = unitsFromRawValue(raw);
    // The dereference after this check has no guard of its own, so it relies on fail() not
    // returning.
    if (!units)
        reader.fail(QStringLiteral("units"),
                    QStringLiteral("cannot initialize Units from invalid String value %1").arg(raw));
    units_ = *units;
}

// Returns the fallback object itself, not a copy, so a later setter call on the result also
// changes what the fallback's other holders see. The fallback must not be null, as its amount is
// read even when the stored one is usable.
std::shared_ptr<Interval> Interval::readOr(const JsonReader& parent, const QString& key,
                                          const std::shared_ptr<Interval>& fallback) {
    const auto reader = parent.objectOr(key);
    if (!reader) return fallback;
    const QJsonValue amount = reader->object().value(QStringLiteral("amount"));
    const QJsonValue units = reader->object().value(QStringLiteral("units"));
    const auto unit = units.isString() ? unitsFromRawValue(units.toString()) : std::nullopt;
    // An amount without its unit (or a unit without its amount) is no length at all.
    if (!unit || !amount.isDouble()) {
        parent.noteReadAsDefault(key);
        return fallback;
    }
    return std::make_shared<Interval>(reader->integerOr(QStringLiteral("amount"), fallback->amount()), *unit);
}

// The amount is written for never and forever too, because both readers demand a number beside the
// unit.
void Interval::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("amount"), amount_);
    object.insert(QStringLiteral("units"), rawValue(units_));
}

// The two units without a length must be handled before the lookup: their values 8 and 9 lie past
// the eight entries of secondsPerUnit. The product is taken in double, so 2 quarters give
// 7884000.0 * 2 = 15768000.0 and a huge amount cannot overflow an integer.
double Interval::timeInterval() const {
    switch (units_) {
    case Units::never: return 0.0;
    case Units::forever: return std::numeric_limits<double>::infinity();
    default: return secondsPerUnit[static_cast<std::size_t>(units_)] * static_cast<double>(amount_);
    }
}

// Only exactly 1 takes the singular; 0 and -1 read "mins".
QString Interval::briefUnitsName() const {
    const UnitNames& names = namesOf(units_);
    return QString::fromLatin1(amount_ == 1 ? names.briefOne : names.briefOther);
}

QString Interval::fullUnitsName() const {
    const UnitNames& names = namesOf(units_);
    return QString::fromLatin1(amount_ == 1 ? names.fullOne : names.fullOther);
}

QString Interval::amountWithBriefUnitsName() const {
    if (hasNoAmount(units_)) return briefUnitsName();
    return QString::number(amount_) + QLatin1Char(' ') + briefUnitsName();
}

QString Interval::amountWithFullUnitsName() const {
    if (hasNoAmount(units_)) return fullUnitsName();
    return QString::number(amount_) + QLatin1Char(' ') + fullUnitsName();
}

// Five minutes end in "= 300.0 seconds"; forever gives "Interval forever = inf seconds".
QString Interval::description() const {
    return QStringLiteral("Interval ") + amountWithBriefUnitsName() + QStringLiteral(" = ") +
           shortestDecimalText(timeInterval()) + QStringLiteral(" seconds");
}

std::shared_ptr<IntervalBridge> IntervalBridge::intervalWithAmount(qint64 amount, qint64 units) {
    return std::make_shared<IntervalBridge>(amount, units);
}

IntervalBridge::IntervalBridge(qint64 amount, qint64 units)
    : interval_(std::make_shared<Interval>(amount, unitsFromBridge(units))) {}

// A null pointer is replaced by an interval of 0 seconds, because the forwarding methods
// dereference interval_ without a check.
IntervalBridge::IntervalBridge(std::shared_ptr<Interval> interval)
    : interval_(interval ? std::move(interval) : std::make_shared<Interval>(0, Interval::Units::second)) {}

std::shared_ptr<IntervalBridge> IntervalBridge::copy() const {
    return std::make_shared<IntervalBridge>(std::make_shared<Interval>(*interval_));
}

// The range test comes before the indexing: -1 and 10 both give second, 9 gives forever.
Interval::Units IntervalBridge::unitsFromBridge(qint64 units) {
    if (units < 0 || units >= Interval::unitsCount) return Interval::Units::second;
    return Interval::allUnits()[static_cast<std::size_t>(units)];
}

qint64 IntervalBridge::unitsToBridge(Interval::Units units) { return static_cast<qint64>(units); }

}  // namespace lumivex
