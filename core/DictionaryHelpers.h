#pragma once
// Helpers on dictionaries (QVariantMap): lenient typed reads, null handling, defaults, reverse
// lookup, indexing a list of dictionaries, colours kept as text or as components, and setters for
// typed values, JSON dates and defaults.
//
// Lenient reads go through the value's description (zarvo_description), so a number and its text
// read alike: the text "42abc" reads as the integer 42. A key is "missing" when it has no value; the
// null object (QVariant holding nullptr) is a value. "Nothing" for a value is an invalid QVariant.

#include "core/ObjectHelpers.h"
#include "platform/Date.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace lumivex {

// ---- Building and copying -----------------------------------------------------------------------

// Each dictionary of the list that has a value for the key, filed under that value's description
// (a later one replaces an earlier one with the same value). None for a null key.
std::optional<QVariantMap> zarvo_dictionaryWithArrayOfDictionaries(const QVariantList& array, const QString& usingKey);
// Dictionaries are values here, so a copy already holds its own values.
QVariantMap zarvo_deepCopy(const QVariantMap& receiver);
QVariantMap zarvo_deepMutableCopy(const QVariantMap& receiver);

// ---- Reading ------------------------------------------------------------------------------------

// The value, or nothing for the null object.
QVariant zarvo_nilOrObjectForKey(const QVariantMap& receiver, const QString& key);
// The value, or "" when it is missing or the null object.
QVariant zarvo_emptyStringOrObjectForKey(const QVariantMap& receiver, const QString& key);
bool zarvo_hasKey(const QVariantMap& receiver, const QString& key);
// Every key, ordered ignoring letter case.
QStringList zarvo_sortedKeys(const QVariantMap& receiver);
// The value's description; a null text when the key is missing.
QString zarvo_descriptionForKey(const QVariantMap& receiver, const QString& key);

// True when the description reads as a non-zero integer, or is "yes" in any letter case
// (so "true" reads as false); false when missing.
bool zarvo_boolForKey(const QVariantMap& receiver, const QString& key);
// The leading integer of the description; 0 when missing.
qint64 zarvo_integerForKey(const QVariantMap& receiver, const QString& key);
// The description's value in single precision; 0 when missing.
double zarvo_floatForKey(const QVariantMap& receiver, const QString& key);
// The description's value in double precision; 0 when missing.
double zarvo_timeIntervalForKey(const QVariantMap& receiver, const QString& key);
// A date value as it is; a text as a JSON date, where the placeholder dates (1899-12-30...,
// 0001-01-01...) read as none; anything else none.
std::optional<Date> zarvo_dateForKey(const QVariantMap& receiver, const QString& key);
// The same, keeping placeholder dates (a time of day stored on one of them).
std::optional<Date> zarvo_timeForKey(const QVariantMap& receiver, const QString& key);
// Length of the description; 0 when missing.
qint64 zarvo_stringLengthForKey(const QVariantMap& receiver, const QString& key);
// The description is not empty.
bool zarvo_containsSomethingForKey(const QVariantMap& receiver, const QString& key);

// The value, or the default when the key is missing.
QVariant zarvo_objectForKeyOrBool(const QVariantMap& receiver, const QString& key, bool orBool);
QVariant zarvo_objectForKeyOrInteger(const QVariantMap& receiver, const QString& key, qint64 orInteger);
QVariant zarvo_objectForKey(const QVariantMap& receiver, const QString& key, const QVariant& defaultValue);

// The first key (in the dictionary's order) whose value equals the object (isEqualValue); a null
// text when there is none or the object is nothing.
QString zarvo_keyForObject(const QVariantMap& receiver, const QVariant& object);

// ---- Colours ------------------------------------------------------------------------------------

// "Red", "Green", "Blue" and "Alpha" of the colour in sRGB, as double numbers.
QVariantMap zarvo_dictionaryWithColor(const QColor& color);
// The colour of such a dictionary, from single-precision values; alpha 1 when "Alpha" is missing.
QColor zarvo_color(const QVariantMap& receiver);
// The colour of a component dictionary or of a colour text (zarvo_color of a QString); none when
// the key is missing or its value is neither.
std::optional<QColor> zarvo_colorForKey(const QVariantMap& receiver, const QString& key);

// ---- Writing ------------------------------------------------------------------------------------

void zarvo_setBool(QVariantMap& receiver, bool value, const QString& forKey);
void zarvo_setInteger(QVariantMap& receiver, qint64 value, const QString& forKey);
void zarvo_setFloat(QVariantMap& receiver, double value, const QString& forKey);
void zarvo_setTimeInterval(QVariantMap& receiver, double value, const QString& forKey);
// Stores the colour's text (zarvo_stringWithColor), not a component dictionary.
void zarvo_setColor(QVariantMap& receiver, const QColor& color, const QString& forKey);
// Stores the date's JSON text; no date removes the key when removeIfNil is set.
void zarvo_setJSONDate(QVariantMap& receiver, const std::optional<Date>& date, const QString& forKey,
                       bool removeIfNil);
// Stores the value only when the key has no value yet.
void zarvo_setDefaultValue(QVariantMap& receiver, const QVariant& value, const QString& forKey);
// Stores the value, or the default when the value is nothing; both nothing: the key stays as it is.
void zarvo_setObject(QVariantMap& receiver, const QVariant& value, const QString& forKey,
                     const QVariant& defaultValue);
// Stores a value; nothing removes the key when removeIfNil is set and leaves it as it is otherwise.
void zarvo_setObjectRemoveIfNil(QVariantMap& receiver, const QVariant& value, const QString& forKey,
                                bool removeIfNil);
// Stores the new value under the key of the old one (zarvo_keyForObject); nothing when either is
// missing.
void zarvo_replaceObject(QVariantMap& receiver, const QVariant& object, const QVariant& withObject);

// Lenient number reading in double precision, as zarvo_timeIntervalForKey reads: leading white
// space, an optional sign, digits with an optional fraction and exponent; 0 when there is none.
double leadingDoubleValue(const QString& text);

}  // namespace lumivex
