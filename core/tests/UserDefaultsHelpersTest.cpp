/*
 * Exercises the helpers that store typed values (points, sizes, colours, counters, whole object
 * trees) in a `UserDefaults` kept in a JSON file. Each test gets its own temporary directory,
 * writes through `defaults` and, where persistence matters, reads back through a second object
 * that `reopened()` builds on the same path. Registered defaults form the layer beneath stored
 * values, and several tests turn on which of the two a helper looks at. The derived fixture also
 * installs `defaults` as the process-wide standard store, because the preference-copying functions
 * are given no store of their own.
 */
#include "core/UserDefaultsHelpers.h"

#include "core/DisplayStringHelpers.h"
#include "core/ObjectHelpers.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lumivex {
namespace {

class UserDefaultsHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, which would otherwise dereference a
        // null `defaults`.
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("prefs.json")));
    }
    // What a later launch reads from the same file.
    std::shared_ptr<UserDefaults> reopened() const {
        // Built while `defaults` is still open and with no flush in between, so the tests that use
        // it expect a setter's value to be in the file as soon as the setter returns.
        return std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("prefs.json")));
    }

    // Declared before `defaults` and therefore destroyed after it: the directory is deleted only
    // once the fixture has let go of the store inside it.
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults;
};

TEST_F(UserDefaultsHelpersTest, PointsAndSizes) {
    // A missing point reads as the origin, while the size reader hands back the default its caller
    // passes.
    EXPECT_EQ(zarvo_pointForKey(*defaults, "origin"), QPointF(0, 0));
    EXPECT_EQ(zarvo_sizeForKey(*defaults, "frame", QSizeF(640, 480)), QSizeF(640, 480));

    zarvo_setPoint(*defaults, QPointF(12.5, 0.1), "origin");
    zarvo_setSize(*defaults, QSizeF(800, 600.25), "frame");
    const auto again = reopened();
    // The stored Y is still the double 0.1; narrowing happens on reading and gives about
    // 0.1000000015. `QPointF` compares with a relative tolerance near 1e-12, fine enough to tell
    // the two apart, while 12.5 is exact in both precisions. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(again->objectForKey("origin"), (QVariantMap{{"X", 12.5}, {"Y", 0.1}}));
    EXPECT_EQ(zarvo_pointForKey(*again, "origin"), QPointF(12.5, double(0.1f)));  // read in single precision
    EXPECT_EQ(zarvo_sizeForKey(*again, "frame", QSizeF(1, 1)), QSizeF(800, 600.25));

    // A point stored without its second part reads it as 0.
    defaults->setObject(QVariantMap{{"X", 3}}, "partial");
    EXPECT_EQ(zarvo_pointForKey(*defaults, "partial"), QPointF(3, 0));
    // A value of the wrong kind is not the default, but the zero size.
    defaults->setObject(QStringLiteral("wide"), "frame");
    EXPECT_EQ(zarvo_sizeForKey(*defaults, "frame", QSizeF(1, 1)), QSizeF(0, 0));
}

TEST_F(UserDefaultsHelpersTest, ColoursAndGrays) {
    // A missing colour gives an empty result rather than some default colour, unlike the gray
    // reader below, which falls back to black.
    EXPECT_FALSE(zarvo_colorForKey(*defaults, "tint"));
    const QColor tint = QColor::fromRgbF(0.25f, 0.5f, 1.0f, 0.75f);
    zarvo_setColor(*defaults, tint, "tint");
    EXPECT_EQ(defaults->objectForKey("tint"), zarvo_stringWithColor(tint));  // kept as text
    EXPECT_EQ(zarvo_colorForKey(*reopened(), "tint"), tint);

    // Only the gray level is kept: the alpha of 0.2 goes in and 1.0 comes out. `QColor` equality
    // also compares the colour spec, so the reader has to return an RGB colour to match.
    zarvo_setGray(*defaults, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f), "shade");
    EXPECT_EQ(zarvo_grayForKey(*defaults, "shade"), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    zarvo_setGray(*defaults, Qt::white, "shade");
    EXPECT_EQ(zarvo_grayForKey(*defaults, "shade"), QColor(Qt::white));
    EXPECT_EQ(zarvo_grayForKey(*defaults, "missing"), QColor(Qt::black));
}

TEST_F(UserDefaultsHelpersTest, FallbacksToDefaults) {
    // Order of precedence in this test: a stored value, then a registered one, then the default
    // passed by the caller.
    defaults->registerDefaults({{"registered", 30.5}});
    const struct {
        const char* key;
        double orDefault;
        double expected;
    } intervals[] = {
        {"missing", 0, 0},
        {"missing", 12, 12},
        {"registered", 12, 30.5},  // a registered value counts as stored
    };
    for (const auto& c : intervals)
        EXPECT_EQ(zarvo_timeIntervalForKey(*defaults, c.key, c.orDefault), c.expected) << c.key;
    // A stored zero has to win over both the registered 30.5 and the default 12, so the helper
    // must ask whether a value exists, not whether it is nonzero.
    zarvo_setTimeInterval(*defaults, 0.0, "registered");
    EXPECT_EQ(zarvo_timeIntervalForKey(*defaults, "registered", 12), 0.0);
    EXPECT_EQ(zarvo_timeIntervalForKey(*defaults, "missing"), 0.0);

    EXPECT_EQ(zarvo_objectForKey(*defaults, "missing", QStringLiteral("d")), QStringLiteral("d"));
    // The key was registered as 30.5 but now holds the 0.0 stored above, and that zero again beats
    // the caller's default.
    EXPECT_EQ(zarvo_objectForKey(*defaults, "registered", QStringLiteral("d")), 0.0);
}

// `zarvo_setObject` writes its value, or else its default, and with neither leaves the key alone.
// `zarvo_setObjectRemoveIfNil` has no default; its flag decides whether nothing removes the key or
// keeps the old value, and the null object counts as nothing too.
TEST_F(UserDefaultsHelpersTest, SettingNothing) {
    const struct {
        const char* name;
        std::function<void(UserDefaults&)> set;
        QVariant expected;  // invalid: the key is gone
    } cases[] = {
        {"value", [](UserDefaults& d) { zarvo_setObject(d, 2, "k", 3); }, 2},
        {"default for nothing", [](UserDefaults& d) { zarvo_setObject(d, QVariant(), "k", 3); }, 3},
        {"both nothing", [](UserDefaults& d) { zarvo_setObject(d, QVariant(), "k", QVariant()); },
         QStringLiteral("old")},
        {"remove for nothing", [](UserDefaults& d) { zarvo_setObjectRemoveIfNil(d, QVariant(), "k", true); },
         QVariant()},
        {"keep for nothing", [](UserDefaults& d) { zarvo_setObjectRemoveIfNil(d, QVariant(), "k", false); },
         QStringLiteral("old")},
        {"keep for the null object", [](UserDefaults& d) { zarvo_setObjectRemoveIfNil(d, nullObject(), "k", false); },
         QStringLiteral("old")},
    };
    for (const auto& c : cases) {
        // Restored before each case because they all share one key. Starting from "old" also
        // separates a key that was left alone from one that was removed.
        defaults->setObject(QStringLiteral("old"), "k");
        c.set(*defaults);
        EXPECT_EQ(defaults->objectForKey("k"), c.expected) << c.name;
    }
}

TEST_F(UserDefaultsHelpersTest, ArbitraryObjectsBecomeStorableValues) {
    const Date when = Date::fromTimeIntervalSince1970(1740821400);
    const QVariantMap object{
        {"colour", QColor(255, 0, 0)},
        {"list", QVariantList{1, QPointF(1, 2), QStringList{"a"}}},
        {"when", QVariant::fromValue(when)},
        {"data", QByteArray("abc")},
        {"none", nullObject()},
    };
    // Conversion goes down into containers: in the list, 1 stays a number, the point becomes the
    // text "{1, 2}" and the string list becomes a plain variant list. Byte arrays pass through
    // unchanged, while the null object turns into text instead of being dropped.
    const QVariantMap expected{
        {"colour", QStringLiteral("#ff0000")},
        {"list", QVariantList{1, QStringLiteral("{1, 2}"), QVariantList{QStringLiteral("a")}}},
        {"when", when.toQDateTime()},
        {"data", QByteArray("abc")},
        {"none", QStringLiteral("<null>")},
    };
    EXPECT_EQ(zarvo_sanitizeObject(object), expected);
    EXPECT_FALSE(zarvo_sanitizeObject(QVariant()).isValid());

    // Every integer type is a number and stays one, never its text.
    const std::pair<QVariant, QVariant> numbers[] = {
        {QVariant::fromValue(short(-7)), QVariant(qint64(-7))},
        {QVariant::fromValue(ushort(7)), QVariant(quint64(7))},
        {QVariant::fromValue(long(-8)), QVariant(qint64(-8))},
        {QVariant::fromValue(ulong(8)), QVariant(quint64(8))},
        {QVariant::fromValue(qint8(-9)), QVariant(qint64(-9))},
        {QVariant::fromValue(quint8(9)), QVariant(quint64(9))},
    };
    for (const auto& [number, stored] : numbers) {
        const QVariant sanitized = zarvo_sanitizeObject(number);
        // `QVariant` equality converts between numeric types, so a short 7 would equal a 64-bit 7.
        // Comparing the meta types as well pins down the widening: signed types to `qint64`,
        // unsigned ones to `quint64`.
        EXPECT_EQ(sanitized.metaType(), stored.metaType()) << number.typeName();
        EXPECT_EQ(sanitized, stored) << number.typeName();
        zarvo_setArbitraryObject(*defaults, number, "number");
        EXPECT_EQ(defaults->integerForKey("number"), stored.toLongLong()) << number.typeName();
    }

    zarvo_setArbitraryObject(*defaults, object, "stored");
    zarvo_setArbitraryObject(*defaults, QVariant(), "nothing");
    const auto again = reopened();
    // Dates and byte arrays come back from the file with the types they had when stored, not as
    // text.
    EXPECT_EQ(again->objectForKey("stored"), expected);
    EXPECT_FALSE(again->objectForKey("nothing").isValid());
}

TEST_F(UserDefaultsHelpersTest, Counters) {
    // A missing counter counts as 0, and the return value is the one after the increment.
    EXPECT_EQ(zarvo_incrementIntegerForKey(*defaults, "launches"), 1);
    EXPECT_EQ(zarvo_incrementIntegerForKey(*defaults, "launches"), 2);
    EXPECT_EQ(reopened()->integerForKey("launches"), 2);
    defaults->registerDefaults({{"registered", 10}});
    // Counting starts from the registered 10, so the first increment stores 11.
    EXPECT_EQ(zarvo_incrementIntegerForKey(*defaults, "registered"), 11);
}

TEST_F(UserDefaultsHelpersTest, FactorySettings) {
    defaults->registerDefaults({{"volume", 5}, {"name", QStringLiteral("Lumivex")}});
    // A key with no registered value is still listed, with the null object in its place, so the
    // result has an entry for both keys asked for.
    EXPECT_EQ(zarvo_factorySettingsForKeys(*defaults, {"volume", "unregistered"}),
              (QVariantMap{{"volume", 5}, {"unregistered", nullObject()}}));

    EXPECT_FALSE(zarvo_changedFromFactorySettingsForKey(*defaults, "volume"));
    // Storing the registered value itself is no change: the comparison is by value, not by whether
    // something is stored.
    defaults->setObject(5, "volume");
    EXPECT_FALSE(zarvo_changedFromFactorySettingsForKey(*defaults, "volume"));
    defaults->setObject(6, "volume");
    EXPECT_TRUE(zarvo_changedFromFactorySettingsForKey(*defaults, "volume"));
    // Nothing was ever stored for this key; having no factory value to match is enough to count as
    // changed.
    EXPECT_TRUE(zarvo_changedFromFactorySettingsForKey(*defaults, "unregistered"));

    // One changed key makes the whole list changed, and an empty list is unchanged.
    EXPECT_FALSE(zarvo_changedFromFactorySettingsForKeys(*defaults, {"name"}));
    EXPECT_TRUE(zarvo_changedFromFactorySettingsForKeys(*defaults, {"name", "volume"}));
    EXPECT_FALSE(zarvo_changedFromFactorySettingsForKeys(*defaults, {}));

    defaults->setObject(QStringLiteral("Other"), "name");
    zarvo_restoreFactorySettingsForKeys(*defaults, {"volume", "name"});
    EXPECT_FALSE(zarvo_changedFromFactorySettingsForKeys(*defaults, {"volume", "name"}));
    EXPECT_EQ(defaults->objectForKey("volume"), 5);
    // The value 5 above could come from either layer. This shows that restoring removes the stored
    // value, so reads fall through to the registered one, rather than storing a copy of it.
    EXPECT_FALSE(defaults->hasPersistentValue("name"));
}

TEST_F(UserDefaultsHelpersTest, CopyingBetweenKeys) {
    defaults->registerDefaults({{"target", QStringLiteral("factory")}});
    defaults->setObject(QStringLiteral("source value"), "source");

    // The target still has its registered value: copied even without replace.
    EXPECT_TRUE(zarvo_copyObjectForKey(*defaults, "source", "target", false));
    EXPECT_EQ(defaults->objectForKey("target"), QStringLiteral("source value"));

    // The user changed the target: only replace overwrites it.
    defaults->setObject(QStringLiteral("user value"), "target");
    EXPECT_FALSE(zarvo_copyObjectForKey(*defaults, "source", "target", false));
    EXPECT_EQ(defaults->objectForKey("target"), QStringLiteral("user value"));
    EXPECT_TRUE(zarvo_copyObjectForKey(*defaults, "source", "target", true));
    EXPECT_EQ(defaults->objectForKey("target"), QStringLiteral("source value"));

    // Without a source value nothing is copied, and even replace leaves the target as it was.
    EXPECT_FALSE(zarvo_copyObjectForKey(*defaults, "missing", "target", true));
    EXPECT_FALSE(zarvo_copyObjectForKey(*defaults, "source", "unregistered", false));  // counts as changed

    defaults->setObject(1, "a");
    defaults->setObject(2, "c");
    // The list is read as source and target pairs: a goes to b and c to d. The trailing "odd" has
    // no partner and is ignored without making the call fail.
    EXPECT_TRUE(zarvo_copyObjectsForKeys(*defaults, {"a", "b", "c", "d", "odd"}, true));
    EXPECT_EQ(defaults->objectForKey("b"), 1);
    EXPECT_EQ(defaults->objectForKey("d"), 2);
    EXPECT_FALSE(zarvo_copyObjectsForKeys(*defaults, {"missing", "e"}, true));
}

// Adds what the preference-copying functions need: `defaults` as the standard store they write to,
// and a second domain with known values for them to read.
class CopyingPreferencesTest : public UserDefaultsHelpersTest {
protected:
    void SetUp() override {
        // Has to come first, since it creates the `defaults` that is installed on the next line.
        UserDefaultsHelpersTest::SetUp();
        UserDefaults::setStandard(defaults);
        UserDefaults other(UserDefaults::pathForDomain(QStringLiteral("com.example.other")));
        other.setObject(QStringLiteral("theirs"), "shared");
        other.setObject(QVariantList{1, 2}, "list");
    }
    // The standard store is shared by the whole process; left in place, later tests would reach a
    // store whose directory has been deleted.
    void TearDown() override { UserDefaults::setStandard(nullptr); }
};

TEST_F(CopyingPreferencesTest, CopiesIntoTheStandardDefaults) {
    defaults->setObject(QStringLiteral("mine"), "gone");
    defaults->setObject(QStringLiteral("mine"), "kept");
    // "gone" does not exist in the other domain, so with true the local value is removed. The next
    // call passes false for the equally absent "kept", and the local value stays.
    zarvo_copyPreferencesWithKeys({"shared", "list", "gone"}, QStringLiteral("com.example.other"), true);
    zarvo_copyPreferenceWithKey(QStringLiteral("kept"), QStringLiteral("com.example.other"), false);
    const auto again = reopened();
    EXPECT_EQ(again->objectForKey("shared"), QStringLiteral("theirs"));
    EXPECT_EQ(again->objectForKey("list"), (QVariantList{1, 2}));
    EXPECT_FALSE(again->objectForKey("gone").isValid());
    EXPECT_EQ(again->objectForKey("kept"), QStringLiteral("mine"));
}

TEST_F(CopyingPreferencesTest, OnlyReverseDNSIdentifiersAreRead) {
    // An identifier needs at least two non-empty parts joined by dots. The list covers path
    // pieces, a name with no dot, empty parts at the start, middle and end, and characters such as
    // a slash, a blank or a percent sign.
    const char* refused[] = {"../outside",   "..",           ".",           "",
                             "lumivex",      "com..example", ".com.example", "com.example.",
                             "com.example/../other", "com.example.other ", "com.ex ample.other", "com.ex%2Fample"};
    // Give every refused identifier that still names some file a domain holding another value, so
    // only the identifier check can keep it out.
    const QString preferencesFolder =
        QFileInfo(UserDefaults::pathForDomain(QStringLiteral("com.example.other"))).absolutePath();
    for (const char* identifier : refused) {
        QString file = UserDefaults::pathForDomain(QString::fromLatin1(identifier));
        // An empty path means `pathForDomain` gave no file for this name, so build the one that
        // plain joining would reach: "../outside" becomes outside.json in the parent of the
        // preferences folder.
        if (file.isEmpty()) file = QDir(preferencesFolder).filePath(QString::fromLatin1(identifier) + ".json");
        UserDefaults(file).setObject(QStringLiteral("stolen"), "shared");
    }
    defaults->setObject(QStringLiteral("mine"), "shared");
    // The flag is true, so even a domain without "shared" would remove the local value. Finding
    // "mine" intact shows that the call stopped before it copied anything.
    for (const char* identifier : refused) {
        zarvo_copyPreferencesWithKeys({"shared"}, QString::fromLatin1(identifier), true);
        EXPECT_EQ(defaults->objectForKey("shared"), QStringLiteral("mine")) << identifier;
    }
    // The same call with a well-formed identifier does copy, so the loop above did not pass merely
    // because copying never works.
    zarvo_copyPreferencesWithKeys({"shared"}, QStringLiteral("com.example.other"), true);
    EXPECT_EQ(defaults->objectForKey("shared"), QStringLiteral("theirs"));
}

}  // namespace
}  // namespace lumivex
