#pragma once

#include "platform/Clock.h"
#include "platform/Date.h"
#include "platform/Subscription.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace lumivex {

// The user's preferences of one domain (normally the program's bundle identifier).
//
// Two layers: the registration domain (defaults registered at launch, in memory only, never
// written) under the persistent domain, a JSON object in a file. Every change is written at once,
// atomically; a write that fails (a full disk) leaves the file as it was and the values in memory,
// and they go with the next change or synchronize(). Integers are kept exactly over 64 bits. A value is a bool, a number, a text, data (QByteArray), a date (QDateTime, or Date
// through setDate), or a list or map of these; data and dates are kept in the file as
// {"$data": base64} and {"$date": ISO-8601 with milliseconds}.
//
// A file that cannot be read or parsed is never overwritten: it is renamed aside with a
// timestamp ("<name>.corrupt-<yyyyMMdd-HHmmss>") and logged, and the domain starts empty.
//
// Thread-safe; observers are called on the thread that made the change, after it is stored.
class UserDefaults {
public:
    // The file of a domain: "$XDG_CONFIG_HOME/lumivex/<domain>.json"; empty for a name that is
    // not a plain file name (empty, ".", "..", or holding a "/").
    static QString pathForDomain(const QString& domainName);

    explicit UserDefaults(QString filePath, std::shared_ptr<Clock> clock = Clock::system());
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program's own defaults: the domain of BundleInfo::main()'s bundle identifier
    // ("lumivex" when it has none), made on first use unless one was set.
    static std::shared_ptr<UserDefaults> standard();
    static void setStandard(std::shared_ptr<UserDefaults> defaults);

    // What another domain's file holds right now (empty when it has no readable file).
    static QVariantMap persistentDomainForName(const QString& domainName);

    QString filePath() const { return path_; }

    // Adds to (and overrides keys of) the registration domain. Never written to disk.
    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const;
    // The values the user has, as in the file.
    QVariantMap persistentDomain() const;
    // Both layers merged, the user's values winning.
    QVariantMap dictionaryRepresentation() const;

    // The user's value, else the registered one; an invalid QVariant when there is neither.
    QVariant objectForKey(const QString& key) const;
    bool hasPersistentValue(const QString& key) const;

    // Typed reads follow the usual conversions: numbers and texts such as "12", "YES" or "true"
    // read as numbers and booleans; a missing or unconvertible value gives false / 0 / none.
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;     // a text, or a number's text
    std::optional<QStringList> stringArrayForKey(const QString& key) const;  // only all-text lists
    std::optional<QVariantMap> dictionaryForKey(const QString& key) const;
    std::optional<QVariantList> arrayForKey(const QString& key) const;
    std::optional<QByteArray> dataForKey(const QString& key) const;
    std::optional<Date> dateForKey(const QString& key) const;

    // Stores a value for the user. An invalid or null QVariant removes the key. A value that
    // cannot be kept (an unsupported type, a non-finite number, inside lists and maps too) is
    // refused and logged: false, nothing changes.
    bool setObject(const QVariant& value, const QString& key);
    void setBool(bool value, const QString& key) { setObject(value, key); }
    void setInteger(qint64 value, const QString& key) { setObject(value, key); }
    bool setDouble(double value, const QString& key) { return setObject(value, key); }
    void setDate(Date value, const QString& key) { setObject(value.toQDateTime(), key); }
    // Removes the user's value, so the registered one (if any) shows again.
    void removeObjectForKey(const QString& key);

    // Writes the file again if an earlier write failed. True when the file holds every value.
    bool synchronize();

    // Called with the key whenever the value seen through objectForKey changes.
    [[nodiscard]] Subscription observe(std::function<void(const QString& key)> callback);

private:
    struct Observers;
    void load();
    bool writeLocked();  // needs mutex_
    void changed(const QStringList& keys, const QVariantMap& before);

    const QString path_;
    const std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    QVariantMap registered_;
    QVariantMap persistent_;
    bool dirty_ = false;
    // Set when an unreadable file could not be moved aside: it is then never overwritten.
    bool keepOffDisk_ = false;
    std::shared_ptr<Observers> observers_;
};

}  // namespace lumivex
