/*
 * Reads, converts and writes the values of a QVariantMap without ever failing: whatever cannot be
 * read becomes zero, false, an empty result or the caller's default. Number and flag reads first
 * turn the value into its description and then parse the leading part of that text, while dates
 * and colours branch on the stored type. Presence is decided in one place, hasValue, and the
 * writers treat an invalid QVariant as "no value", so readers and writers agree on what missing
 * means.
 */
#include "core/DictionaryHelpers.h"

#include "core/DateHelpers.h"
#include "core/DisplayStringHelpers.h"
#include "core/StringHelpers.h"

#include <QDateTime>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

// A key that is present but holds an invalid QVariant counts as missing too. QVariantMap::contains
// would report it as present, so use this test instead.
bool hasValue(const QVariantMap& map, const QString& key) {
    const auto it = map.constFind(key);
    return it != map.constEnd() && it->isValid();
}

std::optional<Date> readDate(const QVariantMap& map, const QString& key, bool allowPlaceholder) {
    const QVariant value = map.value(key);
    // The exact type is compared, so only a stored Date takes this path; it is returned unchanged,
    // and the placeholder rule applies to texts alone.
    if (value.metaType() == QMetaType::fromType<Date>()) return value.value<Date>();
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dateTime = value.toDateTime();
        if (!dateTime.isValid()) return std::nullopt;
        return Date::fromQDateTime(dateTime);
    }
    if (value.typeId() == QMetaType::QString)
        return zarvo_dateWithJSONString(QJsonValue(value.toString()), allowPlaceholder);
    return std::nullopt;
}

}  // namespace

double leadingDoubleValue(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace()) ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    // Moves i past a run of ASCII digits and returns how many there were; digits of other scripts
    // end the number.
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) ++i;
        return i - from;
    };
    qsizetype mantissa = digits();
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        mantissa += digits();
    }
    // At least one digit is needed on either side of the point, so ".5" goes on to the conversion
    // while "-", "." and "abc" give 0.
    if (mantissa == 0) return 0;
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
        // The exponent belongs to the number only when digits follow it. "2e+x" keeps the end
        // before the "e" and reads as 2, "2e3" reads as 2000.
        if (digits() > 0) end = i;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(text.mid(start, end - start), &ok);
    if (ok) return value;
    // Out of range: saturate the way the C library does.
    return text.mid(start, end - start).startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
}

// Only a null key is refused; an empty, non-null key is looked up like any other. List elements
// that are not dictionaries, or lack the key, are left out. As keys are descriptions, elements
// with the number 7 and the text "7" share one entry.
std::optional<QVariantMap> zarvo_dictionaryWithArrayOfDictionaries(const QVariantList& array, const QString& usingKey) {
    if (usingKey.isNull()) return std::nullopt;
    QVariantMap result;
    for (const QVariant& element : array) {
        if (element.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap dictionary = element.toMap();
        if (hasValue(dictionary, usingKey)) result.insert(zarvo_description(dictionary.value(usingKey)), dictionary);
    }
    return result;
}

// Qt containers share their data until one side is written, so no walk through nested values is
// needed. A raw pointer held in a QVariant would still point to the same object.
QVariantMap zarvo_deepCopy(const QVariantMap& receiver) { return receiver; }

QVariantMap zarvo_deepMutableCopy(const QVariantMap& receiver) { return receiver; }

// A missing key and a null object give the same invalid result here; zarvo_hasKey tells them
// apart.
QVariant zarvo_nilOrObjectForKey(const QVariantMap& receiver, const QString& key) {
    const QVariant value = receiver.value(key);
    return isNilOrNull(value) ? QVariant() : value;
}

QVariant zarvo_emptyStringOrObjectForKey(const QVariantMap& receiver, const QString& key) {
    const QVariant value = receiver.value(key);
    return isNilOrNull(value) ? QVariant(QStringLiteral("")) : value;
}

bool zarvo_hasKey(const QVariantMap& receiver, const QString& key) { return hasValue(receiver, key); }

QStringList zarvo_sortedKeys(const QVariantMap& receiver) {
    QStringList keys = receiver.keys();
    // keys() arrives in the map's case-sensitive order and the stable sort keeps it for keys that
    // differ only in case, so "ID" comes before "id" each time.
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return keys;
}

QString zarvo_descriptionForKey(const QVariantMap& receiver, const QString& key) {
    if (!hasValue(receiver, key)) return {};
    return zarvo_description(receiver.value(key));
}

bool zarvo_boolForKey(const QVariantMap& receiver, const QString& key) {
    if (!hasValue(receiver, key)) return false;
    const QString description = zarvo_description(receiver.value(key));
    return leadingIntegerValue(description) != 0 || description.toLower() == QStringLiteral("yes");
}

qint64 zarvo_integerForKey(const QVariantMap& receiver, const QString& key) {
    return leadingIntegerValue(zarvo_descriptionForKey(receiver, key));
}

double zarvo_floatForKey(const QVariantMap& receiver, const QString& key) {
    // The detour through float drops precision on purpose of the contract: "0.1" comes back as
    // about 0.100000001. Use zarvo_timeIntervalForKey where all digits matter.
    return double(float(leadingDoubleValue(zarvo_descriptionForKey(receiver, key))));
}

double zarvo_timeIntervalForKey(const QVariantMap& receiver, const QString& key) {
    return leadingDoubleValue(zarvo_descriptionForKey(receiver, key));
}

std::optional<Date> zarvo_dateForKey(const QVariantMap& receiver, const QString& key) {
    return readDate(receiver, key, false);
}

std::optional<Date> zarvo_timeForKey(const QVariantMap& receiver, const QString& key) {
    return readDate(receiver, key, true);
}

// Counts UTF-16 code units, so an emoji outside the basic plane counts as two.
qint64 zarvo_stringLengthForKey(const QVariantMap& receiver, const QString& key) {
    return zarvo_descriptionForKey(receiver, key).size();
}

bool zarvo_containsSomethingForKey(const QVariantMap& receiver, const QString& key) {
    return zarvo_stringLengthForKey(receiver, key) > 0;
}

QVariant zarvo_objectForKeyOrBool(const QVariantMap& receiver, const QString& key, bool orBool) {
    return zarvo_objectForKey(receiver, key, QVariant(orBool));
}

QVariant zarvo_objectForKeyOrInteger(const QVariantMap& receiver, const QString& key, qint64 orInteger) {
    return zarvo_objectForKey(receiver, key, QVariant(orInteger));
}

// A stored null object is returned as it is; the default stands in only for a missing key.
QVariant zarvo_objectForKey(const QVariantMap& receiver, const QString& key, const QVariant& defaultValue) {
    return hasValue(receiver, key) ? receiver.value(key) : defaultValue;
}

// Scans linearly in key order, so of {"a": 1, "b": 1} the value 1 finds "a". The null text for
// "not found" differs from an empty key, which callers must test with isNull.
QString zarvo_keyForObject(const QVariantMap& receiver, const QVariant& object) {
    if (isNil(object)) return {};
    for (auto it = receiver.constBegin(); it != receiver.constEnd(); ++it)
        if (isEqualValue(it.value(), object)) return it.key();
    return {};
}

QVariantMap zarvo_dictionaryWithColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    float red = 0, green = 0, blue = 0, alpha = 0;
    rgb.getRgbF(&red, &green, &blue, &alpha);
    return {{QStringLiteral("Red"), double(red)},
            {QStringLiteral("Green"), double(green)},
            {QStringLiteral("Blue"), double(blue)},
            {QStringLiteral("Alpha"), double(alpha)}};
}

QColor zarvo_color(const QVariantMap& receiver) {
    const auto component = [&](const char* key) { return float(zarvo_floatForKey(receiver, QLatin1String(key))); };
    // Alpha needs its own check because a missing component reads as 0, which would make the
    // colour fully transparent. An empty dictionary therefore gives opaque black.
    const float alpha = zarvo_hasKey(receiver, QStringLiteral("Alpha")) ? component("Alpha") : 1.0f;
    return QColor::fromRgbF(component("Red"), component("Green"), component("Blue"), alpha);
}

std::optional<QColor> zarvo_colorForKey(const QVariantMap& receiver, const QString& key) {
    if (!hasValue(receiver, key)) return std::nullopt;
    const QVariant value = receiver.value(key);
    if (value.typeId() == QMetaType::QVariantMap) return zarvo_color(value.toMap());
    // A text with fewer than three parts still gives a colour, the grey of zarvo_color, not
    // nullopt.
    if (value.typeId() == QMetaType::QString) return zarvo_color(value.toString());
    if (value.typeId() == QMetaType::QColor) return value.value<QColor>();
    return std::nullopt;
}

void zarvo_setBool(QVariantMap& receiver, bool value, const QString& forKey) { receiver.insert(forKey, value); }

void zarvo_setInteger(QVariantMap& receiver, qint64 value, const QString& forKey) { receiver.insert(forKey, value); }

void zarvo_setFloat(QVariantMap& receiver, double value, const QString& forKey) { receiver.insert(forKey, value); }

void zarvo_setTimeInterval(QVariantMap& receiver, double value, const QString& forKey) {
    receiver.insert(forKey, value);
}

void zarvo_setColor(QVariantMap& receiver, const QColor& color, const QString& forKey) {
    receiver.insert(forKey, zarvo_stringWithColor(color));
}

void zarvo_setJSONDate(QVariantMap& receiver, const std::optional<Date>& date, const QString& forKey,
                       bool removeIfNil) {
    // No date is passed on as an invalid QVariant, which leaves the choice between removing and
    // keeping to the callee.
    zarvo_setObjectRemoveIfNil(receiver, date ? QVariant(zarvo_JSONStringValue(*date)) : QVariant(), forKey,
                               removeIfNil);
}

// A stored null object counts as a value and is not replaced by the default.
void zarvo_setDefaultValue(QVariantMap& receiver, const QVariant& value, const QString& forKey) {
    if (!hasValue(receiver, forKey) && value.isValid()) receiver.insert(forKey, value);
}

void zarvo_setObject(QVariantMap& receiver, const QVariant& value, const QString& forKey,
                     const QVariant& defaultValue) {
    // Unlike zarvo_setDefaultValue, this overwrites what the key already holds, even when only the
    // default is valid.
    const QVariant chosen = value.isValid() ? value : defaultValue;
    if (chosen.isValid()) receiver.insert(forKey, chosen);
}

void zarvo_setObjectRemoveIfNil(QVariantMap& receiver, const QVariant& value, const QString& forKey,
                                bool removeIfNil) {
    if (value.isValid()) receiver.insert(forKey, value);
    else if (removeIfNil) receiver.remove(forKey);
}

// Changes one entry at most: replacing 1 by 2 in {"a": 1, "b": 1} alters "a" and leaves "b".
void zarvo_replaceObject(QVariantMap& receiver, const QVariant& object, const QVariant& withObject) {
    if (!withObject.isValid()) return;
    const QString key = zarvo_keyForObject(receiver, object);
    if (!key.isNull()) receiver.insert(key, withObject);
}

}  // namespace lumivex
