/*
 * Pins down a text identifier whose tag type matters only to the compiler. The static assertions
 * keep identifiers with different tags, and plain strings, from being mixed up. The tests then
 * cover the ways in and out (an untyped value, JSON) and show that equality and both kinds of
 * hashing look at the text alone.
 */
#include "foundation/GenericIdentifier.h"

#include "FoundationTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QVariant>

#include <gtest/gtest.h>

#include <type_traits>
#include <unordered_set>

namespace {
// Declared but never defined: the template needs a tag only as a name.
struct BreakTag;
struct ThemeTag;
using BreakID = zarvo::GenericIdentifier<BreakTag>;
using ThemeID = zarvo::GenericIdentifier<ThemeTag>;
}  // namespace

static_assert(!std::is_same_v<BreakID, ThemeID>);
static_assert(!std::is_convertible_v<BreakID, ThemeID>);
static_assert(!std::is_convertible_v<QString, BreakID>, "only an explicit text makes an identifier");

TEST(GenericIdentifier, FromAnUntypedValueOnlyWhenItIsText) {
    // An expected nullopt means the value is refused. The number 5 and the bytes "5" are refused
    // although QVariant could convert both to a string.
    struct Case {
        QVariant value;
        std::optional<QString> expected;
    } cases[] = {
        {QVariant(QStringLiteral("5")), QStringLiteral("5")},
        {QVariant(QString()), QString()},
        {QVariant(5), std::nullopt},
        {QVariant(5.0), std::nullopt},
        {QVariant(QByteArrayLiteral("5")), std::nullopt},
        {QVariant(QStringList{QStringLiteral("5")}), std::nullopt},
        {QVariant(), std::nullopt},  // absent
    };
    for (const Case& c : cases) {
        const std::optional<BreakID> id = BreakID::fromValue(c.value);
        // Stops on a mismatch, so *c.expected below holds a value whenever id does.
        ASSERT_EQ(id.has_value(), c.expected.has_value()) << c.value.typeName();
        if (id) {
            EXPECT_EQ(id->rawValue(), *c.expected);
        }
    }
}

TEST(GenericIdentifier, JsonFormIsTheBareString) {
    const BreakID id(QStringLiteral("abc"));
    EXPECT_EQ(id.encode(), QJsonValue(QStringLiteral("abc")));
    // A JSON document needs an array or object at the top, hence the wrapping array.
    EXPECT_EQ(QJsonDocument(QJsonArray{id.encode()}).toJson(QJsonDocument::Compact), QByteArray(R"(["abc"])"));
    EXPECT_EQ(BreakID::decode(id.encode()), id);

    const QJsonValue notStrings[] = {
        QJsonObject{{QStringLiteral("rawValue"), QStringLiteral("abc")}},
        QJsonValue(5),
        QJsonValue(QJsonValue::Null),
        QJsonValue(QJsonValue::Undefined),
        QJsonArray{QStringLiteral("abc")},
    };
    for (const QJsonValue& json : notStrings) EXPECT_FALSE(BreakID::decode(json).has_value()) << json.type();
}

TEST(GenericIdentifier, EqualityHashAndDescriptionFollowTheText) {
    const BreakID a(QStringLiteral("A1B2")), same(QStringLiteral("A1B2")), other(QStringLiteral("a1b2"));
    EXPECT_EQ(a, same);
    EXPECT_NE(a, other);
    EXPECT_EQ(a.description(), QStringLiteral("A1B2"));

    // QSet and std::unordered_set use separate hash hooks, so both are tried: three insertions,
    // two distinct texts.
    const QSet<BreakID> qtSet{a, same, other};
    EXPECT_EQ(qtSet.size(), 2);
    const std::unordered_set<BreakID> stdSet{a, same, other};
    EXPECT_EQ(stdSet.size(), 2u);
    EXPECT_TRUE(stdSet.contains(BreakID(QStringLiteral("a1b2"))));
}
