#include "platform/SystemTimeZone.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>

using lumivex::SystemTimeZone;
using lumivex::testkit::runEventLoopUntil;

namespace {

// A zone file of our own: it holds a zone's name, and the reader counts how often it is read.
struct ZoneFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("localtime"));
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

    ZoneFile() { write(path, "Asia/Tokyo"); }

    static void write(const QString& path, const QByteArray& zone) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(zone);
    }

    SystemTimeZone::Reader reader() const {
        return [path = path, reads = reads] {
            ++*reads;
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QTimeZone(file.readAll().trimmed()) : QTimeZone();
        };
    }
};

// Sets TZ for the life of the object, then puts the old value back.
class ScopedTZ {
public:
    explicit ScopedTZ(const QByteArray& value) : previous_(qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt) {
        qputenv("TZ", value);
    }
    ~ScopedTZ() {
        if (previous_) qputenv("TZ", *previous_);
        else qunsetenv("TZ");
    }

private:
    std::optional<QByteArray> previous_;
};

}  // namespace

TEST(SystemTimeZone, ReadOnceThenAgainOnlyWhenTheWatchedFileChanges) {
    ZoneFile f;
    SystemTimeZone cache(f.path, f.reader());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cache.zone().id(), "Asia/Tokyo");
    EXPECT_EQ(*f.reads, 1);

    const struct {
        const char* how;
        QByteArray zone;
        std::function<void(const QString& path, const QByteArray& zone)> change;
    } changes[] = {
        {"written in place", "Europe/Berlin", [](const QString& path, const QByteArray& zone) { ZoneFile::write(path, zone); }},
        {"replaced by a rename", "America/New_York",
         [](const QString& path, const QByteArray& zone) {
             ZoneFile::write(path + ".new", zone);
             ASSERT_EQ(std::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)), 0);
         }},
        {"replaced by a link to another file", "Australia/Sydney",
         [](const QString& path, const QByteArray& zone) {
             const QString target = path + ".target";
             ZoneFile::write(target, zone);
             ASSERT_TRUE(QFile::link(target, path + ".link"));
             ASSERT_EQ(std::rename(QFile::encodeName(path + ".link"), QFile::encodeName(path)), 0);
         }},
        {"the linked file written again", "Europe/Lisbon",
         [](const QString& path, const QByteArray& zone) { ZoneFile::write(path + ".target", zone); }},
        {"removed, then made again", "Asia/Kolkata",
         [](const QString& path, const QByteArray& zone) {
             ASSERT_TRUE(QFile::remove(path));
             ZoneFile::write(path, zone);
         }},
    };
    for (const auto& c : changes) {
        c.change(f.path, c.zone);
        EXPECT_TRUE(runEventLoopUntil([&] { return cache.zone().id() == c.zone; })) << c.how;
        // Settled: the cache holds the new zone, and asking reads nothing.
        runEventLoopUntil([] { return false; }, 50);
        const int reads = *f.reads;
        EXPECT_EQ(cache.zone().id(), c.zone) << c.how;
        EXPECT_EQ(*f.reads, reads) << c.how;
    }
}

TEST(SystemTimeZone, AChangedTZIsReadAtOnce) {
    ZoneFile f;
    SystemTimeZone cache(f.path, f.reader());
    const ScopedTZ outer("UTC");
    cache.zone();
    EXPECT_EQ(*f.reads, 1);
    {
        const ScopedTZ tz("Asia/Tokyo");
        cache.zone();
        cache.zone();
        EXPECT_EQ(*f.reads, 2);
    }
    cache.zone();
    EXPECT_EQ(*f.reads, 3);
    // The program's own zone follows TZ the same way.
    const ScopedTZ tz("America/New_York");
    EXPECT_EQ(SystemTimeZone::current().id(), "America/New_York");
}

TEST(SystemTimeZone, NothingIsKeptBeforeTheWatchIsInPlace) {
    ZoneFile f;
    SystemTimeZone cache(f.path, f.reader());
    // Asked first from another thread: the watch can only be made on the application's thread, and
    // until it is, a kept zone could go stale unseen.
    std::thread([&] {
        EXPECT_EQ(cache.zone().id(), "Asia/Tokyo");
        EXPECT_EQ(cache.zone().id(), "Asia/Tokyo");
    }).join();
    EXPECT_EQ(*f.reads, 2);
    runEventLoopUntil([] { return false; }, 20);
    cache.zone();
    cache.zone();
    EXPECT_EQ(*f.reads, 3);
    ZoneFile::write(f.path, "Europe/Berlin");
    EXPECT_TRUE(runEventLoopUntil([&] { return cache.zone().id() == "Europe/Berlin"; }));
}

namespace {

// A zone folder of real zone files and a zone file beside it, changed the ways a machine's is.
struct MachineZone {
    QTemporaryDir dir;
    QString zoneinfo = dir.filePath(QStringLiteral("zoneinfo"));
    QString path = dir.filePath(QStringLiteral("localtime"));

    MachineZone() {
        for (const char* name : {"Asia/Tokyo", "Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
            const QString target = zoneinfo + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(name), target);
        }
    }
    QString zoneFile(const QByteArray& zone) const { return zoneinfo + QLatin1Char('/') + QString::fromUtf8(zone); }
    static void replaceBy(const QString& made, const QString& path) {
        ASSERT_EQ(std::rename(QFile::encodeName(made), QFile::encodeName(path)), 0);
    }
};

}  // namespace

// Every way the machine's zone file changes is followed, in any order: a link made anew (as
// timedatectl does, renamed over the file), a regular file copied in its place, that file rewritten
// in place or replaced again, a link again, a link removed and made again (ln -sf).
TEST(SystemTimeZone, TheZoneFileIsFollowedThroughEveryWayItChanges) {
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"))) GTEST_SKIP() << "no zone files (tzdata)";
    // The tests' TZ (UTC) would name the zone outright.
    const ScopedTZ restored("");
    qunsetenv("TZ");
    MachineZone m;
    ASSERT_TRUE(QFile::link(m.zoneFile("Europe/Berlin"), m.path));
    SystemTimeZone cache(m.path, SystemTimeZone::fileReader(m.path, m.zoneinfo));
    EXPECT_EQ(cache.zone().id(), "Europe/Berlin");

    const struct {
        const char* how;
        QByteArray zone;
        std::function<void(const MachineZone& m, const QByteArray& zone)> change;
    } changes[] = {
        {"a regular file copied in place of the link", "Asia/Tokyo",
         [](const MachineZone& m, const QByteArray& zone) {
             ASSERT_TRUE(QFile::copy(m.zoneFile(zone), m.path + ".new"));
             MachineZone::replaceBy(m.path + ".new", m.path);
         }},
        {"the regular file rewritten in place", "America/New_York",
         [](const MachineZone& m, const QByteArray& zone) {
             QFile source(m.zoneFile(zone));
             ASSERT_TRUE(source.open(QIODevice::ReadOnly));
             ZoneFile::write(m.path, source.readAll());
         }},
        {"the regular file replaced by another", "Australia/Sydney",
         [](const MachineZone& m, const QByteArray& zone) {
             ASSERT_TRUE(QFile::copy(m.zoneFile(zone), m.path + ".new"));
             MachineZone::replaceBy(m.path + ".new", m.path);
         }},
        {"a link renamed over the regular file (timedatectl)", "Europe/Berlin",
         [](const MachineZone& m, const QByteArray& zone) {
             ASSERT_TRUE(QFile::link(m.zoneFile(zone), m.path + ".link"));
             MachineZone::replaceBy(m.path + ".link", m.path);
         }},
        {"the link removed and made again (ln -sf)", "Asia/Tokyo",
         [](const MachineZone& m, const QByteArray& zone) {
             ASSERT_TRUE(QFile::remove(m.path));
             ASSERT_TRUE(QFile::link(m.zoneFile(zone), m.path));
         }},
        {"a regular file once more", "America/New_York",
         [](const MachineZone& m, const QByteArray& zone) {
             ASSERT_TRUE(QFile::copy(m.zoneFile(zone), m.path + ".new"));
             MachineZone::replaceBy(m.path + ".new", m.path);
         }},
    };
    for (const auto& c : changes) {
        c.change(m, c.zone);
        EXPECT_TRUE(runEventLoopUntil([&] { return cache.zone().id() == c.zone; })) << c.how << ": " << cache.zone().id().toStdString();
    }
}

// The program's own reader on the machine's /etc/localtime, changed as above. It changes the file,
// so it runs only where /etc is the test's own (platform/tests/private-etc.sh).
TEST(SystemTimeZone, TheMachinesZoneIsFollowedThroughEveryWayItChanges) {
    if (qEnvironmentVariable("LUMIVEX_TEST_PRIVATE_ETC") != QLatin1String("1"))
        GTEST_SKIP() << "changes /etc/localtime: run by private-etc.sh in a mount namespace of its own";
    const ScopedTZ restored("");
    qunsetenv("TZ");
    const QString path = QStringLiteral("/etc/localtime");
    const auto zoneFile = [](const QByteArray& zone) { return QStringLiteral("/usr/share/zoneinfo/") + QString::fromUtf8(zone); };
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(zoneFile("Europe/Berlin"), path));
    SystemTimeZone cache;
    EXPECT_EQ(cache.zone().id(), "Europe/Berlin");
    const struct {
        const char* how;
        QByteArray zone;
        bool link;
    } changes[] = {
        {"a regular file copied in place of the link", "Asia/Tokyo", false},
        {"the regular file replaced by another", "Australia/Sydney", false},
        {"a link renamed over the regular file (timedatectl)", "Europe/Berlin", true},
        {"a regular file once more", "America/New_York", false},
    };
    for (const auto& c : changes) {
        const QString made = path + ".new";
        QFile::remove(made);
        ASSERT_TRUE(c.link ? QFile::link(zoneFile(c.zone), made) : QFile::copy(zoneFile(c.zone), made));
        ASSERT_EQ(std::rename(QFile::encodeName(made), QFile::encodeName(path)), 0);
        EXPECT_TRUE(runEventLoopUntil([&] { return cache.zone().id() == c.zone; })) << c.how << ": " << cache.zone().id().toStdString();
    }
}
