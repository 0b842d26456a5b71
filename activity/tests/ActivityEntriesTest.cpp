/*
 * Checks the single kinds of activity entry: what each reads from JSON and falls back to, what it
 * writes, and the name, tooltip and colour it shows. Most tests build an entry directly or through
 * its fromJSON, which takes the time of reading as the fallback date, and then compare its
 * properties. Dates without a zone and tooltip times depend on the pinned local zone. The colour
 * test also replaces the process-wide colour cache and has to put it back.
 */
#include "activity/ActivityEntries.h"
#include "activity/AppColorCache.h"
#include "activity/tests/ActivityTestSupport.h"
#include "model/break/Break.h"
#include "model/break/Info.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace lumivex;
using activitytest::local;

namespace {

// The pin comes before now, so the local time is worked out in the pinned zone.
class ActivityEntries : public ::testing::Test {
protected:
    CalendarContext::Pin pin{activitytest::zone};
    Date now = local(2025, 3, 5, 15, 0);
};

TEST_F(ActivityEntries, ReadersTakeDateAndDurationAndIgnoreStoredVersionAndCount) {
    // The version 7 and the count 4 are there to be ignored: both read back as 1 below.
    const QJsonObject object{{"type", "idle"}, {"version", 7}, {"count", 4},
                             {"date", "2025-03-05T08:10:00Z"}, {"duration", 90}};
    const IdleActivity idle = IdleActivity::fromJSON(object, now);
    EXPECT_EQ(idle.dateRange().start, *Date::fromISOString("2025-03-05T08:10:00Z"));
    EXPECT_EQ(idle.dateRange().duration, 90);
    EXPECT_EQ(idle.count(), 1);
    EXPECT_EQ(idle.version(), 1);
    EXPECT_EQ(idle.name(), "Natural breaks");
}

TEST_F(ActivityEntries, DateWithoutZoneIsLocalTimeOfThatVeryDate) {
    // Read in winter, a summer date is still two hours ahead of UTC, not one.
    const struct {
        // Written without a zone, so the offset in force on that date applies: 9:00 is 07:00Z in
        // July but 08:00Z in January, and noon on 30 March, the day of the change, is already
        // 10:00Z.
        const char* text;
        const char* utc;
    } cases[] = {{"2025-07-01T09:00:00", "2025-07-01T07:00:00Z"},
                 {"2025-01-10T09:00:00", "2025-01-10T08:00:00Z"},
                 {"2025-03-30T12:00:00", "2025-03-30T10:00:00Z"}};
    for (const auto& c : cases) {
        const auto entry = AppActivity::fromJSON({{"date", c.text}}, now);
        EXPECT_EQ(entry.dateRange().start, *Date::fromISOString(QString::fromLatin1(c.utc))) << c.text;
    }
    // Null, text that is no date and a number all fall back to the time of reading; the duration,
    // being text, becomes 0.
    for (const QJsonValue& bad : {QJsonValue(), QJsonValue("yesterday"), QJsonValue(12), QJsonValue("")}) {
        const auto entry = AppActivity::fromJSON({{"date", bad}, {"duration", "long"}}, now);
        EXPECT_EQ(entry.dateRange().start, now);
        EXPECT_EQ(entry.dateRange().duration, 0);
    }
}

TEST_F(ActivityEntries, FallbacksOfEachKind) {
    // An unknown kind does not fail the reading; it becomes launch.
    const auto unknownKind = SchedulerActivity::fromJSON({{"kind", "reboot"}}, now);
    EXPECT_EQ(unknownKind.kind(), SchedulerActivityKind::launch);
    EXPECT_EQ(unknownKind.name(), "Started Lumivex");
    EXPECT_EQ(SchedulerActivity::fromJSON({{"kind", "screenOff"}}, now).name(), "Display sleeping");
    // Raw kinds are matched by exact case, so this spelling is unknown as well.
    EXPECT_EQ(SchedulerActivity::fromJSON({{"kind", "ScreenOff"}}, now).kind(), SchedulerActivityKind::launch);

    // A missing filename is made from the name by adding ".app"; a stored one is taken as it is.
    EXPECT_EQ(AppActivity::fromJSON({{"name", "Mail"}}, now).filename(), "Mail.app");
    EXPECT_EQ(AppActivity::fromJSON({{"name", "Mail"}, {"filename", "/usr/bin/mail"}}, now).filename(), "/usr/bin/mail");

    const auto noColor = BreakActivity::fromJSON({{"name", "Micro"}}, now);
    // Without a usable colour the entry is opaque black.
    EXPECT_EQ(noColor.color(), QColor(0, 0, 0, 255));
    EXPECT_EQ(noColor.identifier(), "");
    // Spaces around the value are dropped and alpha is the last pair: 80 in hexadecimal is 128.
    // QColor's own eight-digit form puts alpha first, so its parser cannot simply be used for this
    // text.
    const auto halfAlpha = BreakActivity::fromJSON({{"color", " #ff000080 "}}, now);
    EXPECT_EQ(halfAlpha.color().red(), 255);
    EXPECT_EQ(halfAlpha.color().alpha(), 128);
    EXPECT_EQ(BreakActivity::fromJSON({{"color", "#00ff00"}}, now).color(), QColor(0, 255, 0, 255));
    // Three digits are refused and give black, although QColor itself would accept them.
    EXPECT_EQ(BreakActivity::fromJSON({{"color", "#0f0"}}, now).color(), QColor(0, 0, 0, 255));
}

TEST_F(ActivityEntries, JsonOfEachKind) {
    // The extra 0.7 seconds must vanish: dates are written in whole seconds, cut and not rounded.
    SchedulerActivity quit(SchedulerActivityKind::quit, Date::fromISOString("2025-03-05T08:10:00Z")->addingTimeInterval(0.7));
    // Durations, unlike dates, are rounded to the nearest second: 59.5 is written as 60, and 59.4
    // below as 59.
    quit.setDateRange({quit.dateRange().start, 59.5});
    // The count is not among the keys expected below; it is not stored.
    quit.setCount(3);
    EXPECT_EQ(quit.json(), (QJsonObject{{"type", "scheduler"}, {"version", 1}, {"date", "2025-03-05T08:10:00Z"},
                                        {"duration", 60.0}, {"kind", "quit"}}));

    IdleActivity idle(now);
    idle.setDateRange({now, 59.4});
    EXPECT_EQ(idle.json().value("duration").toDouble(), 59.0);
    // Type, version, date and duration, the keys that the other kinds add to.
    EXPECT_EQ(idle.json().size(), 4);

    const BreakActivity pause("B1", "Normal", QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f), now);
    // Half of 255 is 127.5 and is written as 7f, which is 127, so the fraction is dropped.
    EXPECT_EQ(pause.json().value("color").toString(), "#ff7f00ff");
    EXPECT_EQ(pause.json().size(), 7);
    EXPECT_EQ(AppActivity("Mail", "/usr/bin/mail", now).json().size(), 6);
    // "Others" keeps its type, so it reads back as itself.
    EXPECT_EQ(MinorAppActivity({}, *Date::fromISOString("2025-03-05T08:10:00Z")).json(),
              (QJsonObject{{"type", "minorApp"}, {"version", 1}, {"date", "2025-03-05T08:10:00Z"}, {"duration", 0.0}}));
}

TEST_F(ActivityEntries, BreakEntryCopiesTheBreakAtItsStart) {
    Break breakModel;
    breakModel.info()->setIdentifier("B1");
    breakModel.info()->setName("Normal");
    breakModel.info()->setLabel(ColorComponents(0.0, 1.0, 1.0, 1.0));
    const BreakActivity entry(breakModel, now);
    // Renaming the break after the entry was made must not change the entry, which keeps its own
    // copy of the name.
    breakModel.info()->setName("Renamed");
    EXPECT_EQ(entry.name(), "Normal");
    EXPECT_EQ(entry.identifier(), "B1");
    // The label is given as hue, saturation, brightness and alpha: hue 0 at full strength is pure
    // red.
    EXPECT_EQ(entry.color().rgba(), QColor(255, 0, 0).rgba());
    const BreakActivity readBack = BreakActivity::fromJSON(entry.json(), now);
    EXPECT_EQ(readBack.color().rgba(), entry.color().rgba());
    EXPECT_EQ(readBack.name(), "Normal");
}

TEST_F(ActivityEntries, Tooltips) {
    const Date start = local(2025, 3, 5, 9, 10);
    AppActivity mail("Mail", "mail", start);
    mail.setDateRange({start, 20 * 60});
    EXPECT_EQ(mail.tooltip(), "Mail\n20 minutes\nBetween 9:10 AM and 9:30 AM");
    mail.setCount(3);
    // The 25 seconds over 20 minutes bring in "About", and the end, 9:30:25, is shown as 9:30. The
    // line with the count appears for 3 but not for 1.
    mail.setDateRange({start, 20 * 60 + 25});
    EXPECT_EQ(mail.tooltip(), "Mail\n3 times\nAbout 20 minutes\nBetween 9:10 AM and 9:30 AM");

    AppActivity anonymous("", "x", start);
    anonymous.setDateRange({start, 10});
    // Start and end fall in the same minute, so one time with "Around" replaces the pair.
    EXPECT_EQ(anonymous.tooltip(), "Working\n10 seconds\nAround 9:10 AM");
    EXPECT_EQ(BreakActivity("B", "", QColor(), start).tooltip().section('\n', 0, 0), "Unknown break");
    EXPECT_EQ(BreakActivity("B", "Micro", QColor(), start).tooltip().section('\n', 0, 0), "Micro break");
    EXPECT_EQ(SchedulerActivity(SchedulerActivityKind::sleep, start).tooltip().section('\n', 0, 0), "Mac sleeping");
}

TEST_F(ActivityEntries, OthersGatherApplications) {
    // With nothing gathered the date passed in is used and the count is 0; with applications, as
    // below, the range comes from them.
    const MinorAppActivity none({}, now);
    EXPECT_EQ(none.name(), "Others");
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.dateRange(), (ActivityDateRange{now, 0}));

    const Date start = local(2025, 3, 5, 9, 0);
    std::vector<AppActivity> apps;
    for (const char* name : {"b", "a", "b", ""}) {
        // The size before the push is the index, so the four applications start at 9:00, 9:01,
        // 9:02 and 9:03 and last a minute each, which gives the 240 seconds expected.
        AppActivity app(QString::fromLatin1(name), "f", start.addingTimeInterval(60.0 * apps.size()));
        app.setDateRange({app.dateRange().start, 60});
        apps.push_back(app);
    }
    const MinorAppActivity others(apps, now);
    EXPECT_EQ(others.count(), 4);
    EXPECT_EQ(others.dateRange(), (ActivityDateRange{start, 240}));
    // The repeated b is named once, and the application without a name appears as "Working".
    EXPECT_EQ(others.tooltip().section('\n', 0, 0), "Working, a, b");
    EXPECT_EQ(others.color(), ActivityColors::lightGray());
}

TEST_F(ActivityEntries, ApplicationColourComesFromTheSharedCache) {
    QImage red(4, 4, QImage::Format_RGBA8888);
    red.fill(QColor(200, 0, 0));
    // The loader captures the local image by reference, so this cache must not stay shared after
    // the test ends.
    AppColorCache::setShared(std::make_shared<AppColorCache>([&](const QString& file) {
        return file == "/usr/bin/red" ? red : QImage();
    }));
    EXPECT_NE(AppActivity("Red", "/usr/bin/red", now).color(), ActivityColors::lightGray());
    EXPECT_EQ(AppActivity("None", "/usr/bin/none", now).color(), ActivityColors::lightGray());
    // The shared cache outlives a test; resetting it keeps this loader away from later ones.
    AppColorCache::setShared(nullptr);
}

// This test has no fixture, so it pins the zone itself before making a local time.
TEST(ActivityDateRangeText, DebugDescription) {
    const CalendarContext::Pin pin(activitytest::zone);
    const ActivityDateRange range{local(2025, 3, 5, 9, 10), 1200};
    const QString text = range.debugDescription();
    // Start date, both times and the length in seconds are checked piece by piece, which leaves
    // the exact text between them open.
    EXPECT_TRUE(text.startsWith("3/5/25") && text.contains("9:10") && text.contains(" - 9:30") && text.endsWith(" (1200.0)"))
        << text.toStdString();
}

}  // namespace
