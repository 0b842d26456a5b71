#include "platform/Date.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using lumivex::Date;

TEST(Date, SentinelsRoundTripThroughText) {
    EXPECT_EQ(Date::distantPast().toISOString(), QStringLiteral("0001-01-01T00:00:00Z"));
    EXPECT_EQ(Date::distantFuture().toISOString(), QStringLiteral("4001-01-01T00:00:00Z"));
    EXPECT_EQ(Date::fromISOString(QStringLiteral("0001-01-01T00:00:00Z")), Date::distantPast());
    EXPECT_EQ(Date::fromISOString(QStringLiteral("4001-01-01T00:00:00Z")), Date::distantFuture());
    EXPECT_EQ(Date(0).toISOString(), QStringLiteral("2001-01-01T00:00:00Z"));
}

TEST(Date, TextForms) {
    struct Case { const char* text; std::optional<double> since1970; };
    const Case cases[] = {
        {"2025-03-01T09:30:00Z", 1740821400.0},
        {"2025-03-01T10:30:00+01:00", 1740821400.0},
        {"2025-03-01T04:30:00-0500", 1740821400.0},
        {"2025-03-01T09:30:00.500Z", std::nullopt},  // fractions are refused
        {"2025-03-01T09:30:00", std::nullopt},       // a zone is required
        {"2025-02-30T09:30:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto d = Date::fromISOString(QString::fromLatin1(c.text));
        ASSERT_EQ(d.has_value(), c.since1970.has_value()) << c.text;
        if (d) { EXPECT_DOUBLE_EQ(d->timeIntervalSince1970(), *c.since1970) << c.text; }
    }
}

TEST(Date, FractionIsDroppedWhenWritten) {
    const Date d = Date::fromTimeIntervalSince1970(1740821400.75);
    EXPECT_EQ(d.toISOString(), QStringLiteral("2025-03-01T09:30:00Z"));
    EXPECT_EQ(Date::fromISOString(d.toISOString())->timeIntervalSince1970(), 1740821400.0);
}
