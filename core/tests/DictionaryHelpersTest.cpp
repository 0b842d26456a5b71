/*
 * Checks the helpers that read and write loosely typed values in a QVariantMap: lenient
 * conversions, defaults, reverse lookup, indexing, colours and setters. Much of it is table
 * driven, with one value placed under a fixed key, read back by several helpers and compared with
 * a row. Two kinds of emptiness run through the tests: an invalid QVariant stands for nothing at
 * all, while the null object is a value that can be stored, found and described.
 */
#include "core/DictionaryHelpers.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>

namespace lumivex {
namespace {

// One value under the key "k".
QVariantMap with(const QVariant& value) { return {{"k", value}}; }
const QString k = QStringLiteral("k");

TEST(DictionaryHelpers, LenientBooleans) {
    // Text counts as true by a leading yes or a non-zero leading integer: "2 apples" is read as 2,
    // but the word "true" has neither and gives false.
    const struct {
        QVariant value;
        bool expected;
    } cases[] = {
        {1, true},
        {QStringLiteral("1"), true},
        {QStringLiteral("YES"), true},
        {QStringLiteral("Yes"), true},
        {QStringLiteral("true"), false},
        {QStringLiteral("2 apples"), true},
        {QStringLiteral("0"), false},
        {true, true},
        {false, false},
        {0.5, false},  // read through its text, "0.5", whose integer part is 0
        {nullObject(), false},
        {QVariant(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zarvo_boolForKey(with(c.value), k), c.expected) << zarvo_description(c.value).toStdString();
    EXPECT_FALSE(zarvo_boolForKey(QVariantMap{}, k));
}

TEST(DictionaryHelpers, LenientNumbers) {
    // The integer is read from leading digits only, so "2.5e3x" gives 2 while the floating reads
    // take the exponent and give 2500. Leading spaces and trailing text are ignored, and an
    // unfinished exponent as in "1e" is dropped.
    const struct {
        QVariant value;
        qint64 integer;
        double floatValue;
        double interval;
    } cases[] = {
        {QStringLiteral("42abc"), 42, 42, 42},
        {42.9, 42, 42.9f, 42.9},
        {QStringLiteral(" -7.25s"), -7, -7.25, -7.25},
        {QStringLiteral("2.5e3x"), 2, 2500, 2500},
        {0.1, 0, 0.1f, 0.1},  // single precision for floats only
        {true, 1, 1, 1},
        {QStringLiteral("abc"), 0, 0, 0},
        {QStringLiteral(".5"), 0, 0.5, 0.5},
        {QStringLiteral("1e"), 1, 1, 1},
    };
    for (const auto& c : cases) {
        const std::string label = zarvo_description(c.value).toStdString();
        EXPECT_EQ(zarvo_integerForKey(with(c.value), k), c.integer) << label;
        // The comparison is exact on purpose. 0.1f widened to double is about 0.1000000015, so a
        // read that kept double precision would fail here, just as a single precision one would
        // fail the interval check below.
        EXPECT_EQ(zarvo_floatForKey(with(c.value), k), c.floatValue) << label;
        EXPECT_EQ(zarvo_timeIntervalForKey(with(c.value), k), c.interval) << label;
    }
    EXPECT_EQ(zarvo_integerForKey(QVariantMap{}, k), 0);
    EXPECT_EQ(zarvo_timeIntervalForKey(QVariantMap{}, k), 0.0);
}

TEST(DictionaryHelpers, DatesAndTimesOfDay) {
    const Date sample = Date::fromTimeIntervalSince1970(1709647629);  // 2024-03-05T14:07:09Z
    const Date placeholder = *Date::fromISOString(QStringLiteral("0001-01-01T00:00:00Z"));
    const Date oldPlaceholder = *Date::fromISOString(QStringLiteral("1899-12-30T08:30:00Z"));
    // The two readers differ on text with a placeholder day: as a date it gives nothing, as a time
    // of day it is still usable. A bare number is refused by both, even 1709647629, which is the
    // sample's own count of seconds.
    const struct {
        QVariant value;
        std::optional<Date> date, time;
    } cases[] = {
        {QStringLiteral("2024-03-05T14:07:09Z"), sample, sample},
        {QStringLiteral("0001-01-01T00:00:00Z"), std::nullopt, placeholder},
        {QStringLiteral("1899-12-30T08:30:00Z"), std::nullopt, oldPlaceholder},
        {QVariant::fromValue(placeholder), placeholder, placeholder},  // date values are taken as they are
        {sample.toQDateTime(), sample, sample},
        {QStringLiteral("not a date"), std::nullopt, std::nullopt},
        {1709647629, std::nullopt, std::nullopt},
        {QVariant(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string label = zarvo_description(c.value).toStdString();
        EXPECT_EQ(zarvo_dateForKey(with(c.value), k), c.date) << label;
        EXPECT_EQ(zarvo_timeForKey(with(c.value), k), c.time) << label;
    }
}

TEST(DictionaryHelpers, NullsDescriptionsAndPresence) {
    const QVariantMap d{{"null", nullObject()}, {"empty", QStringLiteral("")}, {"text", QStringLiteral("abc")},
                        {"number", 12}};
    EXPECT_FALSE(zarvo_nilOrObjectForKey(d, "null").isValid());
    // Only the null object is turned into nothing or into empty text; the number 12 comes back as
    // a number from both helpers.
    EXPECT_EQ(zarvo_nilOrObjectForKey(d, "number"), 12);
    EXPECT_EQ(zarvo_emptyStringOrObjectForKey(d, "null"), QStringLiteral(""));
    EXPECT_EQ(zarvo_emptyStringOrObjectForKey(d, "missing"), QStringLiteral(""));
    EXPECT_EQ(zarvo_emptyStringOrObjectForKey(d, "number"), 12);

    // The null object is measured through its description, "<null>", so it has length 6 and counts
    // as something. An empty string is present but counts as nothing.
    const struct {
        const char* key;
        bool has;
        QString description;
        qint64 length;
        bool something;
    } cases[] = {
        {"null", true, "<null>", 6, true},
        {"empty", true, "", 0, false},
        {"text", true, "abc", 3, true},
        {"number", true, "12", 2, true},
        {"missing", false, QString(), 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zarvo_hasKey(d, c.key), c.has) << c.key;
        EXPECT_EQ(zarvo_descriptionForKey(d, c.key), c.description) << c.key;
        // QString's == treats a null string and an empty one as equal, so this separate check is
        // what tells "missing" from "empty".
        EXPECT_EQ(zarvo_descriptionForKey(d, c.key).isNull(), c.description.isNull()) << c.key;
        EXPECT_EQ(zarvo_stringLengthForKey(d, c.key), c.length) << c.key;
        EXPECT_EQ(zarvo_containsSomethingForKey(d, c.key), c.something) << c.key;
    }
    // Case is ignored first and then settles ties, with "B" before "b". The map's own order would
    // be B, C, a, b.
    EXPECT_EQ(zarvo_sortedKeys({{"b", 1}, {"C", 1}, {"a", 1}, {"B", 1}}), (QStringList{"a", "B", "b", "C"}));
}

TEST(DictionaryHelpers, ReadingWithDefaults) {
    const QVariantMap d{{"set", QStringLiteral("x")}, {"null", nullObject()}};
    const QVariant integerDefault = zarvo_objectForKeyOrInteger(d, "missing", 7);
    EXPECT_EQ(integerDefault.typeId(), QMetaType::LongLong);  // the integer itself, not a Boolean
    EXPECT_EQ(integerDefault.toLongLong(), 7);
    EXPECT_EQ(zarvo_objectForKeyOrInteger(d, "missing", 0).toLongLong(), 0);
    const QVariant boolDefault = zarvo_objectForKeyOrBool(d, "missing", true);
    EXPECT_EQ(boolDefault.typeId(), QMetaType::Bool);
    // A stored value wins over the default and keeps its own type, here text although the default
    // is an integer.
    EXPECT_EQ(zarvo_objectForKeyOrInteger(d, "set", 7), QStringLiteral("x"));
    EXPECT_EQ(zarvo_objectForKey(d, "missing", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(zarvo_objectForKey(d, "null", QStringLiteral("d")), nullObject());  // the null object is a value
}

TEST(DictionaryHelpers, ReverseLookupUsesStrictEquality) {
    // The same five as text, integer and double: text and numbers must not match each other, so 5
    // finds "b" and passes over "a".
    const QVariantMap d{{"a", QStringLiteral("5")}, {"b", 5}, {"c", 5.0}};
    EXPECT_EQ(zarvo_keyForObject(d, 5), QStringLiteral("b"));
    EXPECT_EQ(zarvo_keyForObject(d, QStringLiteral("5")), QStringLiteral("a"));
    EXPECT_TRUE(zarvo_keyForObject(d, 6).isNull());
    EXPECT_TRUE(zarvo_keyForObject(d, QVariant()).isNull());

    QVariantMap m = d;
    // Numbers match by value across types, so the double 5.0 finds the integer under "b", which
    // comes before "c" in key order.
    zarvo_replaceObject(m, 5.0, QStringLiteral("five"));
    EXPECT_EQ(m.value("b"), QStringLiteral("five"));
    // Neither an object that is not found nor an invalid replacement changes the map; the size
    // check shows that no key was added or removed.
    zarvo_replaceObject(m, 42, QStringLiteral("none"));
    zarvo_replaceObject(m, QStringLiteral("5"), QVariant());
    EXPECT_EQ(m.value("a"), QStringLiteral("5"));
    EXPECT_EQ(m.size(), 3);
}

TEST(DictionaryHelpers, IndexingAListOfDictionaries) {
    const QVariantMap first{{"id", 1}, {"v", "first"}}, second{{"id", 2}}, again{{"id", 1.0}, {"v", "again"}};
    // Entries that are not dictionaries or lack the key are skipped. The ids 1 and 1.0 both become
    // the text key "1", and the later entry replaces the earlier, so "again" is expected and
    // "first" is gone.
    const QVariantList list{first, QStringLiteral("not a dictionary"), QVariantMap{{"other", 1}}, second, again};
    const auto index = zarvo_dictionaryWithArrayOfDictionaries(list, "id");
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, (QVariantMap{{"1", again}, {"2", second}}));
    EXPECT_FALSE(zarvo_dictionaryWithArrayOfDictionaries(list, QString()));
    // An empty list still gives an index, just one without entries.
    EXPECT_EQ(zarvo_dictionaryWithArrayOfDictionaries({}, "id"), QVariantMap{});
}

TEST(DictionaryHelpers, ColoursAsTextAndAsComponents) {
    const QColor orange = QColor::fromRgbF(1.0f, 0.5f, 0.25f);
    // The second colour has an alpha of 0.5, so a conversion that lost transparency would fail the
    // round trip.
    const QColor translucent = QColor::fromRgbF(0.0f, 0.25f, 1.0f, 0.5f);
    for (const QColor& color : {orange, translucent}) {
        QVariantMap d;
        zarvo_setColor(d, color, k);
        ASSERT_EQ(d.value(k).typeId(), QMetaType::QString);  // kept as text, not as components
        EXPECT_EQ(zarvo_colorForKey(d, k), color);

        const QVariantMap components = zarvo_dictionaryWithColor(color);
        EXPECT_EQ(components.value("Alpha").typeId(), QMetaType::Double);
        EXPECT_EQ(zarvo_color(components), color);
        // The same reader accepts both stored forms, the text written by the setter and a nested
        // dictionary of components.
        EXPECT_EQ(zarvo_colorForKey(with(components), k), color);
    }
    // Components may be text, integers or doubles, and a missing alpha means opaque.
    EXPECT_EQ(zarvo_color(QVariantMap{{"Red", "1"}, {"Green", 0}, {"Blue", 0.5}}), QColor::fromRgbF(1, 0, 0.5f, 1));
    EXPECT_FALSE(zarvo_colorForKey(QVariantMap{}, k));
    EXPECT_FALSE(zarvo_colorForKey(with(3), k));
}

TEST(DictionaryHelpers, Setters) {
    QVariantMap d;
    zarvo_setBool(d, true, "b");
    zarvo_setInteger(d, 3, "i");
    zarvo_setFloat(d, 0.5, "f");
    zarvo_setTimeInterval(d, 90.0, "t");
    EXPECT_EQ(d.value("b").typeId(), QMetaType::Bool);
    EXPECT_EQ(d.value("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(d.value("f").typeId(), QMetaType::Double);
    EXPECT_EQ(d.value("t"), 90.0);

    const Date when = Date::fromTimeIntervalSince1970(1740821400);
    // The last argument matters only when there is no date: false leaves the key in the map, true
    // removes it. The steps build on each other, since the removal needs the key left by the call
    // before.
    zarvo_setJSONDate(d, when, "date", false);
    EXPECT_EQ(d.value("date"), QStringLiteral("2025-03-01T09:30:00Z"));
    zarvo_setJSONDate(d, std::nullopt, "date", false);
    EXPECT_TRUE(d.contains("date"));
    zarvo_setJSONDate(d, std::nullopt, "date", true);
    EXPECT_FALSE(d.contains("date"));

    // A default is stored only where the key is absent, so "i" keeps the 3 set above and "new"
    // receives 9.
    zarvo_setDefaultValue(d, 9, "i");
    zarvo_setDefaultValue(d, 9, "new");
    EXPECT_EQ(d.value("i"), qint64(3));
    EXPECT_EQ(d.value("new"), 9);
}

TEST(DictionaryHelpers, SettingNothing) {
    // Each row starts from "old" under the key. Nothing as the value falls back to the default,
    // and if that is nothing too, the old value stays. The null object is stored even where
    // nothing would remove the key.
    const struct {
        const char* name;
        std::function<void(QVariantMap&)> set;
        std::optional<QVariant> expected;  // none: the key is gone
    } cases[] = {
        {"value", [](QVariantMap& d) { zarvo_setObject(d, 2, k, 3); }, 2},
        {"default for nothing", [](QVariantMap& d) { zarvo_setObject(d, QVariant(), k, 3); }, 3},
        {"both nothing", [](QVariantMap& d) { zarvo_setObject(d, QVariant(), k, QVariant()); }, QStringLiteral("old")},
        {"remove for nothing", [](QVariantMap& d) { zarvo_setObjectRemoveIfNil(d, QVariant(), k, true); },
         std::nullopt},
        {"keep for nothing", [](QVariantMap& d) { zarvo_setObjectRemoveIfNil(d, QVariant(), k, false); },
         QStringLiteral("old")},
        {"null object is stored", [](QVariantMap& d) { zarvo_setObjectRemoveIfNil(d, nullObject(), k, true); },
         nullObject()},
    };
    for (const auto& c : cases) {
        QVariantMap d = with(QStringLiteral("old"));
        c.set(d);
        // Removal is checked through the key itself, because value() on an absent key returns an
        // invalid QVariant and would not tell it from a stored invalid one.
        if (c.expected) EXPECT_EQ(d.value(k), *c.expected) << c.name;
        else EXPECT_FALSE(d.contains(k)) << c.name;
    }
}

}  // namespace
}  // namespace lumivex
