/*
 * Exercises UserDefaults against a real JSON file in a temporary folder. A test changes a store
 * through its setters, then checks the outcome twice over: in memory through the typed reads, and
 * on disk by parsing the file or opening another store on the same path. Registered defaults live
 * in memory beneath the user's values, so the two views differ on purpose. Time comes from a
 * virtual clock, which makes names built from the time predictable. The later tests make saving
 * fail, leave damaged or stray files behind, and write from several threads.
 */
#include "platform/UserDefaults.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QSize>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using lumivex::Date;
using lumivex::UserDefaults;
using lumivex::testkit::LogCapture;
using lumivex::testkit::VirtualClock;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and no
// file. The order of the members matters: path is computed from dir, so dir has to be declared
// first.
struct UserDefaultsFile : ::testing::Test {
    QTemporaryDir dir;
    // The prefs folder does not exist at the start, so a store's first save also has to create it.
    QString path = dir.filePath("prefs/com.example.test.json");
    // Shared by the stores a test opens. No test moves it, so two events in one test fall in the
    // same second.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();

    // Each call loads the file again into an independent store. Used as a temporary, as in
    // open()->setInteger(...), the store is gone by the next statement, and what remains is what
    // it saved.
    std::unique_ptr<UserDefaults> open() { return std::make_unique<UserDefaults>(path, clock); }
    // Reads the disk without going through a store. A missing file and unparsable content both
    // give an empty object, so comparing with an empty object does not prove that the file exists.
    QJsonObject fileObject() const {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Puts arbitrary bytes where the store will load from. It makes the folder itself, because no
    // store may have saved yet, and the file is closed on return, so a store opened next sees all
    // the bytes.
    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

}  // namespace

TEST_F(UserDefaultsFile, RegisteredDefaultsShowUntilTheUserSetsAValueAndAreNeverWritten) {
    auto defaults = open();
    defaults->registerDefaults({{"volume", 5}, {"name", "Lumi"}});
    EXPECT_EQ(defaults->integerForKey("volume"), 5);
    EXPECT_FALSE(QFile::exists(path)) << "registering writes nothing";

    defaults->setInteger(7, "volume");
    EXPECT_EQ(defaults->integerForKey("volume"), 7);
    // The file holds the user's 7 alone; the registered name must not slip in with it.
    EXPECT_EQ(fileObject(), (QJsonObject{{"volume", 7}}));

    defaults->removeObjectForKey("volume");
    EXPECT_EQ(defaults->integerForKey("volume"), 5) << "the registered value shows again";
    EXPECT_EQ(fileObject(), QJsonObject());
    // The full view lays the user's values over the registered ones. With the 7 removed, both
    // entries come from registration.
    EXPECT_EQ(defaults->dictionaryRepresentation(), (QVariantMap{{"volume", 5}, {"name", "Lumi"}}));
}

TEST_F(UserDefaultsFile, EveryKindOfValueSurvivesAReload) {
    // The 250 milliseconds show that a reload does not round a date to whole seconds.
    const QDateTime when = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 250), Qt::UTC);
    // The literal is split because \xff followed by b would be read as one longer hex escape. The
    // length is given, 3 + 6 = 9, because the leading zero byte would otherwise end the text at
    // once.
    const QByteArray bytes("\x00\x01\xff" "binary", 9);
    {
        auto defaults = open();
        defaults->setBool(true, "flag");
        defaults->setInteger(-42, "count");
        defaults->setDouble(2.5, "ratio");
        defaults->setObject("text", "string");
        defaults->setObject(QStringList{"a", "b"}, "strings");
        defaults->setObject(QVariantList{1, "two", QVariantMap{{"three", 3.5}}}, "mixed");
        // Bytes two maps deep show that tagging also reaches into containers, not just top-level
        // values.
        defaults->setObject(QVariantMap{{"nested", QVariantMap{{"data", bytes}}}}, "dict");
        defaults->setObject(bytes, "data");
        defaults->setObject(when, "when");
        // Seconds since the start of 2001: 757846800 is 8771 days and 9 hours, which is 2025-01-06
        // 09:00 UTC, and the .5 must come out as .500 in the file.
        defaults->setDate(Date(757846800.5), "date");
    }
    // The first store is destroyed by now, so the values below can come from nowhere but the file.
    auto defaults = open();
    EXPECT_TRUE(defaults->boolForKey("flag"));
    EXPECT_EQ(defaults->integerForKey("count"), -42);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("ratio"), 2.5);
    EXPECT_EQ(defaults->stringForKey("string"), QString("text"));
    EXPECT_EQ(defaults->stringArrayForKey("strings"), (QStringList{"a", "b"}));
    EXPECT_EQ(defaults->arrayForKey("mixed"), (QVariantList{1, "two", QVariantMap{{"three", 3.5}}}));
    EXPECT_EQ(defaults->dictionaryForKey("dict")->value("nested").toMap().value("data").toByteArray(), bytes);
    EXPECT_EQ(defaults->dataForKey("data"), bytes);
    EXPECT_EQ(defaults->objectForKey("when").toDateTime(), when);
    EXPECT_EQ(defaults->dateForKey("date"), Date(757846800.5));
    // Data and dates are tagged in the file; plain values stay plain.
    EXPECT_EQ(fileObject().value("date").toObject().value("$date").toString(), QString("2025-01-06T09:00:00.500Z"));
    EXPECT_EQ(fileObject().value("count").toInt(), -42);
}

TEST_F(UserDefaultsFile, TypedReadsConvertLikeTheOriginal) {
    auto defaults = open();
    defaults->registerDefaults({{"yes", "YES"},
                                {"true", "true"},
                                {"no", "no"},
                                {"numText", " 12abc"},
                                {"fracText", "2.75"},
                                {"zeroText", "0"},
                                {"num", 3.9},
                                {"boolean", true},
                                {"list", QVariantList{"a", 1}},
                                {"map", QVariantMap{{"k", 1}}}});
    // One key with the answer expected from each typed read. An empty asString means the value has
    // no text form, which is not the same as an empty text.
    struct Case {
        const char* key;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        std::optional<QString> asString;
    };
    // Numbers are read from the front of a text: " 12abc" skips the space, stops at the a and
    // gives 12, which also makes it true. "YES" has no digits, so it is true yet 0 as a number.
    // 3.9 is cut to 3, not rounded.
    const Case cases[] = {
        {"yes", true, 0, 0, QString("YES")},
        {"true", true, 0, 0, QString("true")},
        {"no", false, 0, 0, QString("no")},
        {"numText", true, 12, 12, QString(" 12abc")},
        {"fracText", true, 2, 2.75, QString("2.75")},
        {"zeroText", false, 0, 0, QString("0")},
        {"num", true, 3, 3.9, QString("3.9")},
        {"boolean", true, 1, 1, QString("1")},
        {"list", false, 0, 0, std::nullopt},
        {"map", false, 0, 0, std::nullopt},
        {"missing", false, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the key in a failure message, since all rows share the same four checks.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults->boolForKey(c.key), c.asBool);
        EXPECT_EQ(defaults->integerForKey(c.key), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults->doubleForKey(c.key), c.asDouble);
        EXPECT_EQ(defaults->stringForKey(c.key), c.asString);
    }
    // The list holds "a" and 1; a single member that is not text makes the whole read empty
    // instead of being dropped or converted.
    EXPECT_EQ(defaults->stringArrayForKey("list"), std::nullopt) << "only lists of texts";
    EXPECT_EQ(defaults->dictionaryForKey("list"), std::nullopt);
    EXPECT_EQ(defaults->dataForKey("yes"), std::nullopt);
    // A plain number is not taken for a date, although a Date is itself built from a number of
    // seconds.
    EXPECT_EQ(defaults->dateForKey("num"), std::nullopt);
}

TEST_F(UserDefaultsFile, UnstorableValuesAreRefusedAndChangeNothing) {
    LogCapture logs;
    auto defaults = open();
    defaults->setInteger(1, "keep");
    // Infinity and NaN have no JSON form, and QPoint and QSize are not among the storable kinds.
    // The last two hide the bad value inside a list and a map, so the check has to walk
    // containers.
    const QVariant refused[] = {
        std::numeric_limits<double>::infinity(),
        std::nan(""),
        QVariant::fromValue(QPoint(1, 2)),
        QVariantList{1, QVariant::fromValue(QSize(1, 1))},
        QVariantMap{{"inner", std::numeric_limits<double>::quiet_NaN()}},
    };
    for (const QVariant& value : refused) {
        EXPECT_FALSE(defaults->setObject(value, "keep")) << value.typeName();
    }
    EXPECT_EQ(defaults->integerForKey("keep"), 1);
    // One error for each of the five refusals, and none from the accepted write before them.
    EXPECT_EQ(logs.errors().size(), 5);
    EXPECT_EQ(fileObject(), (QJsonObject{{"keep", 1}}));
}

TEST_F(UserDefaultsFile, CorruptFileIsMovedAsideNeverOverwritten) {
    const QByteArray garbage = "{ \"volume\": 3, oops";
    writeFile(garbage);
    // Capturing starts before the store is opened, because the bad file is found and reported
    // during loading.
    LogCapture logs;
    auto defaults = open();
    EXPECT_EQ(defaults->persistentDomain(), QVariantMap());

    // The suffix is the virtual clock's time, 2025-01-06 09:00:00.
    const QString aside = path + ".corrupt-20250106-090000";
    ASSERT_TRUE(QFile::exists(aside));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    // Stops the test unless there is exactly one error, as first() below needs a list that is not
    // empty.
    ASSERT_EQ(logs.errors().size(), 1);
    EXPECT_TRUE(logs.errors().first().contains(aside));

    // A second bad file in the same second gets its own name.
    defaults.reset();
    // This is valid JSON, but its top level is a list. The store needs an object, so the file
    // counts as corrupt too.
    writeFile("[1, 2]");
    // Loading alone moves the file aside, so the temporary store can go at once.
    open();
    EXPECT_TRUE(QFile::exists(path + ".corrupt-20250106-090000-2"));
    EXPECT_TRUE(QFile::exists(aside));

    // Nothing is left at the path now, so this store starts empty and its first save makes a new
    // file.
    defaults = open();
    defaults->setBool(true, "fresh");
    EXPECT_EQ(fileObject(), (QJsonObject{{"fresh", true}}));
}

TEST_F(UserDefaultsFile, ObserversHearChangesOfTheVisibleValueOnly) {
    auto defaults = open();
    QStringList heard;
    auto token = defaults->observe([&](const QString& key) { heard << key; });
    // The first of the three notices: the visible value goes from none to 1. Setting 2 gives the
    // second, and removing it gives the third, as the value falls back from 2 to the registered 1.
    defaults->registerDefaults({{"a", 1}});
    defaults->setInteger(1, "a");  // same visible value
    defaults->setInteger(2, "a");
    defaults->setInteger(2, "a");  // no change
    defaults->removeObjectForKey("a");
    defaults->removeObjectForKey("a");  // nothing to remove
    defaults->setObject(QVariant(), "b");
    EXPECT_EQ(heard, (QStringList{"a", "a", "a"}));

    token.cancel();
    defaults->setInteger(9, "a");
    EXPECT_EQ(heard.size(), 3);
}

TEST_F(UserDefaultsFile, OtherDomainsAreReadFromTheirFiles) {
    const QString otherPath = UserDefaults::pathForDomain("com.example.other");
    // The expected prefix is read from the environment while the test runs, so this file lies
    // under the configuration folder and not in the fixture's dir.
    EXPECT_TRUE(otherPath.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/lumivex/"));
    EXPECT_TRUE(otherPath.endsWith("/com.example.other.json"));
    UserDefaults other(otherPath, clock);
    other.setObject("hello", "greeting");
    // Reads the file without using the store called other, so the greeting must have been saved by
    // setObject already.
    EXPECT_EQ(UserDefaults::persistentDomainForName("com.example.other"), (QVariantMap{{"greeting", "hello"}}));
    EXPECT_EQ(UserDefaults::persistentDomainForName("com.example.none"), QVariantMap());
    // A domain becomes a file name, so names that are empty, mean a folder or contain a slash get
    // an empty path instead of one outside the folder.
    for (const char* bad : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_TRUE(UserDefaults::pathForDomain(bad).isEmpty()) << bad;
    }
}

TEST_F(UserDefaultsFile, IntegersKeepEveryDigitOverThe64BitRange) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // 2^53 + 1 = 9007199254740993 is the first whole number a double cannot hold; passing through
    // one would turn it into ...992.
    constexpr qint64 aboveDoubles = (qint64(1) << 53) + 1;
    writeFile(R"({"found": 9007199254740993, "text": "9223372036854775807 flags", "huge": 1e300})");
    {
        auto defaults = open();
        EXPECT_EQ(defaults->integerForKey("found"), aboveDoubles);
        // The loaded value must already be a 64-bit integer, since a double would have lost the
        // last digit before any read.
        EXPECT_EQ(defaults->objectForKey("found").typeId(), QMetaType::LongLong);
        EXPECT_EQ(defaults->integerForKey("text"), max);
        EXPECT_EQ(defaults->integerForKey("huge"), max) << "a number beyond the range saturates";
        // Saving writes the whole file again, including the loaded values, which is how found gets
        // its round trip.
        defaults->setInteger(max, "max");
        defaults->setInteger(min, "min");
        defaults->setObject(QVariantList{aboveDoubles}, "list");
        EXPECT_EQ(defaults->integerForKey("max"), max) << "in memory too";
    }
    auto defaults = open();
    EXPECT_EQ(defaults->integerForKey("found"), aboveDoubles) << "written back exactly";
    EXPECT_EQ(defaults->integerForKey("max"), max);
    EXPECT_EQ(defaults->integerForKey("min"), min);
    EXPECT_EQ(defaults->arrayForKey("list"), QVariantList{aboveDoubles});
    // Saturating belongs to the integer read; the stored number is still 1e300.
    EXPECT_EQ(defaults->doubleForKey("huge"), 1e300);
}

// The disk fills up: nothing of the file is lost, the change waits in memory for the next write.
TEST_F(UserDefaultsFile, AFullDiskKeepsTheFileAndTheChangeStaysForTheNextWrite) {
    open()->setInteger(1, "count");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // 4096 characters cannot fit under the limit of 64 bytes, while the small file saved above
    // does.
    const QString note(4096, 'x');

    // The lambda gathers its findings as texts and returns them, and the assertions on run judge
    // them afterwards.
    const auto run = lumivex::testkit::runWithFileSizeLimit(64, [&] {
        QStringList problems;
        auto defaults = open();
        defaults->setObject(note, "note");
        QFile now(path);
        if (!now.open(QIODevice::ReadOnly) || now.readAll() != before) problems << "the file changed";
        if (defaults->stringForKey("note") != note) problems << "the change was not kept in memory";
        if (defaults->synchronize()) problems << "synchronize reported success";
        // Fresh stores know just what is on disk, so they must see the old count and no note while
        // the first store still holds the note in memory.
        if (UserDefaults(path, clock).objectForKey("note").isValid() || UserDefaults(path, clock).integerForKey("count") != 1)
            problems << "a new load did not read the old values";
        // With the limit gone, synchronize must write the waiting change without the note being
        // set again.
        lumivex::testkit::liftFileSizeLimit();
        if (!defaults->synchronize()) problems << "the retry failed";
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("Unable to save " + path + " (File too large)"));
    auto defaults = open();
    EXPECT_EQ(defaults->stringForKey("note"), note);
    EXPECT_EQ(defaults->integerForKey("count"), 1);
}

TEST_F(UserDefaultsFile, LeftoversOfKilledSavesAreRemovedAtLoad) {
    open()->setInteger(1, "count");
    // The store's own file name, a dot and six letters, the way Qt names temporary files. The
    // second file has the same ending but belongs to another store.
    const QString leftover = path + ".QwErTy";
    const QString other = QFileInfo(path).absolutePath() + "/com.example.other.json.QwErTy";
    for (const QString& name : {leftover, other}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(open()->integerForKey("count"), 1);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(other)) << "only the file this store loads is cleaned";
}

TEST_F(UserDefaultsFile, AFileThatCannotBeMovedAsideIsNeverWrittenAndChangesStayInMemory) {
    const auto run = lumivex::testkit::runOnTinyTmpfs(dir.path(), [&] {
        QStringList problems;
        writeFile("{ oops");
        // The folder is read-only while the store loads, so moving the bad file aside fails.
        if (!lumivex::testkit::setReadOnly(dir.path(), true)) return QStringList{"cannot make the folder read-only"};
        auto defaults = open();
        // Writable again before the change: from here a save could succeed, so an untouched file
        // shows that the store itself holds back.
        lumivex::testkit::setReadOnly(dir.path(), false);
        defaults->setInteger(7, "count");
        if (defaults->integerForKey("count") != 7) problems << "the change was not kept in memory";
        if (defaults->synchronize()) problems << "synchronize reported success";
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != "{ oops") problems << "the file was written over";
        // One entry means the bad file alone, with no copy moved aside and no temporary file.
        if (QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size() != 1) problems << "other files were written";
        return problems;
    });
    if (run.skipped) GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("nor moved aside; changes stay in memory"));
}

TEST_F(UserDefaultsFile, WritesFromSeveralThreadsAreAllKept) {
    auto defaults = open();
    // Atomic because the observer runs while several threads are writing.
    std::atomic<int> heard = 0;
    auto token = defaults->observe([&](const QString&) { ++heard; });
    constexpr int threads = 4, keysPerThread = 20;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs.
        writers.emplace_back([&, t] {
            for (int i = 0; i < keysPerThread; ++i) {
                // Thread 2 at step 5 writes 2005 under t2-5, so a lost or mixed-up write shows as
                // a wrong number.
                defaults->setInteger(t * 1000 + i, QStringLiteral("t%1-%2").arg(t).arg(i));
                // All threads fight over this one key. Which write comes last is open, so the
                // check looks at the "from " prefix alone.
                defaults->setObject(QStringLiteral("from %1").arg(t), QStringLiteral("shared"));
                (void)defaults->dictionaryRepresentation();
                // Steps 0, 8 and 16 also save explicitly, so saves overlap with the other threads'
                // writes.
                if (i % 8 == 0) defaults->synchronize();
            }
        });
    }
    for (auto& writer : writers) writer.join();

    const auto check = [&](const UserDefaults& d) {
        for (int t = 0; t < threads; ++t)
            for (int i = 0; i < keysPerThread; ++i)
                EXPECT_EQ(d.integerForKey(QStringLiteral("t%1-%2").arg(t).arg(i)), t * 1000 + i) << t << " " << i;
        EXPECT_TRUE(d.stringForKey("shared").value_or(QString()).startsWith("from "));
    };
    check(*defaults);
    check(*open());  // and all of it reached the file
    // 4 × 20 = 80 new keys give at least 80 notices; changes of the shared key add a number that
    // depends on timing.
    EXPECT_GE(heard.load(), threads * keysPerThread);
}
