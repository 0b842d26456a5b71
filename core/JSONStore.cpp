/*
 * Stores snapshots as one JSON array and treats the file as the only copy: no list is kept in
 * memory between calls. Fetches go through read(), which parses the whole file and checks each
 * entry. A save reads the file the same way, applies inserts, updates and deletions to that list
 * in this order, and hands the result to write(). Failures travel as the JSONStoreError side of
 * the result, so callers must test which alternative they hold before taking the value.
 */
#include "core/JSONStore.h"

#include "platform/AtomicFile.h"
#include "platform/StoreFolder.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>

namespace lumivex {

QJsonObject PersistentIdentifier::toJson() const {
    return QJsonObject{{QStringLiteral("storeIdentifier"), storeIdentifier},
                       {QStringLiteral("entityName"), entityName},
                       {QStringLiteral("primaryKey"), primaryKey}};
}

// The keys must match those written by toJson(). A missing key yields an undefined value, which
// fails isString() just like a wrong type; empty strings are accepted.
std::optional<PersistentIdentifier> PersistentIdentifier::fromJson(const QJsonObject& object) {
    const QJsonValue store = object.value(QStringLiteral("storeIdentifier"));
    const QJsonValue entity = object.value(QStringLiteral("entityName"));
    const QJsonValue key = object.value(QStringLiteral("primaryKey"));
    if (!store.isString() || !entity.isString() || !key.isString()) return std::nullopt;
    return PersistentIdentifier{store.toString(), entity.toString(), key.toString()};
}

// The schema is checked first, so a configuration without one is refused before its file is
// touched. The identifier is the last path component, "models.json" for "/data/models.json"; after
// a rename, new inserts carry the new name while stored snapshots keep the old one.
JSONStoreResult<JSONStore> JSONStore::create(const JSONStoreConfiguration& configuration) {
    if (!configuration.schema())
        return JSONStoreError{JSONStoreError::Code::missingSchema,
                              QStringLiteral("The configuration %1 has no schema").arg(configuration.name())};
    StoreFolder::openFile(configuration.fileURL());
    return JSONStore(configuration, *configuration.schema(), QFileInfo(configuration.fileURL()).fileName());
}

JSONStore::JSONStore(JSONStoreConfiguration configuration, JSONStoreConfiguration::Schema schema, QString identifier)
    : configuration_(std::move(configuration)), schema_(std::move(schema)), identifier_(std::move(identifier)) {}

JSONStoreResult<QList<JSONStoreSnapshot>> JSONStore::read() const {
    const QString path = configuration_.fileURL();
    // A file that does not exist yet counts as an empty store, which lets the first save() create
    // it. An existing file of zero bytes is different: it does not parse and gives readFailed.
    if (!QFileInfo::exists(path)) return QList<JSONStoreSnapshot>{};
    QString error;
    const auto bytes = Files::readAll(path, &error);
    if (!bytes) return JSONStoreError{JSONStoreError::Code::readFailed, error};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return JSONStoreError{JSONStoreError::Code::readFailed, parseError.errorString()};
    if (!document.isArray())
        return JSONStoreError{JSONStoreError::Code::readFailed, QStringLiteral("expected an array of snapshots")};
    // Keyed by identifier: a later snapshot with the same identifier replaces an earlier one.
    QList<JSONStoreSnapshot> snapshots;
    // Maps an identifier to its position in snapshots. The positions stay valid because this loop
    // only appends or overwrites: entries A, B, A2, where A2 repeats A's identifier, come out as
    // A2, B.
    QHash<PersistentIdentifier, qsizetype> index;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject object = array.at(i).toObject();
        const auto id = PersistentIdentifier::fromJson(object.value(QStringLiteral("persistentIdentifier")).toObject());
        const QJsonValue values = object.value(QStringLiteral("values"));
        // toObject() turns anything else into an empty object, so the entry's own type is tested
        // here as well. One bad entry fails the whole read; skipping it instead would let the next
        // save() write the file without it. The number in the message counts from 0.
        if (!array.at(i).isObject() || !id || !values.isObject())
            return JSONStoreError{JSONStoreError::Code::readFailed,
                                  QStringLiteral("snapshot %1 is not a valid snapshot").arg(i)};
        JSONStoreSnapshot snapshot{*id, values.toObject()};
        if (const auto it = index.constFind(*id); it != index.constEnd()) {
            snapshots[*it] = snapshot;
        } else {
            index.insert(*id, snapshots.size());
            snapshots.append(snapshot);
        }
    }
    return snapshots;
}

// Replaces the file's whole content, so the list passed in must be complete; a snapshot left out
// of it is gone from the file.
std::optional<JSONStoreError> JSONStore::write(const QList<JSONStoreSnapshot>& snapshots) const {
    QJsonArray array;
    for (const JSONStoreSnapshot& snapshot : snapshots)
        array.append(QJsonObject{{QStringLiteral("persistentIdentifier"), snapshot.persistentIdentifier.toJson()},
                                 {QStringLiteral("values"), snapshot.values}});
    // Written whole through a temporary file, so a failed write leaves the old file as it was.
    if (auto failure = AtomicFile::write(configuration_.fileURL(), QJsonDocument(array).toJson(QJsonDocument::Indented)))
        return JSONStoreError{JSONStoreError::Code::writeFailed, *failure};
    return std::nullopt;
}

// The refusals are signals to the caller, who repeats the request without the predicate or sort
// and does that work on the result. With both set, the filter code is the one reported.
JSONStoreResult<QList<JSONStoreSnapshot>> JSONStore::fetch(const JSONStoreFetchRequest& request) const {
    if (request.predicate)
        return JSONStoreError{JSONStoreError::Code::preferInMemoryFilter, QStringLiteral("preferInMemoryFilter")};
    if (!request.sortDescriptors.isEmpty())
        return JSONStoreError{JSONStoreError::Code::preferInMemorySort, QStringLiteral("preferInMemorySort")};
    return read();
}

// Costs as much as a full fetch, since the file is parsed to count its entries, and it refuses the
// same requests.
JSONStoreResult<qsizetype> JSONStore::fetchCount(const JSONStoreFetchRequest& request) const {
    auto result = fetch(request);
    if (auto* error = std::get_if<JSONStoreError>(&result)) return *error;
    return std::get<QList<JSONStoreSnapshot>>(result).size();
}

JSONStoreResult<QList<PersistentIdentifier>> JSONStore::fetchIdentifiers(const JSONStoreFetchRequest& request) const {
    auto result = fetch(request);
    if (auto* error = std::get_if<JSONStoreError>(&result)) return *error;
    QList<PersistentIdentifier> ids;
    for (const JSONStoreSnapshot& snapshot : std::get<QList<JSONStoreSnapshot>>(result))
        ids.append(snapshot.persistentIdentifier);
    return ids;
}

// An unreadable file ends the save before anything is written, so its content is not replaced by
// the request alone. The new identifiers are returned only once the write has succeeded.
JSONStoreResult<QHash<PersistentIdentifier, PersistentIdentifier>> JSONStore::save(
    const JSONStoreSaveRequest& request) {
    auto current = read();
    if (auto* error = std::get_if<JSONStoreError>(&current)) return *error;
    QList<JSONStoreSnapshot> snapshots = std::get<QList<JSONStoreSnapshot>>(std::move(current));
    // Searches the list afresh on each call and sees it by reference, so positions remain right
    // after appends and after removeAt() has shifted later entries.
    const auto indexOf = [&snapshots](const PersistentIdentifier& id) -> qsizetype {
        for (qsizetype i = 0; i < snapshots.size(); ++i)
            if (snapshots[i].persistentIdentifier == id) return i;
        return -1;
    };

    QHash<PersistentIdentifier, PersistentIdentifier> remapped;
    for (const JSONStoreSnapshot& inserted : request.inserted) {
        // Only the entity name survives from the temporary identifier; the store part becomes this
        // store's and the key a new upper-case UUID. An update or deletion in the same request
        // that still uses the temporary identifier therefore does not match the inserted snapshot.
        const PersistentIdentifier id{identifier_, inserted.persistentIdentifier.entityName,
                                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()};
        remapped.insert(inserted.persistentIdentifier, id);
        snapshots.append(JSONStoreSnapshot{id, inserted.values});
    }
    // An update whose identifier is not stored is added rather than rejected.
    for (const JSONStoreSnapshot& updated : request.updated) {
        const qsizetype i = indexOf(updated.persistentIdentifier);
        if (i >= 0) snapshots[i] = updated;
        else snapshots.append(updated);
    }
    // Runs last, so a snapshot both updated and deleted in one request ends up removed. An unknown
    // identifier is ignored, which makes repeating a deletion harmless.
    for (const JSONStoreSnapshot& deleted : request.deleted) {
        const qsizetype i = indexOf(deleted.persistentIdentifier);
        if (i >= 0) snapshots.removeAt(i);
    }
    if (auto error = write(snapshots)) return *error;
    return remapped;
}

}  // namespace lumivex
