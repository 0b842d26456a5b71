/*
 * Checks the readers that move one value from a version 2 JSON dictionary into a variable that
 * already holds something. A reader gets the target, a key and the dictionary, and the central
 * question is what happens to the old value when the entry is missing or malformed: some readers
 * keep it, others clear an optional. Scalar-like readers run through `expectRead` against the
 * shared `fixture()`, while intervals and shortcuts sit behind shared pointers and are checked for
 * being replaced, not modified. Shortcuts are wrapped in several layers (JSON, base64, property
 * list, keyed archive), so their test builds archives and spoils one layer at a time.
 */
#include "core/Version2Import.h"
#include "core/tests/DamagedArchives.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <plist/plist.h>

#include <cstdlib>

using namespace lumivex;

namespace {

using lumivex::testkit::at;

const QJsonObject& fixture() {
    // Parsed once, on first use, and kept for the whole run, so the returned reference stays
    // valid. A syntax error in this text would yield an empty object, and every key would then
    // look missing.
    static const QJsonObject dictionary = QJsonDocument::fromJson(R"({
        "date": {"string": "2021-03-04T05:06:07Z"},
        "dateOffset": {"string": "2021-03-04T06:06:07+01:00"},
        "dateFraction": {"string": "2021-03-04T05:06:07.250Z"},
        "dateNoZone": {"string": "2021-03-04T05:06:07"},
        "dateBad": {"string": "yesterday"},
        "dateNumber": {"string": 636613567},
        "dateText": "2021-03-04T05:06:07Z",
        "text": "hello",
        "emptyText": "",
        "number": 42,
        "negative": -7,
        "float": 2.5,
        "integralFloat": 3.0,
        "huge": 1e30,
        "beyondDouble": 9007199254740993,
        "true": true,
        "false": false,
        "one": 1,
        "zero": 0,
        "two": 2,
        "textTrue": "true",
        "null": null,
        "color": {"red": 1, "green": 0.5, "blue": 0, "alpha": 0.8},
        "grey": {"red": 0.5, "green": 0.5, "blue": 0.5, "alpha": 1},
        "colorNoAlpha": {"red": 1, "green": 0, "blue": 0},
        "colorFar": {"red": 1e308, "green": -1e308, "blue": -1e308, "alpha": -1e308},
        "colorPastFull": {"red": 0.5, "green": 0.5, "blue": 7, "alpha": 2},
        "colorTextRed": {"red": "1", "green": 0, "blue": 0, "alpha": 1},
        "interval": {"secondAmount": 90, "units": 1},
        "intervalForever": {"secondAmount": 0, "units": 9},
        "intervalUnits10": {"secondAmount": 90, "units": 10},
        "intervalNegativeUnits": {"secondAmount": 90, "units": -1},
        "intervalNoAmount": {"units": 1},
        "intervalFractionalUnits": {"secondAmount": 90, "units": 1.5},
        "time": {"hour": 9, "minute": 30, "second": 0},
        "timeNoSecond": {"hour": 9, "minute": 30},
        "timeTextHour": {"hour": "9", "minute": 30, "second": 0},
        "timeUnchecked": {"hour": 25, "minute": 61, "second": -1},
        "base64": "aGVsbG8=",
        "base64WithLineBreaks": "aGVs\nbG8=\n",
        "notBase64": "not base64!",
        "array": ["a", "b"],
        "mixedArray": ["a", 1],
        "emptyArray": []
    })").object();
    return dictionary;
}

// `T` is deduced from both `initial` and `expected`, so the two must have exactly the same type.
// That is why callers spell out `qint64(-1)` or `std::optional<QString>(...)` instead of passing a
// bare literal.
template <typename T, typename Reader>
void expectRead(Reader reader, const T& initial, const char* key, const T& expected,
                const QJsonObject& dictionary = fixture()) {
    // Works on a copy, so one starting value can serve many calls, and an untouched target
    // compares equal to it.
    T target = initial;
    reader(target, QString::fromLatin1(key), dictionary);
    EXPECT_EQ(target, expected) << "key " << key;
}

}  // namespace

TEST(Version2Import, ReadDate) {
    // Differs from every date in the fixture, so a kept value cannot be mistaken for one that was
    // read.
    const Date fallback = at("2000-01-01T00:00:00Z");
    const struct {
        const char* key;
        Date expected;
    } cases[] = {
        {"date", at("2021-03-04T05:06:07Z")},
        {"dateOffset", at("2021-03-04T05:06:07Z")},
        {"dateFraction", fallback},
        {"dateNoZone", fallback},
        {"dateBad", fallback},
        {"dateNumber", fallback},
        {"dateText", fallback},
        {"missing", fallback},
    };
    // Only a whole-second time with an explicit zone, held under "string" in a nested object, is
    // accepted. The offset case is converted: 06:06:07 at +01:00 is 05:06:07 UTC. A fraction, a
    // missing zone or the bare text without the nested object leaves the fallback.
    for (const auto& c : cases) expectRead(Version2Import::readDate, fallback, c.key, c.expected);
}

TEST(Version2Import, ReadScalars) {
    const QString before = QStringLiteral("before");
    // Empty text is a real value and replaces the old one; null or another type does not.
    for (const auto& [key, expected] : std::initializer_list<std::pair<const char*, QString>>{
             {"text", QStringLiteral("hello")}, {"emptyText", QString()}, {"number", before}, {"null", before},
             {"array", before}, {"missing", before}}) {
        expectRead(Version2Import::readString, before, key, expected);
    }

    // The starting value is picked so that a wrong reading would show. "one" and "zero" start at
    // the opposite of their result, "two" and 2.5 start false because treating any nonzero number
    // as true would flip them, and null and a missing key start true because reading them as false
    // would.
    for (const auto& [key, initial, expected] : std::initializer_list<std::tuple<const char*, bool, bool>>{
             {"true", false, true}, {"false", true, false}, {"one", false, true}, {"zero", true, false},
             {"two", false, false}, {"float", false, false}, {"textTrue", false, false}, {"null", true, true},
             {"missing", true, true}}) {
        expectRead(Version2Import::readBool, initial, key, expected);
    }

    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so integers
    // must not pass through floating point. 3.0 has an exact integer value and is accepted,
    // whereas 2.5 and 1e30 are refused, and `true` does not count as 1.
    for (const auto& [key, expected] : std::initializer_list<std::pair<const char*, qint64>>{
             {"number", 42}, {"negative", -7}, {"integralFloat", 3}, {"beyondDouble", 9007199254740993LL},
             {"float", -1}, {"huge", -1}, {"true", -1}, {"text", -1}, {"null", -1}, {"missing", -1}}) {
        expectRead(Version2Import::readInt, qint64(-1), key, expected);
    }

    // Integers are accepted here as well, but a boolean is still not a number.
    for (const auto& [key, expected] : std::initializer_list<std::pair<const char*, double>>{
             {"float", 2.5}, {"number", 42.0}, {"huge", 1e30}, {"true", -1.0}, {"text", -1.0}, {"missing", -1.0}}) {
        expectRead(Version2Import::readCGFloat, -1.0, key, expected);
    }
}

TEST(Version2Import, ReadOptionalsAndArrays) {
    // Two kinds of absence are kept apart: null or a value of the wrong type keeps the previous
    // string, but a key that is not there at all clears it.
    const std::optional<QString> previous = QStringLiteral("previous");
    expectRead(Version2Import::readOptionalString, previous, "text", std::optional<QString>(QStringLiteral("hello")));
    expectRead(Version2Import::readOptionalString, previous, "number", previous);
    expectRead(Version2Import::readOptionalString, previous, "null", previous);
    expectRead(Version2Import::readOptionalString, previous, "missing", std::optional<QString>());
    expectRead(Version2Import::readOptionalString, previous, "text", std::optional<QString>(), QJsonObject());

    // Stricter than the string reader above: a wrong type, undecodable text and a missing key all
    // clear the old bytes. Empty text is valid base64 for no bytes, so it gives an optional that
    // holds an empty array.
    const std::optional<QByteArray> bytes = QByteArray("old");
    expectRead(Version2Import::readBase64Data, bytes, "base64", std::optional<QByteArray>("hello"));
    expectRead(Version2Import::readBase64Data, bytes, "base64WithLineBreaks", std::optional<QByteArray>("hello"));
    expectRead(Version2Import::readBase64Data, bytes, "emptyText", std::optional<QByteArray>(QByteArray()));
    expectRead(Version2Import::readBase64Data, bytes, "notBase64", std::optional<QByteArray>());
    expectRead(Version2Import::readBase64Data, bytes, "number", std::optional<QByteArray>());
    expectRead(Version2Import::readBase64Data, bytes, "missing", std::optional<QByteArray>());

    // An array is taken whole or not at all: the number in ["a", 1] rejects it, without leaving
    // "a" behind. An empty array is valid and replaces the old list.
    const QStringList old{QStringLiteral("old")};
    expectRead(Version2Import::readStringArray, old, "array", QStringList{QStringLiteral("a"), QStringLiteral("b")});
    expectRead(Version2Import::readStringArray, old, "emptyArray", QStringList());
    expectRead(Version2Import::readStringArray, old, "mixedArray", old);
    expectRead(Version2Import::readStringArray, old, "text", old);
    expectRead(Version2Import::readStringArray, old, "missing", old);
}

TEST(Version2Import, ReadColourAndTime) {
    const ColorComponents before(0.9, 0.9, 0.9, 0.9);
    // The RGB entry becomes hue, saturation, brightness and alpha. For red 1, green 0.5, blue 0
    // the hue is 60 * (0.5 - 0) / (1 - 0) = 30 degrees, which is 1/12 of the circle, with full
    // saturation and brightness.
    expectRead(Version2Import::readColor, before, "color", ColorComponents(1.0 / 12, 1, 1, 0.8));
    // Equal components have no spread to divide by, so hue and saturation are both 0 and only the
    // brightness of 0.5 remains.
    expectRead(Version2Import::readColor, before, "grey", ColorComponents(0, 0, 0.5, 1));
    // Components are fractions of full: far outside they gave no finite saturation.
    expectRead(Version2Import::readColor, before, "colorFar", ColorComponents(0, 1, 1, 0));
    // Blue 7 and alpha 2 are first limited to 1. From (0.5, 0.5, 1) the hue is 240 degrees, or
    // 2/3, and the saturation is (1 - 0.5) / 1 = 0.5.
    expectRead(Version2Import::readColor, before, "colorPastFull", ColorComponents(2.0 / 3, 0.5, 1, 1));
    // Incomplete or malformed colours change nothing at all, not even the hue.
    for (const char* key : {"colorNoAlpha", "colorTextRed", "text", "missing"})
        expectRead(Version2Import::readColor, before, key, before);

    const Time noon(12, 0, 0);
    expectRead(Version2Import::readTime, noon, "time", Time(9, 30, 0));
    // The three parts must be present and numeric, but their range is not checked, so 25:61:-1
    // passes through as written.
    expectRead(Version2Import::readTime, noon, "timeUnchecked", Time(25, 61, -1));
    for (const char* key : {"timeNoSecond", "timeTextHour", "interval", "missing"})
        expectRead(Version2Import::readTime, noon, key, noon);
}

TEST(Version2Import, ReadIntervalReplacesTheObject) {
    const auto original = std::make_shared<Interval>(10, Interval::Units::minute);
    auto target = original;
    Version2Import::readInterval(target, QStringLiteral("interval"), fixture());
    // Compares the pointers, not the contents: the reader has to make a new `Interval` so that
    // other holders of the old one see no change.
    EXPECT_NE(target, original);
    // The amount is carried over as written: 90 with units 1 gives 90 and `minute`, with no
    // conversion between them.
    EXPECT_EQ(target->amount(), 90);
    EXPECT_EQ(target->units(), Interval::Units::minute);
    // Another holder of the old object keeps the old values.
    EXPECT_EQ(original->amount(), 10);

    Version2Import::readInterval(target, QStringLiteral("intervalForever"), fixture());
    EXPECT_EQ(target->units(), Interval::Units::forever);

    // 9 was accepted above and 10 is refused here, as are a negative or fractional unit and a
    // missing amount. In each case the target must still be the very same object.
    for (const char* key : {"intervalUnits10", "intervalNegativeUnits", "intervalNoAmount", "intervalFractionalUnits",
                            "time", "number", "missing"}) {
        auto unchanged = original;
        Version2Import::readInterval(unchanged, QString::fromLatin1(key), fixture());
        EXPECT_EQ(unchanged, original) << key;
    }
}

namespace {

// A keyed archive as the shortcut recorder wrote it: root object -> class info.
struct Archive {
    // Designated initializers in the test cases have to follow the order of these fields. An empty
    // optional leaves its key out of the archive altogether, which is different from storing 0.
    std::optional<qint64> keyCode = 49;
    std::optional<qint64> modifierFlags = 1179648;
    const char* className = "MASShortcut";
    const char* archiver = "NSKeyedArchiver";
    bool xml = false;

    // Lays out `$objects` so that positions match the references: index 0 is the "$null" entry, 1
    // the shortcut and 2 its class info. `$top` points to 1 and the shortcut's `$class` to 2, so
    // the order of the append calls must not change.
    QByteArray bytes() const {
        plist_t root = plist_new_dict();
        // Setting or appending an item hands the node over to its container, so freeing `root` at
        // the end releases the whole tree.
        plist_dict_set_item(root, "$archiver", plist_new_string(archiver));
        plist_dict_set_item(root, "$version", plist_new_uint(100000));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(1));
        plist_dict_set_item(root, "$top", top);
        plist_t objects = plist_new_array();
        plist_array_append_item(objects, plist_new_string("$null"));
        plist_t object = plist_new_dict();
        // The field is signed but the call takes an unsigned value, so -1 goes in as the same 64
        // bits, 18446744073709551615. The negative cases expect to read it back as -1.
        if (keyCode) plist_dict_set_item(object, "KeyCode", plist_new_uint(static_cast<uint64_t>(*keyCode)));
        if (modifierFlags)
            plist_dict_set_item(object, "ModifierFlags", plist_new_uint(static_cast<uint64_t>(*modifierFlags)));
        plist_dict_set_item(object, "$class", plist_new_uid(2));
        plist_array_append_item(objects, object);
        plist_t classInfo = plist_new_dict();
        plist_dict_set_item(classInfo, "$classname", plist_new_string(className));
        plist_t classes = plist_new_array();
        plist_array_append_item(classes, plist_new_string(className));
        plist_array_append_item(classes, plist_new_string("NSObject"));
        plist_dict_set_item(classInfo, "$classes", classes);
        plist_array_append_item(objects, classInfo);
        plist_dict_set_item(root, "$objects", objects);
        char* data = nullptr;
        uint32_t length = 0;
        if (xml) plist_to_xml(root, &data, &length);
        else plist_to_bin(root, &data, &length);
        // Copies the buffer, which libplist allocated and which has to be released by the free
        // function matching the format.
        QByteArray result(data, static_cast<qsizetype>(length));
        if (xml) plist_to_xml_free(data);
        else plist_to_bin_free(data);
        plist_free(root);
        return result;
    }
};

// Wraps the archive the way the reader expects it: base64 text under "string", inside an object
// under the key "start".
QJsonObject shortcutEntry(const QByteArray& archive, bool lineBreaks = false) {
    QString text = QString::fromLatin1(archive.toBase64());
    // Breaks the text into lines of 60 characters. The step is 61 because each inserted break
    // shifts the rest by one: the first goes to index 60, the next to 121.
    if (lineBreaks)
        for (qsizetype i = 60; i < text.size(); i += 61) text.insert(i, QLatin1Char('\n'));
    return QJsonObject{{QStringLiteral("start"), QJsonObject{{QStringLiteral("string"), text}}}};
}


}  // namespace

TEST(Version2Import, ReadShortcutFromKeyedArchives) {
    struct Case {
        const char* name;
        QJsonObject dictionary;
        std::optional<ShortcutInfo> expected;  // nullopt: unchanged
    };
    // `keyCode` is signed and cannot hold 18446744073709551615, so the number is put into the
    // finished XML in place of the marker 777001.
    const QByteArray hugeXml = [] {
        Archive archive;
        archive.xml = true;
        archive.keyCode = 777001;
        return archive.bytes().replace("<integer>777001</integer>", "<integer>18446744073709551615</integer>");
    }();
    // `replace` does nothing when the marker is not found, for instance if integers were written
    // in another form, and the case would then carry the ordinary key code 777001.
    ASSERT_TRUE(hugeXml.contains("18446744073709551615"));
    // Both fields must be present, but both may be 0: that archive is read successfully and gives
    // a shortcut equal to a default `ShortcutInfo`, whereas leaving one field out keeps the target
    // unchanged.
    const Case cases[] = {
        {"binary archive", shortcutEntry(Archive{}.bytes()), ShortcutInfo(49, 1179648)},
        {"XML archive", shortcutEntry(Archive{.xml = true}.bytes()), ShortcutInfo(49, 1179648)},
        {"base64 with line breaks", shortcutEntry(Archive{}.bytes(), true), ShortcutInfo(49, 1179648)},
        {"negative key code", shortcutEntry(Archive{.keyCode = -1}.bytes()), ShortcutInfo(-1, 1179648)},
        {"negative key code in XML", shortcutEntry(Archive{.keyCode = -1, .xml = true}.bytes()),
         ShortcutInfo(-1, 1179648)},
        {"empty shortcut", shortcutEntry(Archive{.keyCode = 0, .modifierFlags = 0}.bytes()), ShortcutInfo()},
        {"key code beyond 64-bit signed", shortcutEntry(hugeXml), std::nullopt},
        {"another class", shortcutEntry(Archive{.className = "NSString"}.bytes()), std::nullopt},
        {"not a keyed archive", shortcutEntry(Archive{.archiver = "Other"}.bytes()), std::nullopt},
        {"no modifier flags", shortcutEntry(Archive{.modifierFlags = std::nullopt}.bytes()), std::nullopt},
        {"no key code", shortcutEntry(Archive{.keyCode = std::nullopt}.bytes()), std::nullopt},
        {"garbage bytes", shortcutEntry(QByteArray("not a property list at all")), std::nullopt},
        {"NUL in an XML string", shortcutEntry(damaged::nulInXmlString()), std::nullopt},
        {"NUL in a UTF-16 string", shortcutEntry(damaged::nulInUtf16String()), std::nullopt},
        {"not base64", QJsonObject{{QStringLiteral("start"), QJsonObject{{QStringLiteral("string"), QStringLiteral("abc")}}}},
         std::nullopt},
        {"string is a number", QJsonObject{{QStringLiteral("start"), QJsonObject{{QStringLiteral("string"), 12}}}},
         std::nullopt},
        {"entry is text", QJsonObject{{QStringLiteral("start"), QString::fromLatin1(Archive{}.bytes().toBase64())}},
         std::nullopt},
        {"missing", QJsonObject(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 3 and 4 appear in none of the expected results, so a leftover value cannot pass for one
        // that was read.
        const auto original = std::make_shared<ShortcutInfo>(3, 4);
        auto target = original;
        Version2Import::readShortcut(target, QStringLiteral("start"), c.dictionary);
        if (c.expected) {
            // A new object; the old one is left as it was for its other holders.
            EXPECT_NE(target, original);
            EXPECT_EQ(*target, *c.expected);
            EXPECT_EQ(*original, ShortcutInfo(3, 4));
        } else {
            EXPECT_EQ(target, original);
            EXPECT_EQ(*target, ShortcutInfo(3, 4));
        }
    }
}

TEST(Version2Import, Base64IgnoresCharactersOutsideTheAlphabet) {
    // Characters outside the alphabet are dropped first, and what remains must be complete base64.
    // "not base64!" shrinks to nine characters, which is not a multiple of four, and "a==="
    // carries only six bits, less than one byte. The optional keeps a refusal apart from the empty
    // result of empty text.
    const struct {
        const char* text;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"aGVsbG8=", QByteArray("hello")},
        {" aG Vs\tbG8=\r\n", QByteArray("hello")},
        {"aGVs*bG8=", QByteArray("hello")},
        {"aGVsbA==", QByteArray("hell")},
        {"", QByteArray()},
        {"aGVsbG8", std::nullopt},    // padding missing
        {"aGVsbG8=a", std::nullopt},  // data after the padding
        {"a===", std::nullopt},
        {"not base64!", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Version2Import::decodeBase64IgnoringUnknown(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

// These keys all hold usable values in the shared fixture that differ from the starting ones here,
// so a reader that ignored the dictionary it was given would be noticed.
TEST(Version2Import, EmptyDictionaryChangesNothing) {
    const QJsonObject empty;
    expectRead(Version2Import::readDate, at("2020-02-02T02:02:02Z"), "date", at("2020-02-02T02:02:02Z"), empty);
    expectRead(Version2Import::readInt, qint64(5), "number", qint64(5), empty);
    expectRead(Version2Import::readBool, true, "false", true, empty);
    expectRead(Version2Import::readColor, ColorComponents(1, 1, 1, 1), "color", ColorComponents(1, 1, 1, 1), empty);
    expectRead(Version2Import::readTime, Time(1, 2, 3), "time", Time(1, 2, 3), empty);
}
