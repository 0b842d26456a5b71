// The settings and break stores on a disk that cannot be written for a while: a store that did
// not change tries no write at all, one that did is logged once until it saves again.
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/Synced.h"
#include "platform/BundleInfo.h"
#include "platform/Log.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>

namespace lumivex {
namespace {

// A file that cannot be opened gives the same empty result as an empty one, so the check after the
// first save catches both.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StoresOnAReadOnlyDisk, AnUnchangedStoreIsNotWrittenAndAFailingOneIsLoggedOnceUntilItSaves) {
    const QString group = QStringLiteral("com.lumivex.read-only-test");
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(group);
    // Removes what an interrupted earlier run may have left, since the first check expects files
    // written by this run.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString settingsFile = folder + "/Library/Settings.lumivexsettings";
    const QString config = folder + "/Items/Micro.lumivexbreak/Config.json";
    const QString state = folder + "/Items/Micro.lumivexbreak/State.json";

    // The body reports through the returned strings rather than gtest assertions; they come back
    // as run.problems and are compared with an empty list at the end.
    const testkit::ChildRun run = testkit::runOnTinyTmpfs(folder, [&] {
        QStringList problems;
        // The identifier is also the name of the folder above, which is how the expected paths and
        // the container of the settings come to match.
        auto settings = std::make_shared<SettingsManager>(BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", group}}));
        settings->load();
        BreakManager breaks(settings->groupContainerURL(), BreakManager::prioritiesOf(settings),
                            std::make_shared<FileMenuHook>());
        auto micro = std::make_shared<Break>();
        micro->info()->setName("Micro");
        breaks.add(micro);
        breaks.save(micro);
        // The later steps compare against bytes already on disk, so all three files must exist
        // before the folder becomes read-only.
        for (const QString& file : {settingsFile, config, state})
            if (read(file).isEmpty()) problems << "not written at first: " + file;

        // Every message of the stores, in order, by kind.
        QStringList seen;
        const int sink = log::addSink([&](log::Channel channel, const QString& text) {
            if (channel == log::Channel::Error) seen << "error " + text;
            if (channel == log::Channel::Dump) seen << "dump " + text;
            if (channel == log::Channel::Line) seen << text;
        });
        const auto saveBoth = [&] {
            settings->save();
            breaks.save(micro);
        };
        if (!testkit::setReadOnly(folder, true)) return QStringList{"cannot make the folder read-only"};

        // Marked as changed, but their bytes are what is on disk.
        settings->settings()->setHaveSeenChanges(true);
        micro->setHaveSeenChanges(true);
        micro->state()->setHaveSeenChanges(true);
        // A write attempt here would fail and leave a message, so an empty list shows that none
        // was reported in any of the three rounds.
        for (int i = 0; i < 3; ++i) saveBoth();
        if (!seen.isEmpty()) problems << "unchanged stores tried to write: " + seen.join(" | ");

        // Really changed: each failing file is told once, however often it is tried.
        settings->settings()->synced()->setBreakPriorities({"B1"});
        micro->info()->setComments("changed");
        // Four rounds over two changed files make eight saves that cannot succeed, yet only four
        // messages may appear: one error and one dump for each file.
        for (int i = 0; i < 4; ++i) saveBoth();
        const auto count = [&](const QString& prefix) {
            // Matches by prefix, so any text after the file path does not matter.
            return std::count_if(seen.begin(), seen.end(), [&](const QString& line) { return line.startsWith(prefix); });
        };
        for (const QString& file : {settingsFile, config}) {
            if (count("error Unable to save " + file) != 1) problems << "failures told of " + file + ": " + seen.join(" | ");
            if (count("dump FileWriteError: " + file) != 1) problems << "dumps of " + file + ": " + seen.join(" | ");
        }
        // With the four expected messages counted above, a total of four leaves no room for
        // others, such as one about State.json, which was not changed.
        if (seen.size() != 4) problems << "other messages: " + seen.join(" | ");

        // Writable again: saved, and said once.
        seen.clear();
        testkit::setReadOnly(folder, false);
        // The first round writes and reports both files, settings first as in saveBoth; the second
        // has nothing left to write and must add no message.
        for (int i = 0; i < 2; ++i) saveBoth();
        if (seen != QStringList({"Saved " + settingsFile + " again", "Saved " + config + " again"}))
            problems << "once writable: " + seen.join(" | ");
        if (!read(config).contains("changed")) problems << "the break's change is not on disk";
        if (!read(settingsFile).contains("B1")) problems << "the settings' change is not on disk";
        // The sink refers to the local list, so it has to go before the list does.
        log::removeSink(sink);
        return problems;
    });
    // Cleans up before the skip and the assertion, as either can leave the test early.
    QDir(folder).removeRecursively();
    if (run.skipped) GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.finished) << run.log.join('\n').toStdString();
    EXPECT_EQ(run.problems, QStringList());
}

}  // namespace
}  // namespace lumivex
