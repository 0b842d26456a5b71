/*
 * Checks how the Info and Local parts of a break are stored, read back, imported from version 2
 * data and observed, and how the break word is joined to a name. Most cases build a part from JSON
 * through JsonReader or change it by a setter, then compare its encoded form or its getters with
 * what is expected. A recorder attached to a part collects the names of the properties it reports,
 * so tests can check both which changes are announced and in what order.
 */
#include "model/break/BreakWord.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRegularExpression>

using lumivex::ColorComponents;
using lumivex::DecodingError;
using lumivex::JsonReader;
using lumivex::ShortcutInfo;

namespace {

using Info = lumivex::Break::Info;
using Local = lumivex::Break::Local;

// Encoding adds keys to an object the caller owns; starting from an empty one lets a comparison of
// the whole object catch extra keys as well as missing ones.
QJsonObject encoded(const Info& info) {
    QJsonObject object;
    info.encode(object);
    return object;
}

QJsonObject encoded(const Local& local) {
    QJsonObject object;
    local.encode(object);
    return object;
}

// The fixed components differ from each other and from a new label's 1.0, 0.75 and 1.0, so swapped
// or defaulted components show up in a comparison.
QJsonObject label(double hue) {
    return QJsonObject{{"hue", hue}, {"saturation", 0.2}, {"brightness", 0.3}, {"alpha", 0.4}};
}

// Each value differs from what a new info holds ("Untitled", no comments, a pie label), so a key
// that silently fell back to its default cannot pass as read.
QJsonObject validInfo() {
    return QJsonObject{{"identifier", "ID-1"}, {"name", "Micro"}, {"comments", "eyes"},
                       {"label", label(0.5)},  {"labelAsPie", false}};
}

using NotificationLog = lumivex::testkit::NotificationRecorder;

}  // namespace

TEST(BreakInfo, NewInfosHaveTheirOwnIdentifierAndARandomHue) {
    const Info a, b;
    // Upper-case hex without braces is required; the default text form of QUuid, lower case in
    // braces, would not match.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(a.identifier()).hasMatch()) << a.identifier().toStdString();
    EXPECT_NE(a.identifier(), b.identifier());
    EXPECT_EQ(a.name(), "Untitled");
    EXPECT_EQ(a.comments(), "");
    EXPECT_TRUE(a.labelAsPie());
    EXPECT_FALSE(a.labelImage().isValid());
    for (const Info* info : {&a, &b}) {
        EXPECT_GE(info->label().hue(), 0.0);
        EXPECT_LT(info->label().hue(), 1.0);
        EXPECT_EQ(info->label().saturation(), 1.0);
        EXPECT_EQ(info->label().brightness(), 0.75);
        EXPECT_EQ(info->label().alpha(), 1.0);
    }
    EXPECT_NE(a.label().hue(), b.label().hue());
}

TEST(BreakInfo, CodingWritesFiveKeysAndReadsEachOnItsOwn) {
    Info info{JsonReader(validInfo())};
    EXPECT_EQ(info.identifier(), "ID-1");
    EXPECT_EQ(info.label(), ColorComponents(0.5, 0.2, 0.3, 0.4));
    EXPECT_FALSE(info.labelAsPie());
    // The image is set only to show that it stays out of the stored form: the encoded object still
    // has just the five keys, and an info read from it has no image.
    info.setLabelImage(QVariant(QStringLiteral("an image")));
    EXPECT_EQ(encoded(info), validInfo());
    EXPECT_FALSE(Info(JsonReader(encoded(info))).labelImage().isValid());
    EXPECT_EQ(info.description(),
              "Info: ID-1 Micro eyes ColorComponents: hue: 0.5, saturation: 0.2, brightness: 0.3, alpha: 0.4 false");

    // A key missing or of another type is a new info's value; the others are read as stored.
    const Info fresh;
    for (const QString& key : validInfo().keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject missing = validInfo();
        missing.remove(key);
        QJsonObject wrong = validInfo();
        // A boolean is the wrong type for the string and object keys, but right for labelAsPie,
        // which gets the string "true" instead; that string must not be converted, so the default
        // has to come back.
        wrong.insert(key, key == "labelAsPie" ? QJsonValue("true") : QJsonValue(true));
        for (const QJsonObject& stored : {missing, wrong}) {
            // Encoding the info again allows each field to be compared by its key, without a
            // getter for each case.
            const QJsonObject read = encoded(Info(JsonReader(stored)));
            for (const QString& other : validInfo().keys()) {
                if (other != key) {
                    EXPECT_EQ(read.value(other), validInfo().value(other)) << other.toStdString();
                }
            }
            // A replacement identifier is newly generated, so the test can only require that it is
            // not "ID-1".
            if (key == "identifier") {
                EXPECT_NE(read.value(key), validInfo().value(key));
            } else if (key != "label") {  // a new label is a random hue
                EXPECT_EQ(read.value(key), encoded(fresh).value(key));
            }
        }
    }
}

TEST(BreakInfo, LabelNotifiesOnEveryAssignmentTheOtherFieldsOnlyOnChange) {
    Info info;
    NotificationLog log(info);
    // These five calls assign the values a new info already holds, and none may be recorded.
    info.setName("Untitled");
    info.setComments("");
    info.setLabelAsPie(true);
    info.setIdentifier(info.identifier());
    info.setLabelImage(QVariant());
    EXPECT_TRUE(log.properties.isEmpty());
    // Four assignments follow but three entries are expected: the label is reported although it is
    // unchanged, while the second "pie" equals the first and adds nothing.
    info.setLabel(info.label());
    info.setName("Walk");
    info.setLabelImage(QVariant(QStringLiteral("pie")));
    info.setLabelImage(QVariant(QStringLiteral("pie")));
    EXPECT_EQ(log.properties, (QStringList{"label", "name", "labelImage"}));
}

TEST(BreakInfo, Version2ImportReadsTheTopLevelConfigKeys) {
    Info info;
    const QString identifier = info.identifier();
    const double hue = info.label().hue();
    NotificationLog log(info);
    // The number given as a name and the absent identifier both leave the current value in place,
    // while the valid neighbours are still taken.
    info.importVersion2(QJsonObject{{"name", 5},
                                    {"comments", "old notes"},
                                    {"label", QJsonObject{{"red", 1.0}, {"green", 0.0}, {"blue", 0.0}}},
                                    {"labelAsPie", false}});
    EXPECT_EQ(info.name(), "Untitled");
    EXPECT_EQ(info.identifier(), identifier);
    EXPECT_EQ(info.comments(), "old notes");
    EXPECT_EQ(info.label().hue(), hue);  // a colour without alpha changes nothing
    EXPECT_FALSE(info.labelAsPie());
    // Each of the five fields is reported once, changed or not.
    EXPECT_EQ(log.properties, (QStringList{"identifier", "name", "comments", "label", "labelAsPie"}));

    info.importVersion2(QJsonObject{{"identifier", "OLD-ID"},
                                    {"name", "Stretch"},
                                    {"label", QJsonObject{{"red", 0.0}, {"green", 0.0}, {"blue", 1.0}, {"alpha", 0.5}}}});
    EXPECT_EQ(info.identifier(), "OLD-ID");
    EXPECT_EQ(info.name(), "Stretch");
    // Pure blue lies at 240 of 360 degrees, which is 2/3; the tolerance allows for rounding in the
    // conversion from red, green and blue.
    EXPECT_NEAR(info.label().hue(), 2.0 / 3.0, 1e-9);
    EXPECT_EQ(info.label().alpha(), 0.5);

    log.properties.clear();
    // Data that is not an object is ignored as a whole, so nothing is reported, unlike an object,
    // which reports all five fields even where they keep their values.
    info.importVersion2(QJsonArray{QJsonObject{{"name", "List"}}});
    EXPECT_EQ(info.name(), "Stretch");
    EXPECT_TRUE(log.properties.isEmpty());
}

TEST(BreakLocal, StartShortcutIsSharedAndAlwaysWritten) {
    const Local fresh;
    EXPECT_EQ(encoded(fresh), QJsonObject({{"startShortcut", QJsonObject{{"keyCode", 0}, {"modifierFlags", 0}}}}));
    EXPECT_EQ(fresh.description(), "Local: ShortcutInfo: is empty");

    // A missing key and a null both give an empty shortcut object rather than a null pointer, so
    // callers can dereference the result.
    const Local withoutKey{JsonReader(QJsonObject{})};
    EXPECT_TRUE(withoutKey.startShortcut()->isEmpty());
    const Local fromNull{JsonReader(QJsonObject{{"startShortcut", QJsonValue::Null}})};
    EXPECT_TRUE(fromNull.startShortcut()->isEmpty());
    const Local set{JsonReader(QJsonObject{{"startShortcut", QJsonObject{{"keyCode", 12}, {"modifierFlags", 256}}}})};
    EXPECT_EQ(*set.startShortcut(), ShortcutInfo(12, 256));

    // What cannot be read is no shortcut, or that half of it.
    const std::pair<QJsonValue, ShortcutInfo> bad[] = {
        {QJsonObject{{"keyCode", "12"}, {"modifierFlags", 256}}, ShortcutInfo(0, 256)},
        {QJsonObject{{"keyCode", 12.2}, {"modifierFlags", true}}, ShortcutInfo(12, 0)},
        {7, ShortcutInfo()},
    };
    // The two halves are read separately: the string "12" gives key code 0 but keeps the flags
    // 256, 12.2 reads as 12 while the boolean flags become 0, and a bare 7 gives an empty
    // shortcut.
    for (const auto& [stored, read] : bad)
        EXPECT_EQ(*Local(JsonReader(QJsonObject{{"startShortcut", stored}})).startShortcut(), read);
}

TEST(BreakLocal, InPlaceEditsAreSilentAndADifferentShortcutNotifies) {
    Local local;
    NotificationLog log(local);
    // This edit goes through the shared pointer and bypasses the setter, so nothing is reported,
    // yet encoding sees it because it reads the shortcut's current content.
    local.startShortcut()->setKeyCode(40);
    EXPECT_EQ(encoded(local).value("startShortcut").toObject().value("keyCode"), QJsonValue(40));
    EXPECT_TRUE(log.properties.isEmpty());

    // An equal shortcut in another object replaces it silently.
    auto equal = std::make_shared<ShortcutInfo>(40, 0);
    local.setStartShortcut(equal);
    // Comparing shared pointers compares addresses, which proves that the new object was adopted
    // although its value, key code 40 without flags, equals the edited one.
    EXPECT_EQ(local.startShortcut(), equal);
    EXPECT_TRUE(log.properties.isEmpty());
    local.setStartShortcut(std::make_shared<ShortcutInfo>(41, 0));
    EXPECT_EQ(log.properties, QStringList{"startShortcut"});
}

TEST(BreakLocal, Version2ImportNotifiesEvenWithoutAShortcut) {
    Local local;
    // Holding the pointer shows that the import keeps the same shortcut object, not merely an
    // equal one.
    const auto before = local.startShortcut();
    NotificationLog log(local);
    local.importVersion2(QJsonObject{{"name", "Micro"}});
    EXPECT_EQ(local.startShortcut(), before);
    EXPECT_TRUE(local.startShortcut()->isEmpty());
    EXPECT_EQ(log.properties, QStringList{"startShortcut"});

    log.properties.clear();
    local.importVersion2(QJsonValue("not a dictionary"));
    EXPECT_TRUE(log.properties.isEmpty());
}

// The word for a break follows a name in the texts about the break, once: a name that ends in it, in
// any case, alone or as the end of a compound, or in the plural, reads as it is.
TEST(BreakWordTest, FollowsTheNameUnlessTheNameEndsInIt) {
    // The word is appended in the case it is given, and one already in the name keeps its own:
    // "Eye break" with "Break" stays "Eye break". A trailing space does not hide the word, whereas
    // "Breakfast" and "Break time" only begin with it and so get it appended. An empty name still
    // gets the separating space.
    const struct {
        const char* name;
        const char* word;
        const char* phrase;
    } cases[] = {
        {"Normal", "break", "Normal break"},
        {"Micro", "Break", "Micro Break"},
        {"Eye break", "break", "Eye break"},
        {"Eye break", "Break", "Eye break"},
        {"Coffee Break", "break", "Coffee Break"},
        {"Stretch breaks", "Break", "Stretch breaks"},
        {"Microbreak", "break", "Microbreak"},
        {"Eye break ", "break", "Eye break "},
        {"Breakfast", "break", "Breakfast break"},
        {"Break time", "Break", "Break time Break"},
        {"", "break", " break"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumivex::withBreakWord(QString::fromUtf8(c.name), QString::fromUtf8(c.word)), QString::fromUtf8(c.phrase))
            << c.name << " + " << c.word;
}
