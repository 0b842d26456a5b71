/*
 * Keeps settings by key in two layers, saved values over registered defaults, with the saved layer
 * stored as one JSON file. A value coming in is checked by isStorable and then sent through toJson
 * and fromJson, so lookups meet the same types before and after a reload. A change updates the map
 * and writes the whole file with mutex_ held; once the lock is released, changed() compares old
 * and new values and calls the observers. A file that cannot be read is moved aside at loading,
 * and if that fails too, the object works in memory only.
 */
#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/StoreFolder.h"
#include "platform/BundleInfo.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <mutex>

namespace lumivex {
namespace {

// JSON has no bytes or dates, so toJson wraps them in an object with one of these as its only key,
// and fromJson unwraps it. Files already saved depend on both texts: with another tag their values
// would read back as plain maps.
const QString dataTag = QStringLiteral("$data");
const QString dateTag = QStringLiteral("$date");

std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardInstance;

// Whether a value can be kept in the file, all the way down.
bool isStorable(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return true;
    case QMetaType::ULongLong:
        // toJson writes all whole numbers through toLongLong, where anything above the signed
        // maximum would turn negative; such a value is refused here instead.
        return value.toULongLong() <= static_cast<qulonglong>(std::numeric_limits<qint64>::max());
    case QMetaType::Double:
    case QMetaType::Float:
        // JSON has no form for NaN or the infinities.
        return std::isfinite(value.toDouble());
    case QMetaType::QDateTime:
        return value.toDateTime().isValid();
    case QMetaType::QVariantList:
        for (const QVariant& element : value.toList()) {
            if (!isStorable(element)) return false;
        }
        return true;
    case QMetaType::QVariantMap:
        for (const QVariant& element : value.toMap()) {
            if (!isStorable(element)) return false;
        }
        return true;
    default:
        return false;
    }
}

QJsonValue toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{dateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QStringList:
        // The list type is lost here: fromJson answers a QVariantList for any array, which is why
        // stringArrayForKey tests for that type alone.
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList()) array.append(toJson(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), toJson(it.value()));
        return object;
    }
    default:
        // A null read from the file is held as an invalid QVariant, and this writes it back as
        // null. Other types that would end here are refused by isStorable before they are stored.
        return QJsonValue();
    }
}

QVariant fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // Whole numbers come back as integers, so 3 and 3.0 read alike after a reload. The parser
        // keeps integers that fit 64 bits exactly; reading them through a double would round
        // anything above 2^53. toInteger answers its default for a value that does not fit.
        const qint64 exact = value.toInteger(0);
        // Asking with two different defaults shows whether the number fits: 3.0 answers 3 both
        // times and is kept as an integer, while 2.5 answers 0 and then 1, so it is read as a
        // double.
        if (exact == value.toInteger(1)) return static_cast<qlonglong>(exact);
        return value.toDouble();
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray()) list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // Only an object of exactly one key with a text value can be a wrapped value. When the
        // text does not decode, as in {"$date": "soon"}, control falls through and the object is
        // kept as an ordinary map, so its content is not lost.
        if (object.size() == 1 && object.begin().value().isString()) {
            const QString text = object.begin().value().toString();
            if (object.begin().key() == dataTag) {
                const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (decoded) return decoded.decoded;
            } else if (object.begin().key() == dateTag) {
                const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
                if (date.isValid()) return date.toUTC();
            }
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        return QVariant();
    }
}

// The value as it reads back from the file.
QVariant normalized(const QVariant& value) { return fromJson(toJson(value)); }

// Answers the part of the text that reads as a number, after an optional sign: "12.5 km" gives
// "12.5" with allowFraction and "12" without. Exponents are not taken, so "1e3" gives "1". Text
// that starts with no number gives "" or a bare sign, which the callers' conversions turn into 0.
QString leadingNumber(const QString& text, bool allowFraction) {
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    bool seenDot = false;
    while (i < t.size() && (t[i].isDigit() || (allowFraction && !seenDot && t[i] == QLatin1Char('.')))) {
        if (t[i] == QLatin1Char('.')) seenDot = true;
        ++i;
    }
    return t.left(i);
}

qint64 saturated(double d) {
    if (std::isnan(d)) return 0;
    // Casting a double outside the 64-bit range is undefined, so the cast is kept for values
    // inside it. The limit lies a little below 2^63 (about 9.223e18), and what falls between the
    // two also becomes the maximum.
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Kept apart from isNumber so that integerForKey can read whole numbers directly; through a
// double, those above 2^53 could be rounded.
bool isIntegral(const QVariant& v) { return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float; }

}  // namespace

// Held through a shared_ptr so that a Subscription can keep a weak reference and outlive the
// UserDefaults. Each callback is shared as well: changed() copies the pointers, and a callback
// erased meanwhile lives until that round of calls is over.
struct UserDefaults::Observers {
    std::mutex mutex;
    std::map<int, std::shared_ptr<std::function<void(const QString&)>>> callbacks;
    int nextId = 1;
};

QString UserDefaults::pathForDomain(const QString& domainName) {
    // The name becomes one file name inside the lumivex folder, so names that would lead out of it
    // are refused. The empty answer is the sign of refusal, and callers test for it.
    if (domainName.isEmpty() || domainName == QLatin1String(".") || domainName == QLatin1String("..") ||
        domainName.contains(QLatin1Char('/'))) {
        return {};
    }
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("lumivex/%1.json").arg(domainName));
}

UserDefaults::UserDefaults(QString filePath, std::shared_ptr<Clock> clock)
    : path_(std::move(filePath)), clock_(std::move(clock)), observers_(std::make_shared<Observers>()) {
    load();
}

void UserDefaults::load() {
    if (!path_.isEmpty()) StoreFolder::openFile(path_);
    // No file yet is not an error: the saved layer starts empty and the first change creates the
    // file.
    if (!QFileInfo::exists(path_)) return;
    QString problem;
    const auto bytes = Files::readAll(path_, &problem);
    if (bytes) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            problem = error.errorString();
        } else if (!doc.isObject()) {
            problem = QStringLiteral("not a JSON object");
        } else {
            persistent_ = fromJson(doc.object()).toMap();
            return;
        }
    }
    // Never write over what we could not read: move it aside and start empty.
    const QString stamp = clock_->now().toQDateTime().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = QStringLiteral("%1.corrupt-%2").arg(path_, stamp);
    // A second unreadable file within the same second would meet a taken name, so the names go on
    // as ".corrupt-<stamp>-2", then "-3", until one is free.
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = QStringLiteral("%1.corrupt-%2-%3").arg(path_, stamp).arg(n);
    if (QFile::rename(path_, aside)) {
        log::error(QStringLiteral("User defaults file %1 could not be read (%2); moved it to %3 and started with defaults")
                       .arg(path_, problem, aside));
    } else {
        // From here on writeLocked gives up before it touches the disk, so the unreadable file
        // stays as it is for someone to recover.
        keepOffDisk_ = true;
        log::error(QStringLiteral("User defaults file %1 could not be read (%2) nor moved aside; changes stay in memory")
                       .arg(path_, problem));
    }
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardInstance) {
        QString domain = BundleInfo::main().bundleIdentifier();
        // A bundle identifier that cannot serve as a file name would give an empty path, and then
        // nothing would be saved; the fixed name takes its place.
        if (pathForDomain(domain).isEmpty()) domain = QStringLiteral("lumivex");
        standardInstance = std::make_shared<UserDefaults>(pathForDomain(domain));
    }
    return standardInstance;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
    std::lock_guard lock(standardMutex);
    // Code that already holds the former instance keeps using it. After a null, the next call of
    // standard() builds the default one again.
    standardInstance = std::move(defaults);
}

QVariantMap UserDefaults::persistentDomainForName(const QString& domainName) {
    const QString path = pathForDomain(domainName);
    if (path.isEmpty()) return {};
    QString error;
    // Reads the file itself rather than a live instance, so changes that have not reached the disk
    // are not seen. Unlike load(), it leaves an unreadable file in place and just answers an empty
    // map.
    const auto bytes = Files::readAll(path, &error);
    if (!bytes) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    return doc.isObject() ? fromJson(doc.object()).toMap() : QVariantMap();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    QVariantMap before;
    QStringList keys;
    {
        const std::scoped_lock lock(mutex_);
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            if (!isStorable(it.value())) {
                log::error(QStringLiteral("User defaults: cannot register a value of type %1 for \"%2\"")
                               .arg(QString::fromLatin1(it.value().typeName()), it.key()));
                continue;
            }
            keys.append(it.key());
            // Records the value a lookup would have given, not only the registered one: when a
            // saved value hides the default, the new default changes nothing visible and changed()
            // stays silent for that key.
            before.insert(it.key(), persistent_.value(it.key(), registered_.value(it.key())));
            registered_.insert(it.key(), normalized(it.value()));
        }
    }
    // Called after the lock is released, because changed() takes mutex_ again through objectForKey
    // and then runs callbacks that may use this object.
    changed(keys, before);
}

QVariantMap UserDefaults::registeredDefaults() const {
    const std::scoped_lock lock(mutex_);
    return registered_;
}

QVariantMap UserDefaults::persistentDomain() const {
    const std::scoped_lock lock(mutex_);
    return persistent_;
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    const std::scoped_lock lock(mutex_);
    QVariantMap all = registered_;
    // Inserting a map replaces the keys that are there already, so the order of these two steps is
    // what lets saved values win.
    all.insert(persistent_);
    return all;
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    const std::scoped_lock lock(mutex_);
    const auto it = persistent_.constFind(key);
    if (it != persistent_.constEnd()) return *it;
    return registered_.value(key);
}

bool UserDefaults::hasPersistentValue(const QString& key) const {
    const std::scoped_lock lock(mutex_);
    return persistent_.contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumber(v)) return v.toDouble() != 0;
    if (v.typeId() == QMetaType::QString) {
        // "YES", "true", "y", "t" or a number other than zero, as the text's first sign says.
        const QString t = v.toString().trimmed();
        if (t.isEmpty()) return false;
        const QChar c = t[0].toLower();
        if (c == QLatin1Char('y') || c == QLatin1Char('t')) return true;
        // Any number but zero counts, fractions included: "0.5" and "-1" are true, while "0" and
        // "no" are false.
        return leadingNumber(t, true).toDouble() != 0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isIntegral(v)) return v.toLongLong();
    if (isNumber(v)) return saturated(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        const QString digits = leadingNumber(v.toString(), false);
        bool exact = false;
        const qint64 value = digits.toLongLong(&exact);
        // "12abc" is read exactly as 12. Twenty nines do not fit 64 bits, so they go through a
        // double and end at the maximum; text without digits also fails the exact reading and ends
        // at 0.
        return exact ? value : saturated(digits.toDouble());
    }
    return 0;
}

double UserDefaults::doubleForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isNumber(v)) return v.toDouble();
    if (v.typeId() == QMetaType::QString) return leadingNumber(v.toString(), true).toDouble();
    return 0;
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    // Answers "1" or "0" where QVariant would say "true" or "false", so the text gives the same
    // result when read as a number.
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(v)) return v.toString();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArrayForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList list;
    for (const QVariant& element : v.toList()) {
        // One element of another kind refuses the whole array: ["a", 1] answers nullopt rather
        // than a shortened list. An empty array answers an empty list.
        if (element.typeId() != QMetaType::QString) return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

std::optional<QVariantMap> UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

std::optional<QVariantList> UserDefaults::arrayForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    return v.toList();
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<Date> UserDefaults::dateForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() != QMetaType::QDateTime) return std::nullopt;
    return Date::fromQDateTime(v.toDateTime());
}

// The answer says whether the value was accepted, not whether it reached the disk; synchronize()
// tells that. An invalid value acts as a removal, after which a registered default shows through
// again.
bool UserDefaults::setObject(const QVariant& value, const QString& key) {
    if (!value.isValid() || value.isNull()) {
        removeObjectForKey(key);
        return true;
    }
    if (!isStorable(value)) {
        log::error(QStringLiteral("User defaults: cannot store a value of type %1 for \"%2\"")
                       .arg(QString::fromLatin1(value.typeName()), key));
        return false;
    }
    QVariantMap before;
    {
        const std::scoped_lock lock(mutex_);
        before.insert(key, persistent_.value(key, registered_.value(key)));
        const QVariant stored = normalized(value);
        const auto it = persistent_.constFind(key);
        // Setting what is saved already neither writes nor notifies. The types are compared too,
        // since QVariant finds true and 1 equal although they are saved differently. Only the
        // saved layer is looked at, so a value equal to the registered default is still saved.
        if (it != persistent_.constEnd() && *it == stored && it->typeId() == stored.typeId()) return true;
        persistent_.insert(key, stored);
        writeLocked();
    }
    changed({key}, before);
    return true;
}

void UserDefaults::removeObjectForKey(const QString& key) {
    QVariantMap before;
    {
        const std::scoped_lock lock(mutex_);
        if (!persistent_.contains(key)) return;
        // The key is known to be saved, so this is what lookups gave until now. If the registered
        // default that shows next is equal and of the same type, changed() calls nobody.
        before.insert(key, persistent_.value(key));
        persistent_.remove(key);
        writeLocked();
    }
    changed({key}, before);
}

bool UserDefaults::synchronize() {
    const std::scoped_lock lock(mutex_);
    // With nothing waiting there is nothing to write, but an object kept off the disk must not
    // report success.
    if (!dirty_) return !keepOffDisk_;
    return writeLocked();
}

// Call with mutex_ held. dirty_ is set first, so that each early return leaves it set and a later
// synchronize() tries again. The whole map is written each time, so one successful write also
// carries the changes of earlier failed ones.
bool UserDefaults::writeLocked() {
    dirty_ = true;
    if (keepOffDisk_ || path_.isEmpty()) return false;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const QByteArray bytes = QJsonDocument(toJson(persistent_).toObject()).toJson(QJsonDocument::Indented);
    // The writer logs a failure; the values stay in memory and go with the next write.
    if (AtomicFile::write(path_, bytes)) return false;
    dirty_ = false;
    return true;
}

// Call without mutex_ held. Compares the values from before with what lookups give now, in value
// and in type, and passes on only the keys that differ.
void UserDefaults::changed(const QStringList& keys, const QVariantMap& before) {
    QStringList changedKeys;
    for (const QString& key : keys) {
        const QVariant now = objectForKey(key);
        const QVariant was = before.value(key);
        if (now != was || now.typeId() != was.typeId()) changedKeys.append(key);
    }
    if (changedKeys.isEmpty()) return;
    std::vector<std::shared_ptr<std::function<void(const QString&)>>> callbacks;
    {
        std::lock_guard lock(observers_->mutex);
        // The callbacks are copied and run after the lock is gone, so one of them may subscribe or
        // end a subscription without blocking on this mutex. One removed during the round may
        // therefore still be called. They run on the thread that made the change, in the order
        // they subscribed.
        for (const auto& [id, callback] : observers_->callbacks) callbacks.push_back(callback);
    }
    for (const QString& key : changedKeys) {
        for (const auto& callback : callbacks) (*callback)(key);
    }
}

Subscription UserDefaults::observe(std::function<void(const QString& key)> callback) {
    // Calling an empty function would throw in the middle of a change, so none is registered.
    if (!callback) return {};
    int id;
    {
        std::lock_guard lock(observers_->mutex);
        id = observers_->nextId++;
        observers_->callbacks.emplace(id, std::make_shared<std::function<void(const QString&)>>(std::move(callback)));
    }
    // A weak reference, so that ending a subscription after the UserDefaults is gone does nothing,
    // and holding one does not keep the observers alive.
    std::weak_ptr<Observers> weak = observers_;
    return Subscription([weak, id] {
        if (auto observers = weak.lock()) {
            std::lock_guard lock(observers->mutex);
            observers->callbacks.erase(id);
        }
    });
}

}  // namespace lumivex
