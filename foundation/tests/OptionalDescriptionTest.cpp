/*
 * Checks how an optional value becomes text, in a plain and a debug form, with a fallback when it
 * is empty. The first test compares texts type by type; the second counts calls to show that a
 * callable fallback is evaluated lazily. The two forms part ways on strings, which the debug form
 * quotes and escapes, and on types that supply their own debug text.
 */
#include "foundation/OptionalDescription.h"

#include "foundation/GenericIdentifier.h"
#include "FoundationTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using zarvo::debugDescriptionOr;
using zarvo::descriptionOr;

namespace {

// Has no debug text of its own, so the debug form must use description() instead.
struct Described {
    QString description() const { return QStringLiteral("Described: 3"); }
};
// Offers two different texts, so a mix-up between the two forms shows.
struct DebugDescribed {
    QString description() const { return QStringLiteral("plain"); }
    QString debugDescription() const { return QStringLiteral("DebugDescribed(plain)"); }
};

}  // namespace

TEST(OptionalDescription, ValueOrFallback) {
    const std::optional<QString> none;
    const std::optional<QString> hello = QStringLiteral("hello");
    EXPECT_EQ(descriptionOr(none, QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(descriptionOr(hello, QStringLiteral("none")), QStringLiteral("hello"));
    EXPECT_EQ(debugDescriptionOr(hello, QStringLiteral("none")), QStringLiteral("\"hello\""));
    // The fallback is passed through as it stands: no quotes, even in the debug form.
    EXPECT_EQ(debugDescriptionOr(none, QStringLiteral("none")), QStringLiteral("none"));

    // Each row holds the two computed texts, then the two expected ones; the calls run while the
    // table is built. A row with "" in both debug columns checks the plain form alone. The "-"
    // fallback would show up if a present value were taken for an absent one. Doubles keep a
    // fraction, so 5.0 gives "5.0" while the integer gives "5", and Date(0) falls at the start of
    // 2001, not of 1970.
    struct Case {
        QString plain, debug, expectedPlain, expectedDebug;
    } cases[] = {
        {descriptionOr(std::optional<int>(5), "-"), debugDescriptionOr(std::optional<int>(5), "-"), "5", "5"},
        {descriptionOr(std::optional<qint64>(-7), "-"), debugDescriptionOr(std::optional<qint64>(-7), "-"), "-7", "-7"},
        {descriptionOr(std::optional<double>(5.0), "-"), debugDescriptionOr(std::optional<double>(5.0), "-"), "5.0", "5.0"},
        {descriptionOr(std::optional<double>(0.1), "-"), debugDescriptionOr(std::optional<double>(0.1), "-"), "0.1", "0.1"},
        {descriptionOr(std::optional<double>(1e20), "-"), debugDescriptionOr(std::optional<double>(1e20), "-"), "1e+20", "1e+20"},
        {descriptionOr(std::optional<double>(std::numeric_limits<double>::infinity()), "-"), "", "inf", ""},
        {descriptionOr(std::optional<bool>(false), "-"), debugDescriptionOr(std::optional<bool>(false), "-"), "false", "false"},
        {descriptionOr(std::optional<QString>(QString()), "-"), debugDescriptionOr(std::optional<QString>(QString()), "-"), "", "\"\""},
        {descriptionOr(std::optional<QString>("say \"hi\"\n\t\\"), "-"),
         debugDescriptionOr(std::optional<QString>("say \"hi\"\n\t\\"), "-"),
         "say \"hi\"\n\t\\", R"("say \"hi\"\n\t\\")"},
        {descriptionOr(std::optional<std::string>("x"), "-"), debugDescriptionOr(std::optional<std::string>("x"), "-"), "x", "\"x\""},
        {descriptionOr(std::optional<Described>(Described()), "-"),
         debugDescriptionOr(std::optional<Described>(Described()), "-"), "Described: 3", "Described: 3"},
        {descriptionOr(std::optional<DebugDescribed>(DebugDescribed()), "-"),
         debugDescriptionOr(std::optional<DebugDescribed>(DebugDescribed()), "-"), "plain", "DebugDescribed(plain)"},
        {descriptionOr(std::optional<zarvo::GenericIdentifier<int>>(zarvo::GenericIdentifier<int>("id-1")), "-"),
         "", "id-1", ""},
        {descriptionOr(std::optional<lumivex::Date>(lumivex::Date(0)), "-"), "", "2001-01-01T00:00:00Z", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plain, c.expectedPlain);
        EXPECT_EQ(c.debug, c.expectedDebug);
    }
}

TEST(OptionalDescription, FallbackRunsOnlyWhenTheValueIsAbsent) {
    // Counts evaluations, since the returned text alone could not show a fallback that ran and was
    // thrown away.
    int runs = 0;
    const auto fallback = [&] {
        ++runs;
        return QStringLiteral("computed");
    };
    EXPECT_EQ(descriptionOr(std::optional<int>(1), fallback), QStringLiteral("1"));
    EXPECT_EQ(debugDescriptionOr(std::optional<QString>(QStringLiteral("a")), fallback), QStringLiteral("\"a\""));
    // Must be checked before the empty optionals below, which do run the fallback.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(descriptionOr(std::optional<int>(), fallback), QStringLiteral("computed"));
    EXPECT_EQ(debugDescriptionOr(std::optional<int>(), fallback), QStringLiteral("computed"));
    // One run for each of the two empty optionals; a higher count would mean a call evaluates it
    // twice.
    EXPECT_EQ(runs, 2);
}
