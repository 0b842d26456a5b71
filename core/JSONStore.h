#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace lumivex {

// Which stored model a snapshot is: the store, the entity and a primary key.
struct PersistentIdentifier {
    QString storeIdentifier;
    QString entityName;
    QString primaryKey;

    bool operator==(const PersistentIdentifier&) const = default;
    QJsonObject toJson() const;
    static std::optional<PersistentIdentifier> fromJson(const QJsonObject& object);
};

inline size_t qHash(const PersistentIdentifier& id, size_t seed = 0) {
    return qHashMulti(seed, id.storeIdentifier, id.entityName, id.primaryKey);
}

// One stored model: its identifier and its values (dates as ISO-8601 text).
struct JSONStoreSnapshot {
    PersistentIdentifier persistentIdentifier;
    QJsonObject values;

    bool operator==(const JSONStoreSnapshot&) const = default;
};

// Describes one store: its name (equality uses the name alone), the schema it serves and its file.
class JSONStoreConfiguration {
public:
    // The entities a store serves.
    struct Schema {
        QStringList entityNames;
        bool operator==(const Schema&) const = default;
    };

    JSONStoreConfiguration(QString name, std::optional<Schema> schema, QString fileURL)
        : name_(std::move(name)), schema_(std::move(schema)), fileURL_(std::move(fileURL)) {}

    const QString& name() const { return name_; }
    const std::optional<Schema>& schema() const { return schema_; }
    const QString& fileURL() const { return fileURL_; }

    bool operator==(const JSONStoreConfiguration& other) const { return name_ == other.name_; }

private:
    QString name_;
    std::optional<Schema> schema_;
    QString fileURL_;
};

inline size_t qHash(const JSONStoreConfiguration& configuration, size_t seed = 0) {
    return qHash(configuration.name(), seed);
}

struct JSONStoreError {
    enum class Code {
        preferInMemoryFilter,  // the caller filters in memory
        preferInMemorySort,    // the caller sorts in memory
        missingSchema,
        readFailed,
        writeFailed,
    };
    Code code;
    QString message;
};

template <typename T>
using JSONStoreResult = std::variant<T, JSONStoreError>;

struct JSONStoreFetchRequest {
    QString entityName;
    // Filtering and sorting are left to the caller.
    std::function<bool(const JSONStoreSnapshot&)> predicate;
    QStringList sortDescriptors;
};

struct JSONStoreSaveRequest {
    QList<JSONStoreSnapshot> inserted;  // under temporary identifiers
    QList<JSONStoreSnapshot> updated;
    QList<JSONStoreSnapshot> deleted;
};

// Keeps every snapshot of one store in a single JSON file: an array, pretty-printed with sorted keys.
// Nothing in the program uses it yet; it is kept complete.
class JSONStore {
public:
    // The schema is required; a migration plan is not used.
    static JSONStoreResult<JSONStore> create(const JSONStoreConfiguration& configuration);

    const JSONStoreConfiguration& configuration() const { return configuration_; }
    const QString& name() const { return configuration_.name(); }
    const JSONStoreConfiguration::Schema& schema() const { return schema_; }
    // The file name of the store's file.
    const QString& identifier() const { return identifier_; }

    // All snapshots in the file; a request with a predicate or with sort descriptors is refused.
    JSONStoreResult<QList<JSONStoreSnapshot>> fetch(const JSONStoreFetchRequest& request) const;
    JSONStoreResult<qsizetype> fetchCount(const JSONStoreFetchRequest& request) const;
    JSONStoreResult<QList<PersistentIdentifier>> fetchIdentifiers(const JSONStoreFetchRequest& request) const;

    // Inserts (under new identifiers of this store), replaces and removes snapshots, writes the file, and
    // answers the new identifier of each inserted one by its temporary identifier.
    JSONStoreResult<QHash<PersistentIdentifier, PersistentIdentifier>> save(const JSONStoreSaveRequest& request);

private:
    JSONStore(JSONStoreConfiguration configuration, JSONStoreConfiguration::Schema schema, QString identifier);
    JSONStoreResult<QList<JSONStoreSnapshot>> read() const;
    std::optional<JSONStoreError> write(const QList<JSONStoreSnapshot>& snapshots) const;

    JSONStoreConfiguration configuration_;
    JSONStoreConfiguration::Schema schema_;
    QString identifier_;
};

}  // namespace lumivex
