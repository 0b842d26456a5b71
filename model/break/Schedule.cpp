/*
 * Holds the rules for when a break comes due, and reads, bounds, writes and describes them.
 * Reading a stored schedule and importing a version-2 one both end in keepInBounds(), which first
 * settles each field on its own and then the relations between them. For a random break the plain
 * duration and frequency are the lower ends of two ranges and the maximum fields the upper ends;
 * configureRandomRanges() fills in the upper ends and randomRangesError() tests all four.
 */
#include "model/break/Schedule.h"

#include "core/Version2Import.h"
#include "model/break/DescriptionText.h"
#include "model/break/EnumText.h"
#include "model/break/FieldBounds.h"
#include "platform/Log.h"

#include <cmath>

namespace lumivex {
namespace {

std::shared_ptr<Interval> interval(qint64 amount, Interval::Units units) {
    return std::make_shared<Interval>(amount, units);
}

// Intervals are held by shared pointer. Assigning the pointer itself would tie two fields to one
// object, and a change made in place to one would show in the other.
std::shared_ptr<Interval> copyOf(const std::shared_ptr<Interval>& other) {
    return std::make_shared<Interval>(other->amount(), other->units());
}

QJsonObject encoded(const Interval& value) {
    QJsonObject object;
    value.encode(object);
    return object;
}

QJsonObject encoded(const Time& value) {
    QJsonObject object;
    value.encode(object);
    return object;
}

// A version-2 enumeration entry: an integer index within the cases; anything else leaves the field.
template <typename E, std::size_t N>
std::optional<E> version2Enum(const QJsonObject& config, const QString& key, const std::array<const char*, N>& names) {
    const QJsonValue value = config.value(key);
    // A missing key gives an undefined value, which isn't a number either, so it stops here along
    // with texts and booleans.
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers are doubles, so 2.0 passes as an index and 1.5 doesn't.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    // The range is tested on the double because converting one that doesn't fit an integer is
    // undefined. With three names, 0 to 2 pass and 3 is refused.
    if (number < 0 || number >= static_cast<double>(N)) return std::nullopt;
    return EnumText::fromIndex<E>(static_cast<qint64>(number), names);
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// These texts are what encode() stores, and the reading constructor looks them up in the same name
// tables. Changing a name there makes files already saved with the old one fall back to the
// default.
QString Break::Schedule::rawValue(Kind value) { return EnumText::raw(value, kindNames); }
QString Break::Schedule::rawValue(Adjustment value) { return EnumText::raw(value, adjustmentNames); }
QString Break::Schedule::rawValue(Availability value) { return EnumText::raw(value, availabilityNames); }
QString Break::Schedule::rawValue(Idle value) { return EnumText::raw(value, idleNames); }
QString Break::Schedule::rawValue(Due value) { return EnumText::raw(value, dueNames); }

// Each field gets an object of its own, even where two start out equal. The other methods
// dereference these pointers without a check, so none may ever be null.
Break::Schedule::Schedule()
    : maximumDurationInterval_(interval(10, Interval::Units::minute)),
      maximumFrequencyInterval_(interval(1, Interval::Units::hour)),
      durationInterval_(interval(10, Interval::Units::minute)),
      frequencyInterval_(interval(1, Interval::Units::hour)),
      resetWhenIdleInterval_(interval(10, Interval::Units::minute)),
      skipForHigherPriorityInterval_(interval(5, Interval::Units::minute)),
      dueAskInterval_(interval(5, Interval::Units::minute)) {}

Break::Schedule::Schedule(const JsonReader& reader) : Schedule() {
    // Field by field, each from the default it already holds: one value that cannot be read takes
    // its default and leaves its neighbours as stored. The order matters: the fallbacks of the
    // random-range keys depend on the kind, duration and frequency read before them.
    const auto readOr = [&reader](const QString& key, const auto& names, auto fallback) {
        return EnumText::readOr(reader, key, names, fallback);
    };
    setDurationInterval(Interval::readOr(reader, QStringLiteral("durationInterval"), durationInterval_));
    setFrequencyInterval(Interval::readOr(reader, QStringLiteral("frequencyInterval"), frequencyInterval_));
    setKind(readOr(QStringLiteral("kind"), kindNames, kind_));
    setDeleteWhenDone(reader.booleanOr(QStringLiteral("deleteWhenDone"), deleteWhenDone_));
    // A break stored as random without this key counts as having its ranges set, so
    // configureRandomRanges() won't overwrite them later.
    setHasConfiguredRandomRanges(reader.booleanOr(QStringLiteral("hasConfiguredRandomRanges"), kind_ == Kind::randomly));
    // Without a stored maximum the range closes on the duration just read: 20 minutes gives a
    // maximum of 20, not the 10 the default constructor set. The frequency below works the same
    // way.
    setMaximumDurationInterval(
        Interval::readOr(reader, QStringLiteral("maximumDurationInterval"), copyOf(durationInterval_)));
    setMaximumFrequencyInterval(
        Interval::readOr(reader, QStringLiteral("maximumFrequencyInterval"), copyOf(frequencyInterval_)));
    setAdjustment(readOr(QStringLiteral("adjustment"), adjustmentNames, adjustment_));
    setAdjustmentMinutes(reader.integerOr(QStringLiteral("adjustmentMinutes"), adjustmentMinutes_));
    setCalendarIdentifier(reader.stringOr(QStringLiteral("calendarIdentifier"), calendarIdentifier_));
    setCalendarTitle(reader.stringOr(QStringLiteral("calendarTitle"), calendarTitle_));
    setCalendarSourceTitle(reader.stringOr(QStringLiteral("calendarSourceTitle"), calendarSourceTitle_));
    setCalendarEventFilter(reader.stringOr(QStringLiteral("calendarEventFilter"), calendarEventFilter_));
    setAvailability(readOr(QStringLiteral("availability"), availabilityNames, availability_));
    setFromTime(Time::readOr(reader, QStringLiteral("fromTime"), fromTime_));
    setToTime(Time::readOr(reader, QStringLiteral("toTime"), toTime_));
    setExceptWeekdays(reader.stringOr(QStringLiteral("exceptWeekdays"), exceptWeekdays_));
    setIdle(readOr(QStringLiteral("idle"), idleNames, idle_));
    setResetWhenIdle(reader.booleanOr(QStringLiteral("resetWhenIdle"), resetWhenIdle_));
    setResetWhenIdleInterval(Interval::readOr(reader, QStringLiteral("resetWhenIdleInterval"), resetWhenIdleInterval_));
    setResetWhenFinishingHigherPriority(
        reader.booleanOr(QStringLiteral("resetWhenFinishingHigherPriority"), resetWhenFinishingHigherPriority_));
    setSkipForHigherPriority(reader.booleanOr(QStringLiteral("skipForHigherPriority"), skipForHigherPriority_));
    setSkipForHigherPriorityInterval(
        Interval::readOr(reader, QStringLiteral("skipForHigherPriorityInterval"), skipForHigherPriorityInterval_));
    setDue(readOr(QStringLiteral("due"), dueNames, due_));
    setDueAskInterval(Interval::readOr(reader, QStringLiteral("dueAskInterval"), dueAskInterval_));
    // Must run last, because it compares fields with one another. The result records whether the
    // schedule had to be altered.
    clampedWhenRead_ = keepInBounds();
}

// Whether anything changed is told by comparing the content stamp from before with the one after,
// so a setter that moved the stamp without a real change would make an untouched schedule count as
// altered. The order of steps matters: endless frequencies, then single ranges, then comparisons
// between fields.
bool Break::Schedule::keepInBounds() {
    // A file edited by hand or written by an older version is read as the nearest schedule the
    // settings window could have written and shows as it is: a break of no length is counted done
    // without a window, one of a thousand years overflows every date, one that comes round before it
    // is over never lets the user work, and a unit the field's menu lacks would be written over by
    // the window.
    const quint64 before = contentStamp();
    using FieldBounds::clampedInterval;
    const auto endless = [](const std::shared_ptr<Interval>& value) {
        return value->units() == Interval::Units::never || value->units() == Interval::Units::forever;
    };
    // A break that comes round never (or forever from now) is due never: in the window's terms a
    // break started by hand, with the frequency left at its default.
    if ((kind_ == Kind::every || kind_ == Kind::randomly) &&
        (endless(frequencyInterval_) || (kind_ == Kind::randomly && endless(maximumFrequencyInterval_))))
        setKind(Kind::manually);
    // Done whatever the kind, and before the clamping below, where clampedInterval() would turn
    // never into 1 second and forever into 999 years.
    if (endless(frequencyInterval_)) setFrequencyInterval(interval(1, Interval::Units::hour));
    // Follows the line above so that the frequency copied here has a length.
    if (endless(maximumFrequencyInterval_)) setMaximumFrequencyInterval(copyOf(frequencyInterval_));

    // The menu ends at hours, so 2 days become 48 hours, while 50 days come to 1200 hours and are
    // cut to 999. Never becomes 1 second and forever 999 hours.
    setDurationInterval(clampedInterval(durationInterval_, FieldBounds::duration, FieldBounds::clockUnits));
    setMaximumDurationInterval(
        clampedInterval(maximumDurationInterval_, FieldBounds::duration, FieldBounds::clockUnits));
    // Units from seconds to years are offered here and kept, so only the amount can change: 1000
    // minutes become 999 minutes.
    setFrequencyInterval(clampedInterval(frequencyInterval_, FieldBounds::frequency, FieldBounds::frequencyUnits));
    setMaximumFrequencyInterval(
        clampedInterval(maximumFrequencyInterval_, FieldBounds::frequency, FieldBounds::frequencyUnits));
    // This range ends at 99 and an offered unit is kept, so 120 minutes become 99 minutes, not 2
    // hours.
    setResetWhenIdleInterval(
        clampedInterval(resetWhenIdleInterval_, FieldBounds::naturalBreak, FieldBounds::clockUnits));
    setSkipForHigherPriorityInterval(
        clampedInterval(skipForHigherPriorityInterval_, FieldBounds::naturalBreak, FieldBounds::clockUnits));
    setDueAskInterval(clampedInterval(dueAskInterval_, FieldBounds::dueAsk, FieldBounds::clockUnits));
    setAdjustmentMinutes(FieldBounds::adjustmentMinutes.clamped(adjustmentMinutes_));
    // The parts are clamped one by one, without carrying over: 24:30 becomes 23:30.
    setFromTime(FieldBounds::clampedTime(fromTime_));
    setToTime(FieldBounds::clampedTime(toTime_));
    // A break kept off every day of the week is never due: in the window's terms a break started by
    // hand (the boxes always leave one day), as a frequency of never is.
    if (availability_ != Availability::everyDay && FieldBounds::exceptsEveryWeekday(exceptWeekdays_) &&
        kind_ != Kind::manually)
        setKind(Kind::manually);
    // Must come after the test above. It turns a list of all seven days into an empty text, in
    // which that test would find no excepted day. A list such as 3|1|3|9 becomes 1|3.
    setExceptWeekdays(FieldBounds::weekdaysShown(exceptWeekdays_));

    // Amounts can't be compared directly, since the units may differ: 90 minutes are longer than 1
    // hour.
    const auto seconds = [](const std::shared_ptr<Interval>& value) { return value->timeInterval(); };
    // Every frequency has a length by now: at least one of a unit the field offers.
    const double frequency = seconds(frequencyInterval_);
    // Every 10 minutes for a break of 15 becomes every 15 minutes. Equal lengths are left alone.
    if (kind_ == Kind::every && frequency > 0 && frequency < seconds(durationInterval_))
        setFrequencyInterval(copyOf(durationInterval_));
    // A random break's four ends in order, each at least the one before it, as the settings window
    // orders them from the shortest break up.
    if (kind_ == Kind::randomly) {
        // Each step uses what the one before it wrote, so they can't be reordered. A duration of
        // 20 to 10 minutes with a frequency of 15 to 60 ends as 20 to 20 and 20 to 60: the maximum
        // duration rises to 20, then the frequency to 20, and the last step changes nothing.
        if (seconds(maximumDurationInterval_) < seconds(durationInterval_))
            setMaximumDurationInterval(copyOf(durationInterval_));
        if (seconds(frequencyInterval_) < seconds(maximumDurationInterval_))
            setFrequencyInterval(copyOf(maximumDurationInterval_));
        if (seconds(maximumFrequencyInterval_) < seconds(frequencyInterval_))
            setMaximumFrequencyInterval(copyOf(frequencyInterval_));
    }
    return contentStamp() != before;
}

// Writes the fields whatever the kind, including those the current kind doesn't use, so they
// survive saving. The keys must match those the reading constructor asks for; one that differs
// would be read back as its default.
void Break::Schedule::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("kind"), rawValue(kind_));
    object.insert(QStringLiteral("deleteWhenDone"), deleteWhenDone_);
    object.insert(QStringLiteral("hasConfiguredRandomRanges"), hasConfiguredRandomRanges_);
    object.insert(QStringLiteral("maximumDurationInterval"), encoded(*maximumDurationInterval_));
    object.insert(QStringLiteral("maximumFrequencyInterval"), encoded(*maximumFrequencyInterval_));
    object.insert(QStringLiteral("durationInterval"), encoded(*durationInterval_));
    object.insert(QStringLiteral("frequencyInterval"), encoded(*frequencyInterval_));
    object.insert(QStringLiteral("adjustment"), rawValue(adjustment_));
    object.insert(QStringLiteral("adjustmentMinutes"), adjustmentMinutes_);
    object.insert(QStringLiteral("calendarIdentifier"), calendarIdentifier_);
    object.insert(QStringLiteral("calendarTitle"), calendarTitle_);
    object.insert(QStringLiteral("calendarSourceTitle"), calendarSourceTitle_);
    object.insert(QStringLiteral("calendarEventFilter"), calendarEventFilter_);
    object.insert(QStringLiteral("availability"), rawValue(availability_));
    object.insert(QStringLiteral("fromTime"), encoded(fromTime_));
    object.insert(QStringLiteral("toTime"), encoded(toTime_));
    object.insert(QStringLiteral("exceptWeekdays"), exceptWeekdays_);
    object.insert(QStringLiteral("idle"), rawValue(idle_));
    object.insert(QStringLiteral("resetWhenIdle"), resetWhenIdle_);
    object.insert(QStringLiteral("resetWhenIdleInterval"), encoded(*resetWhenIdleInterval_));
    object.insert(QStringLiteral("resetWhenFinishingHigherPriority"), resetWhenFinishingHigherPriority_);
    object.insert(QStringLiteral("skipForHigherPriority"), skipForHigherPriority_);
    object.insert(QStringLiteral("skipForHigherPriorityInterval"), encoded(*skipForHigherPriorityInterval_));
    object.insert(QStringLiteral("due"), rawValue(due_));
    object.insert(QStringLiteral("dueAskInterval"), encoded(*dueAskInterval_));
}

// Leaves out the calendar's title and source title and whether the random ranges were configured,
// so two schedules with the same text can still differ.
QString Break::Schedule::description() const {
    const QStringList parts{
        rawValue(kind_),
        boolText(deleteWhenDone_),
        maximumDurationInterval_->description(),
        maximumFrequencyInterval_->description(),
        durationInterval_->description(),
        frequencyInterval_->description(),
        rawValue(adjustment_),
        QString::number(adjustmentMinutes_),
        descriptionText(calendarIdentifier_),
        descriptionText(calendarEventFilter_),
        rawValue(availability_),
        fromTime_.description(),
        toTime_.description(),
        descriptionText(exceptWeekdays_),
        rawValue(idle_),
        boolText(resetWhenIdle_),
        resetWhenIdleInterval_->description(),
        boolText(resetWhenFinishingHigherPriority_),
        boolText(skipForHigherPriority_),
        skipForHigherPriorityInterval_->description(),
        rawValue(due_),
        dueAskInterval_->description(),
    };
    return QStringLiteral("Info: ") + parts.join(QLatin1Char(' '));
}

bool Break::Schedule::isRepeating() const { return kind() == Kind::every || kind() == Kind::randomly; }

// A fixed-time adjustment left on a random or manual break doesn't count.
bool Break::Schedule::isFixedTime() const { return kind() == Kind::every && adjustment() == Adjustment::fixedTime; }

// The kind is tested too, because keepInBounds() can make a break manual while due still says ask.
bool Break::Schedule::asksWhenDue() const { return kind() != Kind::manually && due() == Due::ask; }

// Gives the message for the first rule broken, or nothing when the ranges hold or the break isn't
// random.
std::optional<QString> Break::Schedule::randomRangesError() const {
    if (kind() != Kind::randomly) return std::nullopt;
    const double d = durationInterval()->timeInterval();
    const double bigD = maximumDurationInterval()->timeInterval();
    const double f = frequencyInterval()->timeInterval();
    const double bigF = maximumFrequencyInterval()->timeInterval();
    // Comes first because every comparison with a value that is not a number is false, which would
    // let it through the tests below.
    for (double value : {d, bigD, f, bigF})
        if (!std::isfinite(value)) return invalidRangesMessage;
    // A break of no length passes here, but a frequency of zero doesn't.
    if (d < 0 || f <= 0) return invalidRangesMessage;
    if (bigD < d || bigF < f) return minimumAboveMaximumMessage;
    // The longest break must fit in the shortest frequency: breaks of 10 to 20 minutes fail with a
    // frequency of 15 to 60 and pass with 20 to 60.
    if (f < bigD) return durationAboveFrequencyMessage;
    return std::nullopt;
}

// Starts both ranges closed, so a 10-minute break runs from 10 to 10. The flag set at the end
// makes later calls return at once, which keeps ranges widened since then. A break that isn't
// random returns without setting it, so it can still be configured after a change of kind.
void Break::Schedule::configureRandomRanges() {
    if (kind() != Kind::randomly || hasConfiguredRandomRanges()) return;
    setMaximumDurationInterval(copyOf(durationInterval()));
    setMaximumFrequencyInterval(copyOf(frequencyInterval()));
    setHasConfiguredRandomRanges(true);
}

void Break::Schedule::importVersion2(const QJsonValue& config) {
    // Returns before any notification and before the bounds are applied, so the schedule stays
    // exactly as it was.
    if (!config.isObject()) return;
    const QJsonObject dictionary = config.toObject();

    // Every field handed to a reader is reported as changed, whether or not the reader changed it;
    // the enumerations go through their setters and notify only on a real change.
    const auto readInterval = [&](std::shared_ptr<Interval>& field, const QString& key) {
        // The field is a reference to the member itself, so the setter and its notification are
        // bypassed; hence the call that follows.
        Version2Import::readInterval(field, key, dictionary);
        notifyChanged(key);
    };
    const auto readBool = [&](bool& field, const QString& key) {
        Version2Import::readBool(field, key, dictionary);
        notifyChanged(key);
    };
    const auto readString = [&](QString& field, const QString& key) {
        Version2Import::readString(field, key, dictionary);
        notifyChanged(key);
    };
    const auto readTime = [&](Time& field, const QString& key) {
        Version2Import::readTime(field, key, dictionary);
        notifyChanged(key);
    };

    // The kind, deletion when done, the random maximums and their flag, and the calendar's title
    // and source title aren't read from the old format. They keep their values unless
    // keepInBounds() alters them at the end.
    readInterval(durationInterval_, QStringLiteral("durationInterval"));
    readInterval(frequencyInterval_, QStringLiteral("frequencyInterval"));
    // The old format holds an index into the name table. An entry that isn't a valid index skips
    // the setter and leaves the field alone.
    if (auto value = version2Enum<Adjustment>(dictionary, QStringLiteral("adjustment"), adjustmentNames))
        setAdjustment(*value);
    // Stored as read, in or out of range; the bounds at the end bring 75 down to 59.
    Version2Import::readInt(adjustmentMinutes_, QStringLiteral("adjustmentMinutes"), dictionary);
    notifyChanged(QStringLiteral("adjustmentMinutes"));
    readString(calendarIdentifier_, QStringLiteral("calendarIdentifier"));
    readString(calendarEventFilter_, QStringLiteral("calendarEventFilter"));
    if (auto value = version2Enum<Availability>(dictionary, QStringLiteral("availability"), availabilityNames))
        setAvailability(*value);
    readTime(fromTime_, QStringLiteral("fromTime"));
    readTime(toTime_, QStringLiteral("toTime"));
    readString(exceptWeekdays_, QStringLiteral("exceptWeekdays"));
    if (auto value = version2Enum<Idle>(dictionary, QStringLiteral("idle"), idleNames)) setIdle(*value);
    readBool(resetWhenIdle_, QStringLiteral("resetWhenIdle"));
    readInterval(resetWhenIdleInterval_, QStringLiteral("resetWhenIdleInterval"));
    readBool(resetWhenFinishingHigherPriority_, QStringLiteral("resetWhenFinishingHigherPriority"));
    readBool(skipForHigherPriority_, QStringLiteral("skipForHigherPriority"));
    readInterval(skipForHigherPriorityInterval_, QStringLiteral("skipForHigherPriorityInterval"));
    if (auto value = version2Enum<Due>(dictionary, QStringLiteral("due"), dueNames)) setDue(*value);
    readInterval(dueAskInterval_, QStringLiteral("dueAskInterval"));
    // The same bounds as the reader's, so the file written now reads back unchanged.
    keepInBounds();
}

}  // namespace lumivex
