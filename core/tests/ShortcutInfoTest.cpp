/*
 * Checks the pair of key code and modifier flags: when it counts as empty, how it reads as text,
 * and whether it survives JSON. Shortcuts go out through encode() and come back through
 * JsonReader, once as an object and once as document bytes. The last test covers the bridge, which
 * works on the holder's object and not on a copy.
 */
#include "core/ShortcutInfo.h"
#include "core/AbstractJSON.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>

using namespace lumivex;

namespace {
using lumivex::testkit::parse;
}  // namespace

TEST(ShortcutInfo, EmptinessAndDescription) {
    // The key code alone decides emptiness: 0 with flags is empty, while -1 without flags is not.
    const struct {
        ShortcutInfo shortcut;
        bool empty;
        const char* description;
    } cases[] = {
        {ShortcutInfo(), true, "ShortcutInfo: is empty"},
        {ShortcutInfo(0, 1048576), true, "ShortcutInfo: is empty"},
        {ShortcutInfo(12, 1048576), false, "ShortcutInfo: keyCode: 12, modifierFlags: 1048576"},
        {ShortcutInfo(-1, 0), false, "ShortcutInfo: keyCode: -1, modifierFlags: 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shortcut.isEmpty(), c.empty);
        EXPECT_EQ(c.shortcut.description(), QString::fromUtf8(c.description));
    }
}

TEST(ShortcutInfo, EmptyShortcutStillEncodesBothNumbers) {
    QJsonObject object;
    // Empty must not mean omitted, or the flags would be lost on the way back.
    ShortcutInfo(0, 1048576).encode(object);
    EXPECT_EQ(object, parse(R"({"keyCode": 0, "modifierFlags": 1048576})"));
    const ShortcutInfo decoded{JsonReader(object)};
    EXPECT_EQ(decoded, ShortcutInfo(0, 1048576));
}

TEST(ShortcutInfo, WholeIntegerRangeSurvivesTheDocumentBytes) {
    // Flag words use high bits; what is written must read back, not only what fits a double.
    const ShortcutInfo cases[] = {
        ShortcutInfo(9007199254740993, std::numeric_limits<qint64>::max()),
        ShortcutInfo(std::numeric_limits<qint64>::min(), -9007199254740993),
        ShortcutInfo(12, 1048576),
    };
    for (const ShortcutInfo& original : cases) {
        QJsonObject object;
        original.encode(object);
        const QByteArray bytes = *AbstractJSON::encodeObject(object);
        EXPECT_EQ(ShortcutInfo(JsonReader(AbstractJSON::parseObject(bytes))), original) << bytes.constData();
    }
}

TEST(ShortcutInfo, EqualityComparesBothFields) {
    EXPECT_EQ(ShortcutInfo(12, 256), ShortcutInfo(12, 256));
    EXPECT_NE(ShortcutInfo(12, 256), ShortcutInfo(12, 512));
    EXPECT_NE(ShortcutInfo(12, 256), ShortcutInfo(13, 256));
}

TEST(ShortcutInfo, DecodingNeedsBothIntegers) {
    // The rows have a missing field, a text for a number, a fraction, 2^63 (one above the largest
    // qint64) and a huge value. Each must throw, not round or default.
    for (const char* json : {R"({"keyCode": 12})", R"({"modifierFlags": 0})", R"({"keyCode": "12", "modifierFlags": 0})",
                             R"({"keyCode": 12, "modifierFlags": 0.5})",
                             R"({"keyCode": 12, "modifierFlags": 9223372036854775808})",
                             R"({"keyCode": 12, "modifierFlags": 1e300})"}) {
        EXPECT_THROW(ShortcutInfo{JsonReader(parse(json))}, DecodingError) << json;
    }
}

TEST(ShortcutInfoBridge, ChangesTheHoldersObject) {
    // A break's start shortcut handed to a bridge.
    auto held = std::make_shared<ShortcutInfo>(49, 1179648);
    // held and the bridge share one object, so changes are read back through held.
    ShortcutInfoBridge bridge(held);
    bridge.setModifierFlags(256);
    EXPECT_EQ(held->modifierFlags(), 256);
    bridge.reset();
    EXPECT_TRUE(held->isEmpty());
    EXPECT_EQ(held->modifierFlags(), 0);
    EXPECT_EQ(bridge.description(), QStringLiteral("ShortcutInfo: is empty"));

    // Without a given object, the bridge starts with an empty shortcut that can be changed at
    // once.
    ShortcutInfoBridge fresh;
    EXPECT_TRUE(fresh.isEmpty());
    fresh.setKeyCode(3);
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_EQ(ShortcutInfoBridge(7, 9).shortcut()->modifierFlags(), 9);
}
