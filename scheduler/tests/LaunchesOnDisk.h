// One run of lumivex after another on the same files: each launch is a scheduler of its own on a
// copy of the files the previous one left (a kill writes nothing more), with the real statistics
// store, a fake break window and virtual time.
#pragma once

#include "activity/StatisticsManager.h"
#include "core/CalendarContext.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/FakeHelper.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace lumivex::testkit {

class StoreRecorder final : public StatisticsRecorder {
public:
    void prepare(const QUrl& folder) override { store->prepareWithFolderURL(folder); }
    void recordBreakStatistics(const Break& breakModel) override { store->recordBreakStatistics(breakModel); }
    std::optional<DayCounts> countsOfDay(const QString& identifier, QDate day) const override {
        const auto counts = store->countsOfDay(identifier, day);
        if (!counts) return std::nullopt;
        return DayCounts{counts->started, counts->postponed, counts->skipped, counts->done, counts->duration};
    }
    std::shared_ptr<StatisticsManager> store;
};

inline void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    }
}

// One run of lumivex: from the files `from` holds (none for the first), at `at` on the wall clock,
// in the time zone `zone` (the harness's, Berlin, when none).
struct Launch {
    Launch(const QString& from, std::optional<Date> at, const char* zone = nullptr) {
        if (zone) zonePin.emplace(QByteArray(zone));
        recorder->store = std::make_shared<StatisticsManager>(h.clock, h.queue);
        sessions->attach(*h.scheduler);
        if (at) h.setNow(*at);
        if (!from.isEmpty()) copyTree(from, h.groupPath());
        EXPECT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        h.settle();
    }
    void advance(double seconds) {
        h.advance(seconds);
        h.settle();
    }
    // What is on disk now, as a kill leaves it.
    void killInto(const QString& folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        copyTree(h.groupPath(), folder);
    }
    QJsonObject state(const QString& name) const { return QJsonDocument::fromJson(h.storedState(name)).object(); }
    QJsonObject counts(const QString& name) const { return state(name).value("counts").toObject(); }
    // The day's record of the break in the statistics file, read anew; zeros when there is none.
    StatsBreak statistics(const QString& identifier, Date noon) {
        auto store = std::make_shared<StatisticsManager>(h.clock, h.queue);
        store->prepareWithFolderURL(QUrl::fromLocalFile(h.groupPath() + "/Library"));
        for (const auto& day : store->days())
            if (day->date() == noon) return day->breaks().value(identifier);
        return {};
    }
    int launchCounts() const { return h.logs.lines().filter(QStringLiteral("counted done at launch")).size(); }

    std::shared_ptr<FakeHelperConnector> connector = std::make_shared<FakeHelperConnector>();
    std::shared_ptr<SchedulerSessions> sessions = std::make_shared<SchedulerSessions>(connector);
    std::shared_ptr<StoreRecorder> recorder = std::make_shared<StoreRecorder>();
    SchedulerHarness h{sessions, nullptr, {}, recorder};
    // After the harness's, so that it is given up first.
    std::optional<CalendarContext::Pin> zonePin;
};

}  // namespace lumivex::testkit
