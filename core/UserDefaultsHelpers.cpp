/*
 * Reads and writes typed values in a UserDefaults store by turning them into dictionaries, text or
 * numbers and back. Presence is tested through objectForKey, so a stored zero is told apart from a
 * missing key. Values of unknown type pass through zarvo_sanitizeObject before they are stored.
 * The factory functions compare the current value with the registered one, and the copy functions
 * use that comparison to decide whether a target may be overwritten. Copying from another program
 * goes to the standard defaults instead of a receiver passed in.
 */
#include "core/UserDefaultsHelpers.h"

#include "core/DictionaryHelpers.h"
#include "core/DisplayStringHelpers.h"
#include "core/ObjectHelpers.h"
#include "platform/AppGroup.h"
#include "platform/Date.h"

#include <QDateTime>

#include <algorithm>

namespace lumivex {

namespace {

// Gives an empty map when there is no dictionary, so the point and size readers can look up their
// members without testing an optional.
QVariantMap dictionaryForKey(const UserDefaults& defaults, const QString& key) {
    return defaults.dictionaryForKey(key).value_or(QVariantMap());
}

// Types listed here pass through zarvo_sanitizeObject unchanged. A type left out is widened there
// if it is a small or platform-sized integer, and otherwise ends up as description text.
bool isKeptAsIs(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

}  // namespace

QPointF zarvo_pointForKey(const UserDefaults& receiver, const QString& key) {
    const QVariantMap point = dictionaryForKey(receiver, key);
    return {zarvo_floatForKey(point, QStringLiteral("X")), zarvo_floatForKey(point, QStringLiteral("Y"))};
}

void zarvo_setPoint(UserDefaults& receiver, QPointF point, const QString& forKey) {
    receiver.setObject(QVariantMap{{QStringLiteral("X"), point.x()}, {QStringLiteral("Y"), point.y()}}, forKey);
}

QSizeF zarvo_sizeForKey(const UserDefaults& receiver, const QString& key, QSizeF orDefaultSize) {
    // The default replaces the whole size, and only when nothing is stored. A stored size that
    // lacks one member does not take that member from the default.
    if (!receiver.objectForKey(key).isValid()) return orDefaultSize;
    const QVariantMap size = dictionaryForKey(receiver, key);
    return {zarvo_floatForKey(size, QStringLiteral("Width")), zarvo_floatForKey(size, QStringLiteral("Height"))};
}

void zarvo_setSize(UserDefaults& receiver, QSizeF size, const QString& forKey) {
    receiver.setObject(
        QVariantMap{{QStringLiteral("Width"), size.width()}, {QStringLiteral("Height"), size.height()}}, forKey);
}

std::optional<QColor> zarvo_colorForKey(const UserDefaults& receiver, const QString& key) {
    const auto text = receiver.stringForKey(key);
    if (!text) return std::nullopt;
    return zarvo_color(*text);
}

void zarvo_setColor(UserDefaults& receiver, const QColor& color, const QString& forKey) {
    receiver.setObject(zarvo_stringWithColor(color), forKey);
}

QColor zarvo_grayForKey(const UserDefaults& receiver, const QString& key) {
    const float level = float(receiver.doubleForKey(key));
    return QColor::fromRgbF(level, level, level, 1.0f);
}

void zarvo_setGray(UserDefaults& receiver, const QColor& color, const QString& forKey) {
    float red = 0, green = 0, blue = 0;
    color.toRgb().getRgbF(&red, &green, &blue);
    // Computed in double so a gray colour keeps its exact level.
    const float level = float(0.299 * red + 0.587 * green + 0.114 * blue);
    // The weights add up to 1, so equal channels keep their level, while pure red is stored as
    // about 0.299. Hue and alpha are not kept.
    receiver.setObject(double(level), forKey);
}

double zarvo_timeIntervalForKey(const UserDefaults& receiver, const QString& key, double orDefaultTimeInterval) {
    if (!receiver.objectForKey(key).isValid()) return orDefaultTimeInterval;
    return receiver.doubleForKey(key);
}

void zarvo_setTimeInterval(UserDefaults& receiver, double value, const QString& forKey) {
    receiver.setObject(value, forKey);
}

QVariant zarvo_objectForKey(const UserDefaults& receiver, const QString& key, const QVariant& defaultValue) {
    const QVariant value = receiver.objectForKey(key);
    return value.isValid() ? value : defaultValue;
}

void zarvo_setObject(UserDefaults& receiver, const QVariant& value, const QString& forKey,
                     const QVariant& defaultValue) {
    // An empty variant and the null object both count as nothing here, for the value as well as
    // for the default.
    const QVariant chosen = isNilOrNull(value) ? defaultValue : value;
    if (!isNilOrNull(chosen)) receiver.setObject(chosen, forKey);
}

void zarvo_setObjectRemoveIfNil(UserDefaults& receiver, const QVariant& value, const QString& forKey,
                                bool removeIfNil) {
    if (!isNilOrNull(value)) receiver.setObject(value, forKey);
    else if (removeIfNil) receiver.removeObjectForKey(forKey);
}

// Works recursively, so a date nested in a list inside a dictionary is converted too. An element
// that is nothing stays in its place as an invalid variant, which keeps list positions and
// dictionary keys.
QVariant zarvo_sanitizeObject(const QVariant& object) {
    if (isNil(object)) return {};
    if (object.typeId() == QMetaType::QVariantList || object.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QVariant& element : object.toList()) list.append(zarvo_sanitizeObject(element));
        return list;
    }
    if (object.typeId() == QMetaType::QVariantMap || object.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        // Held in a local because toMap returns a new map on each call, and begin and end must
        // belong to the same one.
        const QVariantMap source = object.toMap();
        for (auto it = source.begin(); it != source.end(); ++it) map.insert(it.key(), zarvo_sanitizeObject(it.value()));
        return map;
    }
    // Must come before the fallback at the end, which would turn a Date into text.
    if (object.metaType() == QMetaType::fromType<Date>()) return object.value<Date>().toQDateTime();
    if (isKeptAsIs(object)) return object;
    // Numbers of the narrower and platform-sized integer types stay numbers, in the widths we store.
    switch (object.typeId()) {
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
        return QVariant(object.toLongLong());
    // Unsigned types take their own path so that a value above the signed 64-bit maximum does not
    // turn negative.
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return QVariant(object.toULongLong());
    default:
        break;
    }
    return zarvo_description(object);
}

void zarvo_setArbitraryObject(UserDefaults& receiver, const QVariant& object, const QString& forKey) {
    const QVariant sanitized = zarvo_sanitizeObject(object);
    // When the object is nothing, the value already under the key stays.
    if (sanitized.isValid()) receiver.setObject(sanitized, forKey);
}

qint64 zarvo_incrementIntegerForKey(UserDefaults& receiver, const QString& key) {
    const qint64 value = receiver.integerForKey(key) + 1;
    receiver.setInteger(value, key);
    return value;
}

QVariantMap zarvo_factorySettingsForKeys(const UserDefaults& receiver, const QStringList& keys) {
    const QVariantMap registered = receiver.registeredDefaults();
    QVariantMap result;
    // Each requested key gets an entry, so a caller can tell "not registered" from "not asked
    // for".
    for (const QString& key : keys) result.insert(key, registered.value(key, nullObject()));
    return result;
}

bool zarvo_changedFromFactorySettingsForKey(const UserDefaults& receiver, const QString& key) {
    const QVariant registered = receiver.registeredDefaults().value(key);
    // A key with no registered value counts as changed, even when the user has stored nothing
    // under it.
    if (!registered.isValid()) return true;
    return !isEqualValue(registered, receiver.objectForKey(key));
}

bool zarvo_changedFromFactorySettingsForKeys(const UserDefaults& receiver, const QStringList& keys) {
    // Stops at the first changed key; an empty list counts as unchanged.
    return std::any_of(keys.begin(), keys.end(),
                       [&](const QString& key) { return zarvo_changedFromFactorySettingsForKey(receiver, key); });
}

void zarvo_restoreFactorySettingsForKey(UserDefaults& receiver, const QString& key) {
    receiver.removeObjectForKey(key);
}

void zarvo_restoreFactorySettingsForKeys(UserDefaults& receiver, const QStringList& keys) {
    for (const QString& key : keys) zarvo_restoreFactorySettingsForKey(receiver, key);
}

bool zarvo_copyObjectForKey(UserDefaults& receiver, const QString& sourceKey, const QString& toKey, bool replace) {
    const QVariant value = receiver.objectForKey(sourceKey);
    if (!value.isValid()) return false;
    // Without replace, a target that has no registered value is left alone, because the comparison
    // reports it as changed.
    if (!replace && zarvo_changedFromFactorySettingsForKey(receiver, toKey)) return false;
    return receiver.setObject(value, toKey);
}

bool zarvo_copyObjectsForKeys(UserDefaults& receiver, const QStringList& keys, bool replace) {
    bool copied = false;
    // Five keys make two pairs and the fifth is skipped. Pairs run in order, so with replace set
    // the keys A, B, B, C carry the value of A on into C. The copy stands before the "||" so that
    // an earlier success does not skip later pairs.
    for (qsizetype i = 0; i + 1 < keys.size(); i += 2)
        copied = zarvo_copyObjectForKey(receiver, keys[i], keys[i + 1], replace) || copied;
    return copied;
}

void zarvo_copyPreferenceWithKey(const QString& key, const QString& fromBundleIdentifier, bool removeIfMissing) {
    zarvo_copyPreferencesWithKeys({key}, fromBundleIdentifier, removeIfMissing);
}

void zarvo_copyPreferencesWithKeys(const QStringList& keys, const QString& fromBundleIdentifier, bool removeIfMissing) {
    // Returns before anything is touched, so a rejected identifier removes no keys even when
    // removeIfMissing is set.
    if (!AppGroup::isValidIdentifier(fromBundleIdentifier)) return;
    // Read once for all keys. If the domain holds none of them and removeIfMissing is set, every
    // listed key is removed from the standard defaults.
    const QVariantMap domain = UserDefaults::persistentDomainForName(fromBundleIdentifier);
    const std::shared_ptr<UserDefaults> standard = UserDefaults::standard();
    for (const QString& key : keys) {
        const QVariant value = domain.value(key);
        if (value.isValid()) standard->setObject(value, key);
        else if (removeIfMissing) standard->removeObjectForKey(key);
    }
    // Called once after the loop, so the whole batch is synchronized together.
    standard->synchronize();
}

}  // namespace lumivex
