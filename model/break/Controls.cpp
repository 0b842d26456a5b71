/*
 * Holds the settings for a break's on-screen controls and moves them between memory, JSON and the
 * older version 2 dictionary. Both ways in, the JSON reader and the version 2 import, first take
 * values as they find them and then finish with keepInBounds, so limits are applied in one place.
 * The JSON reader works through the setters, while the import mostly writes fields directly and
 * announces the changes itself. Encoding uses the same keys as the JSON reader, so a new setting
 * has to be added to both, and to the description.
 */
#include "model/break/Controls.h"

#include "core/Version2Import.h"
#include "model/break/EnumText.h"
#include "model/break/FieldBounds.h"
#include "platform/Log.h"

#include <cmath>

namespace lumivex {
namespace {

// Spells flags as words, so they stand out from the numbers in the description.
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

QString Break::Controls::rawValue(PanelVisibility value) { return EnumText::raw(value, panelVisibilityNames); }
QString Break::Controls::rawValue(LimitKind value) { return EnumText::raw(value, limitKindNames); }

// The interval starts as a real object of 30 minutes, never null, because encode and description
// dereference it without a check.
Break::Controls::Controls() : endEarlyInterval_(std::make_shared<Interval>(30, Interval::Units::minute)) {}

Break::Controls::Controls(const JsonReader& reader) : Controls() {
    // Field by field, each from the default it already holds, so one value that cannot be read
    // never costs the others.
    const auto readOr = [&reader](const QString& key, const auto& names, auto fallback) {
        // The fallback's type decides which enumeration is read, so this one helper serves both
        // panel visibility and the limit kinds. The names table passed in must belong to that same
        // enumeration.
        return EnumText::readOr(reader, key, names, fallback);
    };
    setPanelVisibility(readOr(QStringLiteral("panelVisibility"), panelVisibilityNames, panelVisibility_));
    // The fallback is the member's present value, which the delegated default constructor has
    // already set. A number outside the bounds is still accepted at this point and corrected at
    // the end.
    setBeginningSeconds(reader.integerOr(QStringLiteral("beginningSeconds"), beginningSeconds_));
    setEndingSeconds(reader.integerOr(QStringLiteral("endingSeconds"), endingSeconds_));
    setShowPostpone1(reader.booleanOr(QStringLiteral("showPostpone1"), showPostpone1_));
    setShowPostpone2(reader.booleanOr(QStringLiteral("showPostpone2"), showPostpone2_));
    setShowSkip(reader.booleanOr(QStringLiteral("showSkip"), showSkip_));
    setShowEndEarly(reader.booleanOr(QStringLiteral("showEndEarly"), showEndEarly_));
    setShowEndWhenDone(reader.booleanOr(QStringLiteral("showEndWhenDone"), showEndWhenDone_));
    setPostponeMinutes1(reader.integerOr(QStringLiteral("postponeMinutes1"), postponeMinutes1_));
    setPostponeMinutes2(reader.integerOr(QStringLiteral("postponeMinutes2"), postponeMinutes2_));
    // The default interval serves as the fallback, so an entry that cannot be read leaves 30
    // minutes.
    setEndEarlyInterval(Interval::readOr(reader, QStringLiteral("endEarlyInterval"), endEarlyInterval_));
    setDeferDelay(reader.booleanOr(QStringLiteral("deferDelay"), deferDelay_));
    setDeferDelaySeconds(reader.integerOr(QStringLiteral("deferDelaySeconds"), deferDelaySeconds_));
    setShowDeferCounters(reader.booleanOr(QStringLiteral("showDeferCounters"), showDeferCounters_));
    setShareToHealthKit(reader.booleanOr(QStringLiteral("shareToHealthKit"), shareToHealthKit_));
    setLimitPostpone(reader.booleanOr(QStringLiteral("limitPostpone"), limitPostpone_));
    setLimitSkip(reader.booleanOr(QStringLiteral("limitSkip"), limitSkip_));
    setPostponeLimit(reader.integerOr(QStringLiteral("postponeLimit"), postponeLimit_));
    setSkipLimit(reader.integerOr(QStringLiteral("skipLimit"), skipLimit_));
    setPostponeLimitKind(readOr(QStringLiteral("postponeLimitKind"), limitKindNames, postponeLimitKind_));
    setSkipLimitKind(readOr(QStringLiteral("skipLimitKind"), limitKindNames, skipLimitKind_));
    // Has to come after the last setter, since it works on the stored values. The result records
    // whether reading this object needed a correction.
    clampedWhenRead_ = keepInBounds();
}

bool Break::Controls::keepInBounds() {
    // What the settings window could not have written (a postpone of no minutes or of minus three,
    // a fade of years, a limit of a trillion) is read as the nearest value it could have.
    const quint64 before = contentStamp();
    // The corrections go through the setters, not straight to the members. Both fades share one
    // range, as do the two postpone lengths and the two limits, so a changed bound affects both of
    // its fields.
    setBeginningSeconds(FieldBounds::fadeSeconds.clamped(beginningSeconds_));
    setEndingSeconds(FieldBounds::fadeSeconds.clamped(endingSeconds_));
    setPostponeMinutes1(FieldBounds::postponeMinutes.clamped(postponeMinutes1_));
    setPostponeMinutes2(FieldBounds::postponeMinutes.clamped(postponeMinutes2_));
    // An interval is a number with a unit, so its helper takes a set of units along with the
    // bounds.
    setEndEarlyInterval(FieldBounds::clampedInterval(endEarlyInterval_, FieldBounds::endEarly, FieldBounds::clockUnits));
    setDeferDelaySeconds(FieldBounds::deferDelaySeconds.clamped(deferDelaySeconds_));
    setPostponeLimit(FieldBounds::limit.clamped(postponeLimit_));
    setSkipLimit(FieldBounds::limit.clamped(skipLimit_));
    // Comparing stamps tells whether the clamping changed anything, without a flag per field. The
    // JSON constructor keeps the answer; the version 2 import ignores it.
    return contentStamp() != before;
}

void Break::Controls::encode(QJsonObject& object) const {
    QJsonObject interval;
    // The interval fills an object of its own, which must be complete before it is inserted below,
    // because the insertion takes a copy. It ends up nested under its key, not mixed with these
    // settings.
    endEarlyInterval_->encode(interval);
    // Enumerations are written as their raw names, not positions, so reordering the cases does not
    // change the meaning of stored data.
    object.insert(QStringLiteral("panelVisibility"), rawValue(panelVisibility_));
    object.insert(QStringLiteral("beginningSeconds"), beginningSeconds_);
    object.insert(QStringLiteral("endingSeconds"), endingSeconds_);
    object.insert(QStringLiteral("showPostpone1"), showPostpone1_);
    object.insert(QStringLiteral("showPostpone2"), showPostpone2_);
    object.insert(QStringLiteral("showSkip"), showSkip_);
    object.insert(QStringLiteral("showEndEarly"), showEndEarly_);
    object.insert(QStringLiteral("showEndWhenDone"), showEndWhenDone_);
    object.insert(QStringLiteral("postponeMinutes1"), postponeMinutes1_);
    object.insert(QStringLiteral("postponeMinutes2"), postponeMinutes2_);
    object.insert(QStringLiteral("endEarlyInterval"), interval);
    object.insert(QStringLiteral("deferDelay"), deferDelay_);
    object.insert(QStringLiteral("deferDelaySeconds"), deferDelaySeconds_);
    object.insert(QStringLiteral("showDeferCounters"), showDeferCounters_);
    object.insert(QStringLiteral("shareToHealthKit"), shareToHealthKit_);
    object.insert(QStringLiteral("limitPostpone"), limitPostpone_);
    object.insert(QStringLiteral("limitSkip"), limitSkip_);
    object.insert(QStringLiteral("postponeLimit"), postponeLimit_);
    object.insert(QStringLiteral("skipLimit"), skipLimit_);
    object.insert(QStringLiteral("postponeLimitKind"), rawValue(postponeLimitKind_));
    object.insert(QStringLiteral("skipLimitKind"), rawValue(skipLimitKind_));
}

QString Break::Controls::description() const {
    // The values carry no labels, so their position is the only clue to what they are. The order
    // is that of encode; put a new setting in the same place in both.
    const QStringList parts{
        rawValue(panelVisibility_),
        QString::number(beginningSeconds_),
        QString::number(endingSeconds_),
        boolText(showPostpone1_),
        boolText(showPostpone2_),
        boolText(showSkip_),
        boolText(showEndEarly_),
        boolText(showEndWhenDone_),
        QString::number(postponeMinutes1_),
        QString::number(postponeMinutes2_),
        endEarlyInterval_->description(),
        boolText(deferDelay_),
        QString::number(deferDelaySeconds_),
        boolText(showDeferCounters_),
        boolText(shareToHealthKit_),
        boolText(limitPostpone_),
        boolText(limitSkip_),
        QString::number(postponeLimit_),
        QString::number(skipLimit_),
        rawValue(postponeLimitKind_),
        rawValue(skipLimitKind_),
    };
    return QStringLiteral("Controls: ") + parts.join(QLatin1Char(' '));
}

void Break::Controls::importVersion2(const QJsonValue& config) {
    // Anything but an object ends the import before a field is touched, a change is announced or
    // the bounds are applied.
    if (!config.isObject()) return;
    const QJsonObject dictionary = config.toObject();

    // Each field handed to a reader counts as changed, whether or not its entry was there.
    const auto readInt = [&](qint64& field, const QString& key) {
        // The member is passed by reference and written past its setter, so the notification has
        // to follow by hand. The key doubles as the name of the changed field.
        Version2Import::readInt(field, key, dictionary);
        notifyChanged(key);
    };
    const auto readBool = [&](bool& field, const QString& key) {
        Version2Import::readBool(field, key, dictionary);
        notifyChanged(key);
    };

    // Panel visibility and the end-when-done button are not among the entries imported here, so
    // both keep the values they had.
    readInt(beginningSeconds_, QStringLiteral("beginningSeconds"));
    readInt(endingSeconds_, QStringLiteral("endingSeconds"));
    readBool(showPostpone1_, QStringLiteral("showPostpone1"));
    readBool(showPostpone2_, QStringLiteral("showPostpone2"));
    readBool(showSkip_, QStringLiteral("showSkip"));
    readBool(showEndEarly_, QStringLiteral("showEndEarly"));
    readInt(postponeMinutes1_, QStringLiteral("postponeMinutes1"));
    readInt(postponeMinutes2_, QStringLiteral("postponeMinutes2"));
    // Neither helper above takes an interval, so this repeats their pattern: read into the member,
    // then announce it.
    Version2Import::readInterval(endEarlyInterval_, QStringLiteral("endEarlyInterval"), dictionary);
    notifyChanged(QStringLiteral("endEarlyInterval"));
    readBool(deferDelay_, QStringLiteral("deferDelay"));
    readInt(deferDelaySeconds_, QStringLiteral("deferDelaySeconds"));
    readBool(showDeferCounters_, QStringLiteral("showDeferCounters"));
    readBool(shareToHealthKit_, QStringLiteral("shareToHealthKit"));
    readBool(limitPostpone_, QStringLiteral("limitPostpone"));
    readBool(limitSkip_, QStringLiteral("limitSkip"));
    readInt(postponeLimit_, QStringLiteral("postponeLimit"));
    readInt(skipLimit_, QStringLiteral("skipLimit"));

    // The limit periods are numbered 0 day, 1 hour, 2 break; any other entry leaves the field.
    const auto limitKind = [&](const QString& key) -> std::optional<LimitKind> {
        const QJsonValue value = dictionary.value(key);
        // True for any JSON number. An absent key or a text such as "1" is not one, and yields no
        // kind.
        if (!value.isDouble()) return std::nullopt;
        const double number = value.toDouble();
        // Checked before the cast, so 1.5, 3 and -1 are refused instead of being cut down or
        // turned into a case that does not exist.
        if (number != 0 && number != 1 && number != 2) return std::nullopt;
        // The cast relies on LimitKind having its cases in the order day, hour, break, so 2
        // becomes break. Reordering them would change what imported numbers mean.
        return static_cast<LimitKind>(static_cast<int>(number));
    };
    // With no valid kind the setter is not called at all, unlike the fields above, which are
    // announced regardless.
    if (auto kind = limitKind(QStringLiteral("postponeLimitKind"))) setPostponeLimitKind(*kind);
    if (auto kind = limitKind(QStringLiteral("skipLimitKind"))) setSkipLimitKind(*kind);
    // The same bounds as the reader's, so the file written now reads back unchanged.
    keepInBounds();
}

}  // namespace lumivex
