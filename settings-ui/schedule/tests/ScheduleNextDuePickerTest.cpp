#include "settings-ui/schedule/ScheduleNativePickers.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace lumivex;

namespace {

Date at(const char* iso) { return Date::fromQDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate)); }

}  // namespace

// The picker shows and takes the wall clock of the system zone, also where it is another day than in UTC.
TEST(ScheduleNextDuePicker, ShowsAndTakesTheSystemZonesWallClock) {
    const std::optional<QByteArray> previous = qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    const struct {
        const char* zone;
        const char* due;
        QDate day;
        QTime time;
        QTime edited;
        const char* stored;
    } cases[] = {
        {"Asia/Tokyo", "2026-03-10T01:00:00Z", QDate(2026, 3, 10), QTime(10, 0), QTime(11, 30), "2026-03-10T02:30:00Z"},
        {"America/New_York", "2026-07-01T02:00:00Z", QDate(2026, 6, 30), QTime(22, 0), QTime(23, 15), "2026-07-01T03:15:00Z"},
    };
    for (const auto& c : cases) {
        qputenv("TZ", c.zone);
        Date stored = at(c.due);
        ScheduleNextDuePicker picker(Binding<Date>{[&] { return stored; }, [&](Date d) { stored = d; }});
        picker.showValue();
        EXPECT_EQ(picker.dateTime().date(), c.day) << c.zone;
        EXPECT_EQ(picker.dateTime().time(), c.time) << c.zone;
        EXPECT_EQ(stored, at(c.due)) << c.zone << ": showing changes nothing";
        picker.setDateTime(QDateTime(c.day, c.edited, QTimeZone::utc()));
        EXPECT_EQ(stored, at(c.stored)) << c.zone;
    }
    if (previous) qputenv("TZ", *previous);
    else qunsetenv("TZ");
}
