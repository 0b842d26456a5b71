/*
 * Checks a store that keeps model snapshots in one JSON file: its creation from a configuration,
 * saving and fetching, and what it reports when the file cannot be read or written. Every test
 * gets its own temporary folder, and makeStore() can put several stores over the same path, so a
 * second store shows what really reached the file. Calls return a variant of a result and a
 * JSONStoreError; the tests ask which one it holds, or let std::get throw on the wrong one.
 */
#include "core/JSONStore.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>

using namespace lumivex;

namespace {

class JSONStoreTest : public ::testing::Test {
protected:
    // The order of these members matters: path is built from dir and configuration from path, and
    // members are initialised in the order of their declaration. The folder and its files go when
    // the fixture is destroyed after each test.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Models.json"));
    JSONStoreConfiguration configuration{QStringLiteral("main"), JSONStoreConfiguration::Schema{{QStringLiteral("Item")}},
                                         path};

    // ASSERT macros cannot be used in a function that returns a value, so this uses EXPECT. If
    // creation failed, std::get then throws and the test ends there.
    JSONStore makeStore() {
        auto result = JSONStore::create(configuration);
        EXPECT_TRUE(std::holds_alternative<JSONStore>(result));
        return std::get<JSONStore>(std::move(result));
    }

    // The identifier is only temporary: an insert replaces it with a new one, and key serves to
    // find that new one in the map save() returns.
    static JSONStoreSnapshot snapshot(const QString& key, const QJsonObject& values) {
        return JSONStoreSnapshot{PersistentIdentifier{QStringLiteral("temporary"), QStringLiteral("Item"), key}, values};
    }

    static QList<JSONStoreSnapshot> all(const JSONStore& store) {
        auto result = store.fetch(JSONStoreFetchRequest{QStringLiteral("Item"), {}, {}});
        EXPECT_TRUE((std::holds_alternative<QList<JSONStoreSnapshot>>(result)));
        return std::get<QList<JSONStoreSnapshot>>(result);
    }

    // A file that cannot be opened reads as empty bytes, so a missing file and an empty one look
    // the same to the caller.
    QByteArray fileBytes() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

}  // namespace

TEST_F(JSONStoreTest, ConfigurationAndIdentity) {
    const JSONStore store = makeStore();
    // The identifier is the file name without its folder; the same text appears as storeIdentifier
    // in the identifiers given out by save().
    EXPECT_EQ(store.identifier(), QStringLiteral("Models.json"));
    EXPECT_EQ(store.name(), QStringLiteral("main"));
    EXPECT_EQ(store.schema().entityNames, QStringList{QStringLiteral("Item")});

    // Configurations are the same when their names are.
    const JSONStoreConfiguration sameName(QStringLiteral("main"), std::nullopt, QStringLiteral("/elsewhere.json"));
    EXPECT_EQ(sameName, configuration);
    // Equal configurations must hash alike although schema and path differ, otherwise a hash
    // container could hold both.
    EXPECT_EQ(qHash(sameName), qHash(configuration));
    EXPECT_FALSE(JSONStoreConfiguration(QStringLiteral("other"), std::nullopt, path) == configuration);

    // Equality by name does not lend a schema: this configuration equals the fixture's, yet it has
    // none of its own and is refused.
    const auto withoutSchema = JSONStore::create(sameName);
    ASSERT_TRUE(std::holds_alternative<JSONStoreError>(withoutSchema));
    EXPECT_EQ(std::get<JSONStoreError>(withoutSchema).code, JSONStoreError::Code::missingSchema);
}

TEST_F(JSONStoreTest, FetchRefusesFiltersAndSorts) {
    const JSONStore store = makeStore();
    // The predicate accepts everything and there is nothing to filter, so the refusal comes from a
    // filter being given at all. The error tells the caller to filter in memory.
    const auto filtered =
        store.fetch(JSONStoreFetchRequest{QStringLiteral("Item"), [](const JSONStoreSnapshot&) { return true; }, {}});
    ASSERT_TRUE(std::holds_alternative<JSONStoreError>(filtered));
    EXPECT_EQ(std::get<JSONStoreError>(filtered).code, JSONStoreError::Code::preferInMemoryFilter);
    const auto sorted = store.fetch(JSONStoreFetchRequest{QStringLiteral("Item"), {}, {QStringLiteral("name")}});
    ASSERT_TRUE(std::holds_alternative<JSONStoreError>(sorted));
    EXPECT_EQ(std::get<JSONStoreError>(sorted).code, JSONStoreError::Code::preferInMemorySort);
    // No file yet: an empty store.
    EXPECT_TRUE(all(store).isEmpty());
}

TEST_F(JSONStoreTest, InsertsUnderNewIdentifiersThenUpdatesAndDeletes) {
    JSONStore store = makeStore();
    const JSONStoreSnapshot a = snapshot(QStringLiteral("t1"), {{QStringLiteral("name"), QStringLiteral("a")}});
    const JSONStoreSnapshot b = snapshot(QStringLiteral("t2"), {{QStringLiteral("name"), QStringLiteral("b/c")}});
    // On success save() returns a map from each temporary identifier to its new one. The caller
    // must use the new ones from then on, as the update and deletion below do.
    const auto saved = store.save(JSONStoreSaveRequest{{a, b}, {}, {}});
    ASSERT_TRUE((std::holds_alternative<QHash<PersistentIdentifier, PersistentIdentifier>>(saved)));
    const auto remapped = std::get<QHash<PersistentIdentifier, PersistentIdentifier>>(saved);
    ASSERT_EQ(remapped.size(), 2);
    const PersistentIdentifier idA = remapped.value(a.persistentIdentifier);
    const PersistentIdentifier idB = remapped.value(b.persistentIdentifier);
    EXPECT_EQ(idA.storeIdentifier, QStringLiteral("Models.json"));
    EXPECT_EQ(idA.entityName, QStringLiteral("Item"));
    EXPECT_EQ(idA.primaryKey.size(), 36);
    EXPECT_NE(idA.primaryKey, idB.primaryKey);

    // A second store over the same file reads what the first wrote.
    EXPECT_EQ(all(makeStore()), (QList<JSONStoreSnapshot>{{idA, a.values}, {idB, b.values}}));

    const JSONStoreSnapshot newerA{idA, {{QStringLiteral("name"), QStringLiteral("A")}}};
    // The deletion carries empty values, so the entry to remove is found by its identifier alone.
    // Nothing is inserted here, which is why the returned map is empty.
    const auto second = store.save(JSONStoreSaveRequest{{}, {newerA}, {JSONStoreSnapshot{idB, {}}}});
    ASSERT_TRUE((std::holds_alternative<QHash<PersistentIdentifier, PersistentIdentifier>>(second)));
    EXPECT_TRUE((std::get<QHash<PersistentIdentifier, PersistentIdentifier>>(second).isEmpty()));
    EXPECT_EQ(all(store), QList<JSONStoreSnapshot>{newerA});

    const auto count = store.fetchCount(JSONStoreFetchRequest{QStringLiteral("Item"), {}, {}});
    EXPECT_EQ(std::get<qsizetype>(count), 1);
    const auto ids = store.fetchIdentifiers(JSONStoreFetchRequest{QStringLiteral("Item"), {}, {}});
    EXPECT_EQ(std::get<QList<PersistentIdentifier>>(ids), QList<PersistentIdentifier>{idA});
}

TEST_F(JSONStoreTest, FileIsAPrettySortedArray) {
    JSONStore store = makeStore();
    // The keys are given as z and then a, so finding a first in the file shows that they were
    // sorted and not written in the order given.
    store.save(JSONStoreSaveRequest{
        {snapshot(QStringLiteral("t"), {{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("2025-03-01T09:30:00Z")}})},
        {},
        {}});
    const QByteArray bytes = fileBytes();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    ASSERT_TRUE(document.isArray());
    EXPECT_EQ(document.array().size(), 1);
    EXPECT_TRUE(bytes.contains("\n    {")) << bytes.toStdString();
    EXPECT_LT(bytes.indexOf("\"a\""), bytes.indexOf("\"z\""));
    EXPECT_LT(bytes.indexOf("\"persistentIdentifier\""), bytes.indexOf("\"values\""));
}

TEST_F(JSONStoreTest, UnreadableFileIsReportedAndKept) {
    // The three contents fail at different depths: text that is not JSON, JSON that is not an
    // array, and an array whose entry has no persistentIdentifier.
    for (const QByteArray& content : {QByteArray("{not json"), QByteArray(R"({"an": "object"})"),
                                      QByteArray(R"([{"values": {}}])")}) {
        {
            // The inner scope closes the file, so the content is on disk before the store reads
            // it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        // Making the store succeeds even over such a file; the trouble is reported by the calls
        // that read it.
        JSONStore store = makeStore();
        const auto fetched = store.fetch(JSONStoreFetchRequest{QStringLiteral("Item"), {}, {}});
        ASSERT_TRUE(std::holds_alternative<JSONStoreError>(fetched)) << content.toStdString();
        EXPECT_EQ(std::get<JSONStoreError>(fetched).code, JSONStoreError::Code::readFailed);
        const auto saved = store.save(JSONStoreSaveRequest{{snapshot(QStringLiteral("t"), {})}, {}, {}});
        ASSERT_TRUE(std::holds_alternative<JSONStoreError>(saved));
        // A save that took the unreadable file for an empty store would have replaced it with the
        // one new snapshot.
        EXPECT_EQ(fileBytes(), content);
    }
}

TEST_F(JSONStoreTest, WriteFailureIsReported) {
    // An empty schema is still a schema, unlike nullopt, so creation succeeds and the missing
    // folder shows only when the store saves.
    const JSONStoreConfiguration nowhere(QStringLiteral("nowhere"), JSONStoreConfiguration::Schema{},
                                         dir.filePath(QStringLiteral("missing/folder/Models.json")));
    auto store = std::get<JSONStore>(JSONStore::create(nowhere));
    const auto saved = store.save(JSONStoreSaveRequest{{snapshot(QStringLiteral("t"), {})}, {}, {}});
    ASSERT_TRUE(std::holds_alternative<JSONStoreError>(saved));
    EXPECT_EQ(std::get<JSONStoreError>(saved).code, JSONStoreError::Code::writeFailed);
}

// A disk that fills up while the store saves: the file keeps every snapshot it had.
TEST_F(JSONStoreTest, AFullDiskLeavesTheFileAsItWas) {
    JSONStore store = makeStore();
    ASSERT_TRUE((std::holds_alternative<QHash<PersistentIdentifier, PersistentIdentifier>>(
        store.save(JSONStoreSaveRequest{{snapshot(QStringLiteral("a"), {{QStringLiteral("n"), 1}})}, {}, {}}))));
    const QByteArray before = fileBytes();
    const QList<JSONStoreSnapshot> kept = all(store);
    // The first save must lie below the limit used next, so that only the added snapshot can push
    // the file over it.
    ASSERT_LT(before.size(), 1024);
    // Leftovers of an earlier save that was killed go when a store is made over the file.
    QFile leftover(path + QStringLiteral(".XyZabc"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    // The work under the limit gathers its problems in a list and returns them, and the checks are
    // made on the result afterwards.
    const auto run = testkit::runWithFileSizeLimit(1024, [&] {
        JSONStore again = makeStore();
        // The text alone has 4096 characters, four times the limit, so the new content cannot fit
        // however it is laid out.
        const QJsonObject big{{QStringLiteral("text"), QString(4096, QLatin1Char('x'))}};
        const auto saved = again.save(JSONStoreSaveRequest{{snapshot(QStringLiteral("b"), big)}, {}, {}});
        QStringList problems;
        if (!std::holds_alternative<JSONStoreError>(saved) ||
            std::get<JSONStoreError>(saved).code != JSONStoreError::Code::writeFailed)
            problems << QStringLiteral("the save was not reported as failed");
        else if (!std::get<JSONStoreError>(saved).message.contains(QStringLiteral("File too large")))
            problems << std::get<JSONStoreError>(saved).message;
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged(QStringLiteral("Unable to save ") + path));
    EXPECT_EQ(fileBytes(), before);
    // A new store reads the file again, which shows that the old bytes are not only unchanged but
    // still usable.
    EXPECT_EQ(all(makeStore()), kept);
    EXPECT_FALSE(QFile::exists(leftover.fileName()));
}
