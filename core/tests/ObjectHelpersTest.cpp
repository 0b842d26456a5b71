/*
 * Checks helpers for loosely typed values and objects: comparing and describing QVariants, reading
 * and writing properties by key, calling methods named by selector text, and archiving values as
 * bytes. Record provides properties for the key helpers; Target provides methods to call and logs
 * its slot calls in a list. Names are found through Qt's meta-object system, so these classes need
 * Q_OBJECT, and since they are defined in a source file, its moc output is included at the end.
 */
#include "core/ObjectHelpers.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QPointF>

#include <limits>

namespace lumivex {
namespace {

struct VariantPair {
    const char* name;
    QVariant a, b;
    bool expected;
};

TEST(ObjectHelpers, EquivalenceComparesDescriptionsIgnoringCase) {
    // Both sides are compared as descriptions. A Boolean is described as "1", so true matches 1
    // but not the word "true", and the list is described as "(1, a)", which matches "(1, A)" once
    // case is ignored. An invalid QVariant matches nothing, not even another one, while two null
    // objects do match.
    const VariantPair cases[] = {
        {"number and its text", 10, QStringLiteral("10"), true},
        {"letter case", QStringLiteral("ABC"), QStringLiteral("abc"), true},
        {"Boolean reads as 1", true, 1, true},
        {"Boolean against its word", true, QStringLiteral("true"), false},
        {"fraction", 1.5, QStringLiteral("1.5"), true},
        {"different texts", QStringLiteral("a"), QStringLiteral("b"), false},
        {"nothing as argument", 5, QVariant(), false},
        {"nothing as receiver", QVariant(), 5, false},
        {"nothing on both sides", QVariant(), QVariant(), false},
        {"null objects", nullObject(), nullObject(), true},
        {"list and its text", QVariantList{1, QStringLiteral("a")}, QStringLiteral("(1, A)"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zarvo_isEquivalentTo(c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(zarvo_isEquivalent(c.a, c.b), c.expected) << c.name;
    }
}

TEST(ObjectHelpers, EqualityKeepsNumbersAndTextApart) {
    // Two cases rule out tempting shortcuts. Converting to double would make 2^60 and 2^60 + 1
    // equal, since a double has only 53 bits of precision; casting to a signed 64-bit integer
    // would turn the unsigned maximum into -1. Elements of lists and maps follow the same rules as
    // single values, and here, unlike in the equivalence above, two invalid values are equal.
    const VariantPair cases[] = {
        {"int and double", 5, 5.0, true},
        {"int and text", 5, QStringLiteral("5"), false},
        {"Boolean and 1", true, 1, true},
        {"unsigned maximum and -1", std::numeric_limits<qulonglong>::max(), -1, false},
        {"large integers differing by one", qint64(1) << 60, (qint64(1) << 60) + 1, false},
        {"nested lists", QVariantList{1, QVariantList{QStringLiteral("x")}}, QVariantList{1.0, QStringList{"x"}}, true},
        {"nested list with text number", QVariantList{1}, QVariantList{QStringLiteral("1")}, false},
        {"maps", QVariantMap{{"a", 1}}, QVariantMap{{"a", 1.0}}, true},
        {"maps with other keys", QVariantMap{{"a", 1}}, QVariantMap{{"b", 1}}, false},
        {"nothing and nothing", QVariant(), QVariant(), true},
        {"nothing and null", QVariant(), nullObject(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isEqualValue(c.a, c.b), c.expected) << c.name;
}

TEST(ObjectHelpers, DescriptionsOfValues) {
    // An invalid QVariant and the null object have different texts, "(null)" and "<null>". A whole
    // double loses its fraction, so 2.0 reads "2", and every map entry ends with its own
    // semicolon. Date(0) is the start of 2001 in UTC, not of 1970.
    const struct {
        QVariant value;
        QString expected;
    } cases[] = {
        {true, "1"},
        {false, "0"},
        {qint64(-42), "-42"},
        {0.1, "0.1"},
        {2.0, "2"},
        {QStringLiteral("text"), "text"},
        {QVariant(), "(null)"},
        {nullObject(), "<null>"},
        {QVariantList{1, QStringLiteral("a")}, "(1, a)"},
        {QVariantMap{{"a", 1}, {"b", QStringLiteral("x")}}, "{a = 1; b = x;}"},
        {QPointF(1, 2.5), "{1, 2.5}"},
        {QVariant::fromValue(Date(0)), "2001-01-01T00:00:00Z"},
        {QColor(255, 0, 0), "#ff0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(zarvo_description(c.value), c.expected);
}

// Base and Derived each need their own Q_OBJECT; without it metaObject() would report the nearest
// ancestor that has one, and the two could not be told apart.
class Base : public QObject {
    Q_OBJECT
};
class Derived : public Base {
    Q_OBJECT
};

TEST(ObjectHelpers, ReallySubclassMeansStrictlyDerived) {
    Base base;
    Derived derived;
    EXPECT_TRUE(zarvo_isReallySubclassOfClass<Base>(derived));
    EXPECT_FALSE(zarvo_isReallySubclassOfClass<Base>(base));
    EXPECT_FALSE(zarvo_isReallySubclassOfClass<Derived>(base));
    EXPECT_TRUE(zarvo_isReallySubclassOfClass<QObject>(base));
}

// The properties cover the ways a key can lead to nothing: a null pointer, a map entry holding the
// null object, and an empty QVariant. The initial name "outer" also shows in later tests that a
// property was left untouched.
class Record : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QObject* child MEMBER child)
    Q_PROPERTY(QVariantMap settings MEMBER settings)
    Q_PROPERTY(QVariant extra MEMBER extra)

public:
    QString name = QStringLiteral("outer");
    int count = 3;
    QObject* child = nullptr;
    QVariantMap settings{{"volume", 7}, {"none", nullObject()}};
    QVariant extra;
};

TEST(ObjectHelpers, ValueForKeyPathFallsBackToTheDefault) {
    Record outer, inner;
    inner.name = QStringLiteral("inner");
    // The pointer is not owning, and inner keeps its own child null. The path child.child.name
    // therefore goes from outer to inner, meets the null pointer there, and ends with the
    // fallback.
    outer.child = &inner;
    const QVariant fallback = QStringLiteral("default");
    // The fallback stands in for anything that yields no value, whether the path breaks off early,
    // names an unknown key or ends at an empty value. No case raises an error.
    const struct {
        const char* path;
        QVariant expected;
    } cases[] = {
        {"name", QStringLiteral("outer")},
        {"count", 3},
        {"child.name", QStringLiteral("inner")},
        {"child.child.name", fallback},  // nothing along the way
        {"settings.volume", 7},
        {"settings.none", fallback},  // the null object
        {"settings.missing", fallback},
        {"unknownKey", fallback},
        {"child.unknownKey", fallback},
        {"name.length", fallback},  // a plain value has no keys
        {"extra", fallback},        // an empty QVariant property
        {"", fallback},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zarvo_valueForKeyPath(&outer, QString::fromLatin1(c.path), fallback), c.expected) << c.path;
    EXPECT_EQ(zarvo_valueForKeyPath(nullptr, QStringLiteral("name"), fallback), fallback);
}

TEST(ObjectHelpers, SettingPropertiesFromADictionary) {
    // Each key has its own text, so the resulting name tells which key was used.
    const QVariantMap dictionary{{"name", QStringLiteral("direct")}, {"title", QStringLiteral("other")},
                                 {"label", QStringLiteral("third")}};
    // The property's own key is tried first, then the other keys in the order listed, and the
    // first one with a value wins. If none has one, the property keeps "outer" and is not cleared.
    const struct {
        const char* name;
        std::function<void(Record&)> set;
        QString expected;
    } cases[] = {
        {"own key", [&](Record& r) { zarvo_setValueForKey(&r, "name", dictionary); }, "direct"},
        {"missing key", [&](Record& r) { zarvo_setValueForKey(&r, "name", QVariantMap{}); }, "outer"},
        {"own key wins over the other",
         [&](Record& r) { zarvo_setValueForKey(&r, "name", QStringLiteral("title"), dictionary); }, "direct"},
        {"other key",
         [&](Record& r) { zarvo_setValueForKey(&r, "name", QStringLiteral("title"), QVariantMap{{"title", "t"}}); },
         "t"},
        {"first of the other keys that has a value",
         [&](Record& r) {
             zarvo_setValueForKey(&r, "name", QStringList{"missing", "label", "title"},
                                  QVariantMap{{"title", "t"}, {"label", "l"}});
         },
         "l"},
        {"none of the keys",
         [&](Record& r) { zarvo_setValueForKey(&r, "name", QStringList{"a", "b"}, QVariantMap{{"title", "t"}}); },
         "outer"},
    };
    for (const auto& c : cases) {
        // A new Record for each case brings back the initial name, on which the cases that expect
        // no change rely.
        Record record;
        c.set(record);
        EXPECT_EQ(record.name, c.expected) << c.name;
    }
}

TEST(ObjectHelpers, StoringAPropertyInADictionary) {
    Record record;
    // Both keys start with a value, so an entry that is overwritten, kept or removed can be told
    // apart.
    QVariantMap dictionary{{"child", 1}, {"name", QStringLiteral("old")}};
    zarvo_setValueInDictionary(&record, dictionary, QStringLiteral("name"));
    EXPECT_EQ(dictionary.value("name"), QStringLiteral("outer"));
    zarvo_setValueInDictionary(&record, dictionary, QStringLiteral("child"));  // null pointer, kept
    EXPECT_EQ(dictionary.value("child"), 1);
    // The last argument decides what a null property does to an existing entry: by default it
    // stays, with true it is removed.
    zarvo_setValueInDictionary(&record, dictionary, QStringLiteral("child"), true);
    EXPECT_FALSE(dictionary.contains("child"));
}

// The invokable methods differ in number of arguments and in result type, while the slots append
// what they receive to calls, so the tests can check both the arguments and the order of the
// calls.
class Target : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    Q_INVOKABLE int answer() const { return 42; }
    Q_INVOKABLE bool isPositive(int value) const { return value > 0; }
    Q_INVOKABLE qint64 sum(int a, int b) const { return a + b; }
    Q_INVOKABLE QString text() const { return QStringLiteral("17"); }
    Q_INVOKABLE int length(const QString& text) const { return int(text.size()); }
    Q_INVOKABLE QVariant wrapped() const { return 9; }

public Q_SLOTS:
    void record(const QString& value) { calls.append(value); }
    void pair(const QString& a, const QString& b) { calls.append(a + b); }
    // contextInfo is read as a pointer to int, so a caller must pass either the address of a
    // living int or null, which is logged as -1.
    void sheetDidEnd(QObject* window, int returnCode, void* contextInfo) {
        calls.append(QStringLiteral("%1 %2 %3")
                         .arg(window ? window->objectName() : QStringLiteral("none"))
                         .arg(returnCode)
                         .arg(contextInfo ? *static_cast<int*>(contextInfo) : -1));
    }
};

TEST(ObjectHelpers, PerformingSelectorsForIntegerAndBooleanResults) {
    Target target;
    // The part before the first colon is the method's name and the number of colons is the number
    // of arguments. So "sum:with:" calls sum with two values, and "answer:" finds nothing because
    // answer takes none. Arguments are converted, as "4" becomes 4, but a text result is not: "17"
    // gives 0, while an integer inside a QVariant is taken out.
    const struct {
        const char* selector;
        QVariant first, second;
        qint64 expected;
    } cases[] = {
        {"answer", nullObject(), nullObject(), 42},
        {"isPositive:", 5, nullObject(), 1},
        {"isPositive:", -5, nullObject(), 0},
        {"sum:with:", 2, 3, 5},
        {"sum:with:", 2, nullObject(), 2},       // a null object is left out: the parameter stays 0
        {"sum:with:", QStringLiteral("4"), 1, 5},  // converted to the parameter type
        {"length:", QStringLiteral("abcd"), nullObject(), 4},
        {"wrapped", nullObject(), nullObject(), 9},
        {"text", nullObject(), nullObject(), 0},  // not an integer answer
        {"answer:", 1, nullObject(), 0},           // no such method with one argument
        {"missing", nullObject(), nullObject(), 0},
        {"", nullObject(), nullObject(), 0},
    };
    for (const auto& c : cases) {
        // A result of 0 can mean a real answer, a result of the wrong type or no such method; the
        // caller cannot tell these apart.
        EXPECT_EQ(zarvo_performIntegerSelector(&target, c.selector, c.first, c.second), c.expected) << c.selector;
        // The Boolean form follows the integer form: any value other than 0 counts as true, so 42
        // and 9 do too.
        EXPECT_EQ(zarvo_performBoolSelector(&target, c.selector, c.first, c.second), c.expected != 0) << c.selector;
    }
    EXPECT_EQ(zarvo_performIntegerSelector(&target, "answer"), 42);
    EXPECT_FALSE(zarvo_performBoolSelector(nullptr, "answer"));
}

TEST(ObjectHelpers, PerformingWithArgumentsChecksTheirCount) {
    Target target;
    testkit::LogCapture logs;
    zarvo_performSelectorWithArguments(&target, "pair:with:", {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(target.calls, QStringList{"ab"});

    // Two colons ask for two arguments and only one is given, so the method is not called at all
    // and no argument is filled in.
    zarvo_performSelectorWithArguments(&target, "pair:with:", {QStringLiteral("a")});
    EXPECT_EQ(target.calls, QStringList{"ab"});
    // Comparing the whole list also shows that the matching call before logged nothing.
    EXPECT_EQ(logs.lines(),
              QStringList{"performSelector:pair:with: withObjects:(a) has different number of arguments"});

    zarvo_performSelectorWithArguments(&target, "", {});
    zarvo_performSelectorWithArguments(&target, "unknown:", {1});  // nothing to call, nothing breaks
    EXPECT_EQ(target.calls.size(), 1);
}

TEST(ObjectHelpers, PerformingWithEachElement) {
    Target target;
    // record takes a QString, so the integer 2 arrives as "2".
    zarvo_performSelectorWithEachObjectInArray(&target, "record:", {QStringLiteral("a"), 2, QStringLiteral("c")});
    EXPECT_EQ(target.calls, (QStringList{"a", "2", "c"}));

    target.calls.clear();
    // Only the values are passed, in the order of their keys.
    zarvo_performSelectorWithEachObjectInDictionary(&target, "record:", {{"k1", "x"}, {"k2", "y"}});
    EXPECT_EQ(target.calls, (QStringList{"x", "y"}));

    target.calls.clear();
    zarvo_performSelectorWithEachObjectInSet(&target, "record:", QSet<QString>{"p", "q"});
    // A QSet has no fixed order, so the calls are sorted before they are compared.
    target.calls.sort();
    EXPECT_EQ(target.calls, (QStringList{"p", "q"}));
}

TEST(ObjectHelpers, PerformingASheetEndSelector) {
    Target target;
    QObject window;
    window.setObjectName(QStringLiteral("sheet"));
    int context = 7;
    // The selector has three parts for window, return code and context. The slot reads the int
    // behind the pointer during the call, which gives "sheet 1000 7".
    zarvo_performSelectorWithWindow(&target, "sheetDidEnd:returnCode:contextInfo:", &window, 1000, &context);
    zarvo_performSelectorWithWindow(&target, "", &window, 1, nullptr);
    // One entry in the list means that the empty selector called nothing.
    EXPECT_EQ(target.calls, QStringList{"sheet 1000 7"});
}

TEST(ObjectHelpers, ModifierFlags) {
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    // Command is matched by ControlModifier and Control by MetaModifier, because Qt swaps these
    // two keys on macOS. Mixing them up would exchange the two shortcuts.
    EXPECT_TRUE(zarvo_usedCommandModifier(Qt::ControlModifier));
    EXPECT_TRUE(zarvo_usedOptionModifier(Qt::AltModifier));
    EXPECT_TRUE(zarvo_usedShiftModifier(Qt::ShiftModifier));
    EXPECT_TRUE(zarvo_usedControlModifier(Qt::MetaModifier));
    for (const auto modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier, Qt::MetaModifier}) {
        // Each pass leaves out one flag, so exactly three of the four helpers may answer true. A
        // helper that also reacted to a second flag would raise the sum to 4 in the pass without
        // its own.
        const Qt::KeyboardModifiers others = all & ~Qt::KeyboardModifiers(modifier);
        const int used = zarvo_usedCommandModifier(others) + zarvo_usedOptionModifier(others) +
                         zarvo_usedShiftModifier(others) + zarvo_usedControlModifier(others);
        EXPECT_EQ(used, 3);
    }
}

TEST(ObjectHelpers, ArchivesRoundTripOnlyAsTheirOwnType) {
    // The values cover the plain types, bytes that include a zero, a date in UTC, and a map inside
    // a list inside the map, so nesting is tested as well.
    const QVariantMap original{
        {"name", QStringLiteral("Break")},
        {"count", 3},
        {"ratio", 0.25},
        {"on", true},
        {"bytes", QByteArray("\x00\x01", 2)},
        {"when", QDateTime::fromSecsSinceEpoch(1740821400, Qt::UTC)},
        {"list", QVariantList{1, QStringLiteral("two"), QVariantMap{{"deep", 3}}}},
    };
    const auto data = zarvo_dataWithObject(original);
    ASSERT_TRUE(data);
    EXPECT_EQ(zarvo_objectOfClass<QVariantMap>(*data), original);
    // The requested type must be the stored one: a map is not converted to a list or a text, the
    // reader simply gets nothing.
    EXPECT_FALSE(zarvo_objectOfClass<QVariantList>(*data));
    EXPECT_FALSE(zarvo_objectOfClass<QString>(*data));
    // The archive must be used up exactly. Cutting off three bytes, adding one, or passing none at
    // all each gives no object, and never a partly filled one.
    EXPECT_FALSE(zarvo_objectOfClass<QVariantMap>(data->left(data->size() - 3)));  // damaged
    EXPECT_FALSE(zarvo_objectOfClass<QVariantMap>(*data + "x"));                   // trailing bytes
    EXPECT_FALSE(zarvo_objectOfClass<QVariantMap>(QByteArray()));
}

TEST(ObjectHelpers, ArchivesRefuseWhatTheyCannotHoldSafely) {
    // A single value of another streamable type is fine when it is what the reader asks for ...
    const auto point = zarvo_dataWithObject(QPointF(1, 2));
    ASSERT_TRUE(point);
    EXPECT_EQ(zarvo_objectOfClass<QPointF>(*point), QPointF(1, 2));
    // ... but a container may hold plain values only.
    const auto mixed = zarvo_dataWithObject(QVariantList{1, QPointF(1, 2)});
    ASSERT_TRUE(mixed);
    // Writing the mixed list succeeds, and the refusal comes only on reading, so a caller cannot
    // conclude from a successful archive that it can be read back.
    EXPECT_FALSE(zarvo_objectOfClass<QVariantList>(*mixed));
    // Values without a stream form cannot be archived at all.
    QObject object;
    // A pointer to a QObject has no stream form. The list case shows that one such element makes
    // the whole archive fail, with no element dropped silently, and an invalid QVariant gives no
    // archive either.
    EXPECT_FALSE(zarvo_dataWithObject(QVariant::fromValue(&object)));
    EXPECT_FALSE(zarvo_dataWithObject(QVariantList{QVariant::fromValue(&object)}));
    EXPECT_FALSE(zarvo_dataWithObject(QVariant()));
}

}  // namespace
}  // namespace lumivex

#include "ObjectHelpersTest.moc"
