#include "platform/SystemTimeZone.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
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
