// The machine's time zone changed while the program runs (the zone file re-pointed, replaced or
// rewritten), or between two runs: a break due at minutes past the hour is due at that minute in the
// new zone. Read by the program's own zone reader from a zone file of the test's own.
#include "core/CalendarContext.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/SystemTimeZone.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/Printers.h"
#include "scheduler/testing/SchedulerHarness.h"
#include "scheduler/tests/LaunchesOnDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;

namespace zone_change_test {

// TZ as given for the life of the object (unset for none), then as it was.
class ScopedTZ {
public:
    explicit ScopedTZ(const std::optional<QByteArray>& value)
        : previous_(qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt) {
        set(value);
    }
    ~ScopedTZ() { set(previous_); }

private:
    static void set(const std::optional<QByteArray>& value) {
        if (value) qputenv("TZ", *value);
        else qunsetenv("TZ");
    }
    std::optional<QByteArray> previous_;
};

// A zone folder of real zone files and a zone file beside it, as a machine's.
struct MachineZone {
    QTemporaryDir dir;
    QString zoneinfo = dir.filePath(QStringLiteral("zoneinfo"));
    QString path = dir.filePath(QStringLiteral("localtime"));

    MachineZone() {
        for (const char* name : {"Etc/UTC", "Europe/Berlin", "Asia/Kolkata", "Asia/Kathmandu", "America/St_Johns"}) {
            const QString target = file(name);
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(name), target);
        }
    }
    QString file(const QByteArray& zone) const { return zoneinfo + QLatin1Char('/') + QString::fromUtf8(zone); }
    static QByteArray bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool linkTo(const QByteArray& zone) const {
        QFile::remove(path + ".new");
        return QFile::link(file(zone), path + ".new") && renameOver();
    }
    bool copyOf(const QByteArray& zone) const {
        QFile::remove(path + ".new");
        return QFile::copy(file(zone), path + ".new") && renameOver();
    }
    bool rewriteWith(const QByteArray& zone) const {
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes(file(zone))) > 0;
    }
    bool renameOver() const { return std::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)) == 0; }
};

// The ways a machine's zone changes while the program runs: how the file is first, how it changes.
struct Way {
    const char* name;
    std::function<bool(const MachineZone&, const QByteArray&)> first;
    std::function<bool(const MachineZone&, const QByteArray&)> change;
};
const Way runningWays[] = {
    {"link re-pointed", &MachineZone::linkTo, &MachineZone::linkTo},
    {"file replaced", &MachineZone::copyOf, &MachineZone::copyOf},
    {"file rewritten in place", &MachineZone::copyOf, &MachineZone::rewriteWith},
};

// A break at 50 past, hourly unless said. Times are minutes after 9:00 UTC, the harness's start.
struct Row {
    const char* offset;
    QByteArray from;
    QByteArray to;
    int now;
    int due;
    int expected;
    int every = 60;  // minutes
};
const Row rows[] = {
    {"whole hours", "Etc/UTC", "Europe/Berlin", 0, 50, 50},
    {"whole hours", "Europe/Berlin", "Etc/UTC", 55, 110, 110},
    // 14:30 in India: 14:50 there, earlier than 9:50 UTC; at 14:55 it is 15:50 there, later.
    {"half hours", "Etc/UTC", "Asia/Kolkata", 0, 50, 20},
    {"half hours", "Etc/UTC", "Asia/Kolkata", 25, 50, 80},
    {"half hours", "Asia/Kolkata", "Etc/UTC", 0, 20, 50},
    {"half hours", "Asia/Kolkata", "Etc/UTC", 25, 80, 50},
    // Two slots ahead stays two slots ahead.
    {"half hours", "Etc/UTC", "Asia/Kolkata", 0, 110, 80},
    {"quarter hours", "Etc/UTC", "Asia/Kathmandu", 0, 50, 5},
    {"quarter hours", "Etc/UTC", "Asia/Kathmandu", 10, 50, 65},
    {"quarter hours", "Asia/Kathmandu", "Etc/UTC", 0, 5, 50},
    {"quarter hours", "Asia/Kathmandu", "Etc/UTC", 10, 65, 50},
    // Every two hours, its slots at odd or even hours of the zone's clock: only the zones, not the
    // minute past the hour, say how far a slot moves.
    {"whole hours, every two hours", "Etc/UTC", "Europe/Berlin", 0, 50, 110, 120},
    {"whole hours, every two hours", "Europe/Berlin", "Etc/UTC", 55, 110, 170, 120},
    {"half hours, every two hours", "Etc/UTC", "Asia/Kolkata", 0, 50, 80, 120},
};

Date nineUTC() { return Date::fromQDateTime(QDateTime(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc())); }
Date at(int minutes) { return nineUTC().addingTimeInterval(60.0 * minutes); }

// The program reading the machine's zone from `machine`, with the row's break at 50 past saved in
// its folder, due at the row's `due`, and the clock at the row's `now`.
struct Program {
    explicit Program(const MachineZone& machine, const Row& row)
        : zone(machine.path, SystemTimeZone::fileReader(machine.path, machine.zoneinfo)), use(zone) {
        // The zone is the machine's here, not the harness's.
        CalendarContext::resetCurrent();
        auto b = std::make_shared<Break>();
        b->info()->setName(QStringLiteral("Hourly"));
        b->info()->setIdentifier(QStringLiteral("HOURLY-ID"));
        b->schedule()->setFrequencyInterval(std::make_shared<Interval>(row.every, Interval::Units::minute));
        b->schedule()->setDurationInterval(std::make_shared<Interval>(5, Interval::Units::minute));
        b->schedule()->setSkipForHigherPriority(false);
        b->schedule()->setAdjustment(Break::Schedule::Adjustment::fixedTime);
        b->schedule()->setAdjustmentMinutes(50);
        b->state()->dates()->nextDue = at(row.due);
        b->state()->dates()->timeZone = row.from;
        h.storeBreak(b);
        h.clock->advance(at(row.now).timeIntervalSince(h.now()));
    }
    bool prepare() {
        if (h.prepare() != Scheduler::PrepareResult::prepared) return false;
        h.setLogging(true);
        h.idle->input();
        return h.breakNamed("Hourly") != nullptr;
    }
    Date due() const { return h.breakNamed("Hourly")->state()->dates()->nextDue; }
    // Until the program's zone is `id`, then a pass.
    bool follow(const QByteArray& id) {
        const bool seen = testkit::runEventLoopUntil([&] { return SystemTimeZone::current().id() == id; }, 20000);
        h.advance(1);
        h.settle();
        return seen;
    }
    // The run state as a build that stored neither the zone nor what the due date is wrote it.
    void storedAsAnOlderBuildWroteIt() const {
        QJsonObject state = QJsonDocument::fromJson(h.storedState("Hourly")).object();
        QJsonObject dates = state.value("dates").toObject();
        dates.remove("timeZone");
        dates.remove("nextDueKind");
        state.insert("dates", dates);
        QFile file(h.statePath("Hourly"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(state).toJson());
    }
    QString storedDue() const {
        return QJsonDocument::fromJson(h.storedState("Hourly")).object().value("dates").toObject().value("nextDue").toString();
    }
    // The zone its dates are stored under, which the next launch moves them from.
    QByteArray storedZone() const {
        return QJsonDocument::fromJson(h.storedState("Hourly")).object().value("dates").toObject().value("timeZone").toString().toUtf8();
    }

    SystemTimeZone zone;
    SystemTimeZone::Use use;
    SchedulerHarness h;
};

std::string trace(const Row& row, const char* way) {
    return QStringLiteral("%1, %2 to %3, %4, at +%5 min, due +%6 min, every %7 min")
        .arg(row.offset, row.from, row.to, way)
        .arg(row.now)
        .arg(row.due)
        .arg(row.every)
        .toStdString();
}

// The zone changes while the program runs, each way the file changes: the break is due at its slot
// in the new zone, as many slots ahead as before, on disk too; the change starts no break; and the
// zone changed back puts it back at its old slot.
TEST(ZoneChange, ABreakAtMinutesPastTheHourFollowsAZoneChangeOfAnyOffset) {
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Kathmandu"))) GTEST_SKIP() << "no zone files (tzdata)";
    const ScopedTZ noTZ(std::nullopt);
    for (const Way& way : runningWays)
        for (const Row& row : rows) {
            SCOPED_TRACE(trace(row, way.name));
            MachineZone machine;
            ASSERT_TRUE(way.first(machine, row.from));
            Program p(machine, row);
            ASSERT_EQ(SystemTimeZone::current().id(), row.from);
            ASSERT_TRUE(p.prepare());
            ASSERT_EQ(p.due(), at(row.due)) << "kept at launch in its own zone";

            ASSERT_TRUE(way.change(machine, row.to));
            ASSERT_TRUE(p.follow(row.to));
            EXPECT_EQ(p.due(), at(row.expected));
            EXPECT_EQ(p.storedDue(), at(row.expected).toISOString());
            EXPECT_EQ(p.storedZone(), row.to);

            ASSERT_TRUE(way.change(machine, row.from));
            ASSERT_TRUE(p.follow(row.from));
            EXPECT_EQ(p.due(), at(row.due)) << "back at its slot";
            EXPECT_TRUE(p.h.starter->requests.isEmpty());
            EXPECT_FALSE(p.h.logs.contains("Hourly break is due")) << p.h.logs.lines().join('\n').toStdString();
        }
}

// Started in another zone than the one its breaks were saved under (TZ set, or the zone file
// changed while it was not running): the break is due at its slot in the zone it starts in, from
// the zone stored with it, and from what the due date reads like in a file an older build wrote.
// That reading tells the minute past the hour only: a break every two hours needs the stored zone.
TEST(ZoneChange, AtLaunchABreakSavedUnderAnotherZoneIsDueAtItsSlotInThisOne) {
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Kathmandu"))) GTEST_SKIP() << "no zone files (tzdata)";
    for (const bool older : {false, true})
    for (const bool byTZ : {true, false})
        for (const Row& row : rows) {
            SCOPED_TRACE(trace(row, byTZ ? "TZ at launch" : "zone file changed before launch"));
            SCOPED_TRACE(older ? "older file" : "zone stored");
            if (older && row.every != 60) continue;
            MachineZone machine;
            ASSERT_TRUE(machine.linkTo(row.to));
            const ScopedTZ tz(byTZ ? std::optional(row.to) : std::nullopt);
            Program p(machine, row);
            if (older) p.storedAsAnOlderBuildWroteIt();
            ASSERT_EQ(SystemTimeZone::current().id(), row.to);
            ASSERT_TRUE(p.prepare());
            EXPECT_EQ(p.due(), at(row.expected));
            EXPECT_EQ(p.storedDue(), at(row.expected).toISOString());
            EXPECT_EQ(p.storedZone(), row.to);
            p.h.advance(1);
            EXPECT_EQ(p.due(), at(row.expected));
            EXPECT_TRUE(p.h.starter->requests.isEmpty());
        }
}

// A calendar break whose event is at a time of the zone's clock (an event without a zone of its own):
// its next event is looked for again in the new zone.
TEST(ZoneChange, ACalendarBreakLooksForItsEventAgain) {
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/America/St_Johns"))) GTEST_SKIP() << "no zone files (tzdata)";
    const ScopedTZ noTZ(std::nullopt);
    MachineZone machine;
    ASSERT_TRUE(machine.linkTo("Etc/UTC"));
    Program p(machine, rows[0]);
    ASSERT_TRUE(p.prepare());
    // A meeting at 11:30 every day, on whichever zone's clock is the machine's when it is looked for.
    auto& calendar = *p.h.calendar;
    calendar.duringSearch = [&] {
        calendar.events.clear();
        for (int day = 6; day < 9; ++day) {
            const auto start = CalendarContext::current().date(QDate(2025, 1, day), QTime(11, 30));
            calendar.events.emplace_back(*start, start->addingTimeInterval(1800));
        }
    };
    auto meeting = p.h.addBreak("Meeting", [](Break& b) { b.schedule()->setAdjustment(Break::Schedule::Adjustment::calendar); });
    p.h.scheduler->resetBreak(p.h.scheduler->bridgeBreakForBreak(meeting), std::nullopt);
    p.h.advance(1);
    ASSERT_EQ(meeting->state()->dates()->nextDue, at(150));

    ASSERT_TRUE(machine.linkTo("America/St_Johns"));
    ASSERT_TRUE(p.follow("America/St_Johns"));
    // 11:30 in Newfoundland is 15:00 UTC.
    EXPECT_EQ(meeting->state()->dates()->nextDue, at(360));
    EXPECT_TRUE(p.h.starter->requests.isEmpty());
}

// A break at its minute past the hour postponed by whole quarter hours (off its minute by what a
// change of zone makes), then lumivex quit and started again, in the same zone or in another: the
// postpone holds, as what the due date is and the zone it was read in are stored with it.
TEST(ZoneChange, APostponedSlotKeepsItsPostponeAcrossARestart) {
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Kolkata"))) GTEST_SKIP() << "no zone files (tzdata)";
    const Date slot = SchedulerHarness::local(2025, 1, 6, 11, 50);
    for (const qint64 minutes : {15, 30, 45})
        for (const char* zone : {static_cast<const char*>(nullptr), "Asia/Kolkata"}) {
            SCOPED_TRACE(QStringLiteral("postponed %1 minutes, started again in %2")
                             .arg(minutes)
                             .arg(zone ? zone : "the same zone")
                             .toStdString());
            QTemporaryDir disk;
            ASSERT_TRUE(disk.isValid());
            Date postponed;
            {
                testkit::Launch first(QString(), SchedulerHarness::local(2025, 1, 6, 11, 20));
                auto b = first.h.addBreak("Hourly", [&](Break& b) {
                    b.schedule()->setAdjustment(Break::Schedule::Adjustment::fixedTime);
                    b.schedule()->setAdjustmentMinutes(50);
                    b.state()->dates()->setNextDueToClock(slot);
                });
                first.advance(1);
                ASSERT_EQ(b->state()->dates()->nextDue, slot);
                first.h.scheduler->postponeBreakForMinutes(b, minutes);
                first.advance(1);
                postponed = b->state()->dates()->nextDue;
                ASSERT_EQ(postponed, slot.addingTimeInterval(60.0 * double(minutes)));
                first.killInto(disk.path() + "/1");
            }
            testkit::Launch second(disk.path() + "/1", SchedulerHarness::local(2025, 1, 6, 11, 25), zone);
            second.h.setLogging(true);
            second.advance(1);
            EXPECT_EQ(second.h.breakNamed("Hourly")->state()->dates()->nextDue, postponed);
            EXPECT_FALSE(second.h.logs.contains("for the time zone")) << second.h.logs.lines().join('\n').toStdString();
        }
}

}  // namespace zone_change_test
