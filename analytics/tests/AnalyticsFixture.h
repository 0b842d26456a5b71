/*
 * Gives analytics tests a WeeklyReportBuilder whose inputs live in a temporary folder and in plain
 * members. A test adds breaks, days and themes through the helpers, and the builder gets at them
 * through callbacks and folder paths. The callbacks hold the fixture's address, so a fixture must
 * stay in place and outlive any use of the builders it made.
 */
#pragma once

#include "analytics/WeeklyReportBuilder.h"
#include "core/CalendarContext.h"
#include "core/Interval.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/UserDefaults.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"
#include "platform/testing/SequentialUuidSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace lumivex::testkit {

// A temporary group folder and bundle, defaults, a virtual clock pinned to UTC, and the inputs of the
// weekly report that a test fills in.
struct AnalyticsFixture {
    // Declared first because defaults takes its path from here; members are destroyed in reverse,
    // so the folder goes last. The queue likewise precedes defaults, which needs its clock.
    QTemporaryDir root;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(root.path() + QStringLiteral("/defaults.json"), queue->clock());
    std::shared_ptr<SequentialUuidSource> uuids = std::make_shared<SequentialUuidSource>();
    std::vector<std::shared_ptr<Break>> breaks;
    StatsDayList days;
    CalendarContext::Pin pin{QTimeZone::utc()};

    std::shared_ptr<VirtualClock> clock() const { return queue->clock(); }
    QString libraryThemes() const { return root.path() + QStringLiteral("/group/Themes"); }
    QString bundledThemes() const { return root.path() + QStringLiteral("/bundle/Themes"); }

    WeeklyReportBuilder::Sources sources() {
        WeeklyReportBuilder::Sources s;
        s.clock = clock();
        s.defaults = defaults;
        s.uuids = uuids;
        // Read through the fixture at each call, so a break added after the builder was made is
        // still handed over the next time.
        s.breaks = [this] { return breaks; };
        s.statisticsDays = [this] { return days; };
        s.libraryThemesFolder = libraryThemes();
        s.bundledThemesFolder = bundledThemes();
        s.edition = QStringLiteral("direct");
        s.appVersion = QStringLiteral("1.0");
        s.appBuild = QStringLiteral("100");
        s.screenCount = [] { return 2; };
        s.system = SystemIdentity::fromUname(QStringLiteral("6.1.0-18-amd64"), QStringLiteral("x86_64"));
        return s;
    }
    std::shared_ptr<WeeklyReportBuilder> builder() { return std::make_shared<WeeklyReportBuilder>(sources()); }

    std::shared_ptr<Break> addBreak(const QString& identifier, double durationSeconds = 20, double frequencySeconds = 1200) {
        auto breakModel = std::make_shared<Break>();
        breakModel->info()->setIdentifier(identifier);
        // The cast drops fractions: 0.5 seconds would become 0. The default arguments give a
        // 20-second break every 20 minutes.
        breakModel->schedule()->setDurationInterval(std::make_shared<Interval>(qint64(durationSeconds), Interval::Units::second));
        breakModel->schedule()->setFrequencyInterval(std::make_shared<Interval>(qint64(frequencySeconds), Interval::Units::second));
        breaks.push_back(breakModel);
        return breakModel;
    }
    // A day of statistics at noon of the given day, with one record per break.
    void addDay(Date noon, const QMap<QString, StatsBreak>& records) {
        auto day = std::make_shared<StatsDay>(noon);
        for (auto it = records.begin(); it != records.end(); ++it) day->setBreak(it.key(), it.value());
        days.push_back(day);
    }
    // A library theme package with its Info.json (raw text, so a test can damage it).
    void addLibraryTheme(const QString& name, const QByteArray& infoJson) {
        // A theme named "Sea" lands in group/Themes/Sea.lvtheme under the root. mkpath makes the
        // missing parents too, and opening for writing replaces an earlier Info.json of the same
        // theme.
        const QString folder = libraryThemes() + QLatin1Char('/') + name + QStringLiteral(".lvtheme");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Info.json"));
        file.open(QIODevice::WriteOnly);
        file.write(infoJson);
    }
    // Makes just an empty folder and uses the name as given, so a test must include any extension
    // itself.
    void addBundledTheme(const QString& folderName) { QDir().mkpath(bundledThemes() + QLatin1Char('/') + folderName); }
};

}  // namespace lumivex::testkit
