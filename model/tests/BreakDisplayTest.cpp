/*
 * Tests one display entry of a break: its stored form, its choice of theme, its notifications, the
 * numbers and identifiers derived for screens, and the import of the older two-display form.
 * Stored values are checked by decoding, encoding again and comparing whole objects, so an extra
 * or changed neighbouring key is caught too. Theme choice depends on three things together: the
 * usage, the list of theme names and the count at which the rotation started. Screens are supplied
 * by a fake, so no test needs real monitors.
 */
#include "model/break/Display.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/FakeScreens.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

#include <set>

using lumivex::ColorComponents;
using lumivex::DecodingError;
using lumivex::JsonReader;
using lumivex::ScreenDescription;
using lumivex::Screens;
using lumivex::testkit::FakeScreens;

namespace {

using Display = lumivex::Break::Display;

// Encoding adds keys to an object supplied by the caller, so starting from an empty one shows
// exactly what a display writes.
QJsonObject encoded(const Display& display) {
    QJsonObject object;
    display.encode(object);
    return object;
}

// Every value here differs from that of a new display, so a key that silently took its default
// shows up in a comparison. The theme list, the rotation start, and the screen's name and
// identifier are left out, to test their absence.
QJsonObject validDisplay() {
    return QJsonObject{{"screenID", 7},
                       {"themeName", "Moon"},
                       {"effect", "blur"},
                       {"background", QJsonObject{{"hue", 0.1}, {"saturation", 0.2}, {"brightness", 0.3}, {"alpha", 0.4}}},
                       {"usage", "order"}};
}

using NotificationLog = lumivex::testkit::NotificationRecorder;

}  // namespace

TEST(BreakDisplay, NewEntryWritesItsDefaultsAndDescribesItself) {
    const Display display;
    // The comparison covers the full object, which also proves that the unset screen name and
    // identifier are not written, not even as null.
    EXPECT_EQ(encoded(display),
              QJsonObject({{"screenID", 0},
                           {"themeName", "Icon"},
                           {"themeNames", QJsonArray{}},
                           {"rotationStartCount", 0},
                           {"effect", "fixed"},
                           {"background", QJsonObject{{"hue", 0.0}, {"saturation", 0.5}, {"brightness", 1.0}, {"alpha", 0.75}}},
                           {"usage", "single"}}));
    EXPECT_EQ(display.description(),
              "Display 0: Icon fixed ColorComponents: hue: 0.0, saturation: 0.5, brightness: 1.0, alpha: 0.75 single");
    EXPECT_EQ(Display(QStringLiteral("[BLANK]")).themeName(), "[BLANK]");
}

TEST(BreakDisplay, EachKeyIsReadOnItsOwn) {
    Display display{JsonReader(validDisplay())};
    EXPECT_EQ(display.screenID(), 7);
    EXPECT_EQ(display.themeNames(), QStringList());
    EXPECT_EQ(display.rotationStartCount(), 0);
    EXPECT_EQ(display.effect(), Display::Effect::blur);
    EXPECT_EQ(display.usage(), Display::Usage::order);
    EXPECT_EQ(display.screenName(), std::nullopt);
    EXPECT_FALSE(encoded(display).contains("screenName"));
    EXPECT_FALSE(encoded(display).contains("screenUUID"));

    // With the optional keys present, decoding and encoding must return the same object, so no key
    // is lost on the way.
    QJsonObject full = validDisplay();
    full.insert("screenName", "DELL U2720Q");
    full.insert("screenUUID", "AAAA-BBBB");
    full.insert("themeNames", QJsonArray{"Moon", "Sun"});
    full.insert("rotationStartCount", 3);
    EXPECT_EQ(encoded(Display(JsonReader(full))), full);

    // Each key on its own: what is missing or cannot be read is a new entry's value, and the
    // others are read as stored.
    struct Case {
        const char* key;
        QJsonValue value;  // Undefined removes the key
        QJsonValue read;   // Undefined: not written
    };
    const QJsonObject defaultBackground{{"hue", 0.0}, {"saturation", 0.5}, {"brightness", 1.0}, {"alpha", 0.75}};
    // Numbers are cut to whole ones where needed, 7.4 to 7, but text is not converted: "7" gives
    // 0. Colour components are limited to the range 0 to 1, so a hue of 3.0 becomes 1.0 and a
    // saturation of -1 becomes 0.0, while the unreadable brightness takes its default and alpha
    // stays 0.4. In a list, the entries that are not text are dropped and the rest is kept.
    const Case cases[] = {
        {"screenID", QJsonValue::Undefined, 0},
        {"screenID", "7", 0},
        {"screenID", 7.4, 7},
        {"themeName", QJsonValue::Undefined, "Icon"},
        {"effect", "sparkle", "fixed"},
        {"effect", QJsonValue::Undefined, "fixed"},
        {"background", QJsonValue::Undefined, defaultBackground},
        {"background", QJsonObject{{"hue", 3.0}, {"saturation", -1}, {"brightness", "x"}, {"alpha", 0.4}},
         QJsonObject{{"hue", 1.0}, {"saturation", 0.0}, {"brightness", 1.0}, {"alpha", 0.4}}},
        {"usage", "shuffle", "single"},
        {"usage", QJsonValue::Undefined, "single"},
        {"themeNames", QJsonArray{1, "Sun"}, QJsonArray{"Sun"}},
        {"screenName", 1, QJsonValue::Undefined},
        {"rotationStartCount", "2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject object = validDisplay();
        if (c.value.isUndefined())
            object.remove(c.key);
        else
            object.insert(c.key, c.value);
        // Starts from the undamaged display and changes the one key under test, so the comparison
        // fails if a bad value disturbs any other key.
        QJsonObject expected = encoded(Display(JsonReader(validDisplay())));
        if (c.read.isUndefined())
            expected.remove(c.key);
        else
            expected.insert(c.key, c.read);
        EXPECT_EQ(encoded(Display(JsonReader(object))), expected);
    }
}

TEST(BreakDisplay, ThemeNamesAreKeptUniqueInFileBrowserOrder) {
    Display display;
    // The second "b" is dropped, letter case does not affect the order, and digits compare as
    // numbers, so a9 comes before a10. The current theme moves to the first name.
    display.updateThemeNames({"b", "A", "b", "a10", "a9"});
    EXPECT_EQ(display.themeNames(), (QStringList{"A", "a9", "a10", "b"}));
    EXPECT_EQ(display.themeName(), "A");
    // An empty list is not stored as such: a placeholder name stands for having no theme, both in
    // the list and as the current theme.
    display.updateThemeNames({});
    EXPECT_EQ(display.themeNames(), QStringList{"[NONE]"});
    EXPECT_EQ(display.themeName(), "[NONE]");

    Display moon(QStringLiteral("Moon"));
    // With no list of its own, a display answers with its single current theme.
    EXPECT_EQ(moon.allThemeNames(), QStringList{"Moon"});

    struct Case {
        const char* name;
        bool none;
    };
    // An empty name counts as no theme just like the placeholder, but a blank display is a real
    // choice and does not.
    for (const Case& c : {Case{"", true}, Case{"[NONE]", true}, Case{"[BLANK]", false}, Case{"Icon", false}}) {
        moon.setThemeName(c.name);
        EXPECT_EQ(moon.themeIsNone(), c.none) << c.name;
    }
}

// In order, the theme is found from how far the count is past the rotation start. Single ignores
// the count, and random draws from the list.
TEST(BreakDisplay, ThemeForACountFollowsTheUsage) {
    Display display;
    display.setThemeNames({"b", "a", "c"});
    display.setThemeName("b");
    display.setRotationStartCount(2);
    display.setUsage(Display::Usage::order);
    // The start is 2 and the names are used in the order a, b, c. Count 4 is two steps on and
    // gives c; count 5 is three steps on and wraps back to a. Counts before the start, such as 0
    // and -9, stay on the first name.
    const std::pair<qint64, const char*> expected[] = {{0, "a"}, {1, "a"}, {2, "a"}, {3, "b"},
                                                       {4, "c"}, {5, "a"}, {-9, "a"}};
    for (const auto& [count, name] : expected) EXPECT_EQ(display.themeName(count), name) << count;
    // Far apart counts neither overflow nor leave the list.
    display.setRotationStartCount(std::numeric_limits<qint64>::min());
    // The distance between these two extremes does not fit a qint64, and signed overflow is
    // undefined in C++. Which name comes out is left open; it just has to be one from the list.
    EXPECT_TRUE(QStringList({"a", "b", "c"}).contains(display.themeName(std::numeric_limits<qint64>::max())));

    display.setUsage(Display::Usage::single);
    for (qint64 count : {0, 3, 4}) EXPECT_EQ(display.themeName(count), "b");

    display.setUsage(Display::Usage::random);
    std::set<QString> seen;
    // With three names and 200 draws, missing one of them by chance is practically impossible, so
    // the test does not flicker.
    for (int i = 0; i < 200; ++i) seen.insert(display.themeName(i));
    EXPECT_EQ(seen, (std::set<QString>{"a", "b", "c"}));

    Display none;
    none.setUsage(Display::Usage::order);
    // Rotation over an empty list has nothing to divide by, so the current theme is the answer.
    EXPECT_EQ(none.themeName(qint64(4)), "Icon");
}

TEST(BreakDisplay, BackgroundNotifiesOnEveryAssignmentTheOthersOnlyOnChange) {
    Display display;
    NotificationLog log(display);
    display.setThemeName("Icon");
    display.setThemeNames({});
    display.setScreenName(std::nullopt);
    display.setUsage(Display::Usage::single);
    EXPECT_TRUE(log.properties.isEmpty());
    // The same colour again, and still reported. The theme list set twice below is reported once,
    // for the assignment that changed it.
    display.setBackground(display.background());
    display.setThemeNames({"Icon"});
    display.setThemeNames({"Icon"});
    EXPECT_EQ(log.properties, (QStringList{"background", "themeNames"}));
}

TEST(BreakDisplay, ScreensGiveStableNumbersAndIdentifiers) {
    // Covers a monitor with model and serial number, one known by its connector alone, and a
    // second screen on a connector name already in use.
    FakeScreens screens({FakeScreens::screen("DP-1", "U2720Q", "SN1"), FakeScreens::screen("HDMI-1", "", "", 1),
                         FakeScreens::screen("DP-1", "", "", 2)});
    const QList<ScreenDescription> list = screens.screens();
    const auto first = Display::screenInfo(list.at(0));
    const auto second = Display::screenInfo(list.at(1));
    const auto repeated = Display::screenInfo(list.at(2));

    // Derived from the data alone: the same screen gives the same answer in any process.
    EXPECT_EQ(first.screenID, Display::screenInfo(FakeScreens::screen("DP-1", "U2720Q", "SN1")).screenID);
    EXPECT_EQ(first.uuid, Display::screenInfo(FakeScreens::screen("DP-1", "U2720Q", "SN1")).uuid);
    // The fixed digit 5 and the 8, 9, A or B after it mark a name-based UUID, computed from its
    // input instead of drawn at random. Letters are in upper case.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(first.uuid.value_or("")).hasMatch());
    EXPECT_EQ(first.name, "U2720Q");
    // Without a model name, the connector name is shown instead.
    EXPECT_EQ(second.name, "HDMI-1");
    // Derived numbers start at 1, because 0 and -1 are taken: they stand for the active and the
    // inactive screen.
    for (const auto& info : {first, second, repeated}) EXPECT_GE(info.screenID, 1);

    // A repeated connector name (several X screens of one server) still tells the screens apart.
    EXPECT_EQ(list.at(2).occurrence, 2);
    EXPECT_NE(repeated.screenID, first.screenID);
    EXPECT_NE(repeated.uuid, Display::screenInfo(FakeScreens::screen("DP-1")).uuid);

    // A monitor with a serial number keeps its identifier on another connector; its number follows the connector.
    const auto moved = Display::screenInfo(FakeScreens::screen("DP-2", "U2720Q", "SN1"));
    EXPECT_EQ(moved.uuid, first.uuid);
    EXPECT_NE(moved.screenID, first.screenID);

    // A description with no data at all gets no identifier, because every such screen would
    // otherwise share one.
    EXPECT_EQ(Screens::displayUUID(ScreenDescription{}), std::nullopt);
    ASSERT_TRUE(screens.mainScreen().has_value());
    EXPECT_EQ(screens.mainScreen()->name, "DP-1");
    screens.setScreens({}, 0);
    EXPECT_EQ(screens.mainScreen(), std::nullopt);
}

TEST(BreakDisplay, Version2ImportMakesTheTwoEntriesOfTheOldForm) {
    // Starts with one entry, to show that the import brings the list to two whatever its length
    // was before.
    std::vector<std::shared_ptr<Display>> displays{std::make_shared<Display>()};
    Display::importVersion2(displays, QJsonObject{{"name", "Micro"}});
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0]->themeName(), "Icon");
    EXPECT_EQ(displays[1]->themeName(), "[BLANK]");
    for (const auto& display : displays) {
        EXPECT_EQ(display->screenID(), 0);
        EXPECT_EQ(display->background(), ColorComponents(0.0, 0.5, 1.0, 0.75));
    }

    // The older form stores red, green and blue, while the model keeps hue, saturation and
    // brightness. Black thus arrives as brightness 0 and white as brightness 1 with no saturation;
    // alpha passes through unchanged.
    const auto colour = [](double r, double g, double b, double a) {
        return QJsonObject{{"red", r}, {"green", g}, {"blue", b}, {"alpha", a}};
    };
    Display::importVersion2(displays, QJsonObject{{"screenID", -1},
                                                  {"themeName", "Moon"},
                                                  {"themeBackground", colour(0, 0, 0, 0.5)},
                                                  {"otherBackground", colour(1, 1, 1, 0.25)}});
    EXPECT_EQ(displays[0]->screenID(), -1);
    EXPECT_EQ(displays[0]->themeName(), "Moon");
    EXPECT_EQ(displays[0]->background(), ColorComponents(0.0, 0.0, 0.0, 0.5));
    EXPECT_EQ(displays[1]->background(), ColorComponents(0.0, 0.0, 1.0, 0.25));

    const auto before = displays;
    // Input that is no object leaves the list alone. The comparison is by pointer, so even
    // replacing the entries with equal ones would fail.
    Display::importVersion2(displays, QJsonArray{});
    EXPECT_EQ(displays, before);
}
