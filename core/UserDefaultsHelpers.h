#pragma once
// Helpers on the user defaults: points, sizes, colours, gray levels and time intervals kept in
// them, defaults with fallbacks, storing any value after turning it into storable values,
// counters, comparing with and restoring the registered ("factory") values, and copying values
// between keys or from another program's preferences. Nothing here logs or reports errors.
//
// Stored forms: a point is {"X", "Y"} and a size {"Width", "Height"} (double numbers, read back in
// single precision); a colour is its text (zarvo_stringWithColor); a gray level is a number.

#include "platform/UserDefaults.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace lumivex {

// The zero point when the key is missing.
QPointF zarvo_pointForKey(const UserDefaults& receiver, const QString& key);
void zarvo_setPoint(UserDefaults& receiver, QPointF point, const QString& forKey);
// The default size when the key is missing.
QSizeF zarvo_sizeForKey(const UserDefaults& receiver, const QString& key, QSizeF orDefaultSize);
void zarvo_setSize(UserDefaults& receiver, QSizeF size, const QString& forKey);
// The colour of the stored text; none when the key is missing.
std::optional<QColor> zarvo_colorForKey(const UserDefaults& receiver, const QString& key);
void zarvo_setColor(UserDefaults& receiver, const QColor& color, const QString& forKey);
// An opaque gray of the stored level (black when the key is missing).
QColor zarvo_grayForKey(const UserDefaults& receiver, const QString& key);
// Stores the colour's gray level (its luma).
void zarvo_setGray(UserDefaults& receiver, const QColor& color, const QString& forKey);

// The stored value as a double, or the default when nothing is stored (registered values count).
double zarvo_timeIntervalForKey(const UserDefaults& receiver, const QString& key, double orDefaultTimeInterval = 0);
void zarvo_setTimeInterval(UserDefaults& receiver, double value, const QString& forKey);

// The stored value, or the default.
QVariant zarvo_objectForKey(const UserDefaults& receiver, const QString& key, const QVariant& defaultValue);
// Stores the value, or the default when the value is nothing; both nothing: nothing changes.
void zarvo_setObject(UserDefaults& receiver, const QVariant& value, const QString& forKey,
                     const QVariant& defaultValue);
// Stores a value; nothing removes the key when removeIfNil is set and changes nothing otherwise.
void zarvo_setObjectRemoveIfNil(UserDefaults& receiver, const QVariant& value, const QString& forKey,
                                bool removeIfNil);

// The value as storable values: lists and dictionaries rebuilt from their sanitized elements,
// text, numbers, dates and data kept (a Date as a QDateTime), anything else replaced by its
// description text; nothing stays nothing.
QVariant zarvo_sanitizeObject(const QVariant& object);
// Stores the sanitized value when there is one.
void zarvo_setArbitraryObject(UserDefaults& receiver, const QVariant& object, const QString& forKey);
// The stored integer (0 when missing) plus one, stored and answered.
qint64 zarvo_incrementIntegerForKey(UserDefaults& receiver, const QString& key);

// The registered values of the keys; the null object for a key without one.
QVariantMap zarvo_factorySettingsForKeys(const UserDefaults& receiver, const QStringList& keys);
// False only when a registered value exists and equals the current value.
bool zarvo_changedFromFactorySettingsForKey(const UserDefaults& receiver, const QString& key);
bool zarvo_changedFromFactorySettingsForKeys(const UserDefaults& receiver, const QStringList& keys);
// Removes the user's value, so the registered one shows again.
void zarvo_restoreFactorySettingsForKey(UserDefaults& receiver, const QString& key);
void zarvo_restoreFactorySettingsForKeys(UserDefaults& receiver, const QStringList& keys);

// Copies the source key's value to the target key when there is one and either replace is set or
// the user has not changed the target from its registered value; answers whether it copied.
bool zarvo_copyObjectForKey(UserDefaults& receiver, const QString& sourceKey, const QString& toKey, bool replace);
// The keys taken as (source, target) pairs, each copied as zarvo_copyObjectForKey does (an odd last
// key is ignored); answers whether any pair was copied.
bool zarvo_copyObjectsForKeys(UserDefaults& receiver, const QStringList& keys, bool replace);

// Copies the keys from another program's preferences into the standard user defaults: a key the
// other program has is stored, a key it lacks is removed when removeIfMissing is set. The bundle
// identifier must be reverse-DNS (labels of letters, digits and "-" joined by dots); any other
// identifier copies nothing, so it can never name a file outside the preferences folder.
void zarvo_copyPreferenceWithKey(const QString& key, const QString& fromBundleIdentifier, bool removeIfMissing);
void zarvo_copyPreferencesWithKeys(const QStringList& keys, const QString& fromBundleIdentifier, bool removeIfMissing);

}  // namespace lumivex
