#include "model/break/Action.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakManager.h"
#include "model/break/BreakManagerBridge.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/Synced.h"
#include "model/tests/ActionTestValues.h"
#include "platform/AtomicFile.h"
#include "platform/testing/FirstOverwriteBackup.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <limits>

#include <unistd.h>

using lumivex::AbstractJSON;
using lumivex::AtomicFile;
using lumivex::Break;
using lumivex::BreakBridge;
using lumivex::BreakManager;
using lumivex::BreakManagerBridge;
using lumivex::Date;
using lumivex::FileMenuHook;
using lumivex::Interval;
using lumivex::testkit::ChildRun;
using lumivex::testkit::expectBackupBeforeFirstOverwrite;
using lumivex::testkit::LogCapture;

namespace {

using Stage = Break::Action::Stage;

using lumivex::testkit::parsed;
using lumivex::testkit::action;

using lumivex::testkit::identifiers;

// A group folder of its own, a store over it, and the File menu rebuilds counted.
class BreakStore : public ::testing::Test {
protected:
    BreakStore() {
        fileMenu->setRebuildFileMenu([this] { ++menuRebuilds; });
        manager = makeManager();
    }

    std::shared_ptr<BreakManager> makeManager() {
        return std::make_shared<BreakManager>(QUrl::fromLocalFile(group.path()), [this] { return priorities; },
                                              fileMenu);
    }

    QString items() const { return group.filePath("Items"); }
    QString package(const QString& name) const { return items() + "/" + name + ".lumivexbreak"; }
    QString config(const QString& name) const { return package(name) + "/Config.json"; }
    QString state(const QString& name) const { return package(name) + "/State.json"; }

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A package as a previous run of the program wrote it.
    std::shared_ptr<Break> writePackage(const QString& folderName, const QString& infoName = QString()) {
        auto breakModel = std::make_shared<Break>();
        breakModel->info()->setName(infoName.isNull() ? folderName : infoName);
        write(config(folderName), *breakModel->json());
        write(state(folderName), *breakModel->state()->json());
        return breakModel;
    }

    QStringList packages() const {
        QStringList names = QDir(items()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    }

    QStringList names() const {
        QStringList result;
        for (const auto& b : manager->breaks()) result.append(b->info()->name());
        return result;
    }

    std::shared_ptr<Break> newBreak(const QString& name) {
        auto breakModel = std::make_shared<Break>();
        breakModel->info()->setName(name);
        manager->add(breakModel);
        manager->save(breakModel);
        return breakModel;
    }

    QTemporaryDir group;
    QStringList priorities;
    std::shared_ptr<FileMenuHook> fileMenu = std::make_shared<FileMenuHook>();
    int menuRebuilds = 0;
    std::shared_ptr<BreakManager> manager;
};

}  // namespace

TEST_F(BreakStore, FirstLaunchWithNeitherFolderLeavesNothingBehind) {
    LogCapture logs;
    manager->load();
    const QStringList lines = logs.lines();
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].contains("No Items folder yet; trying version 2 breaks"));
    EXPECT_TRUE(lines[1].contains("Error reading breaks folder: "));
    EXPECT_TRUE(lines[1].contains("No such file or directory"));
    // A missing old folder is routine: said at debug priority, out of the terminal.
    EXPECT_EQ(logs.debugs(), QStringList{lines[1]});
    EXPECT_TRUE(manager->breaks().empty());
    EXPECT_FALSE(QFileInfo::exists(items()));

    // The first save creates the items folder.
    newBreak("Micro");
    EXPECT_EQ(packages(), QStringList{"Micro.lumivexbreak"});
    EXPECT_EQ(parsed(read(config("Micro"))).value("info").toObject().value("name"), QJsonValue("Micro"));
    EXPECT_TRUE(QFileInfo::exists(state("Micro")));
}

TEST_F(BreakStore, AnOldBreaksFolderThatCannotBeReadIsSaidInTheTerminal) {
    // "Breaks" is there but is no folder: unlike a missing one, that is worth a plain line.
    write(group.filePath("Breaks"), "not a folder");
    LogCapture logs;
    manager->load();
    EXPECT_TRUE(logs.contains("Error reading breaks folder: "));
    EXPECT_TRUE(logs.debugs().isEmpty()) << logs.debugs().join("\n").toStdString();
    EXPECT_TRUE(manager->breaks().empty());
}

TEST_F(BreakStore, LoadingAdoptsEachPackageUnderItsFolderNameInPriorityOrder) {
    const auto a = writePackage("A");
    const auto b = writePackage("B");
    const auto c = writePackage("C");
    const auto walk = writePackage("Micro", "Walk");
    const QByteArray untouched = read(config("A"));
    // Entries that are no packages of ours.
    write(items() + "/.Hidden.lumivexbreak/Config.json", *Break().json());
    write(items() + "/X.LumivexBreak/Config.json", *Break().json());
    write(items() + "/notes.txt", "x");
    priorities = {b->info()->identifier(), "X", a->info()->identifier(), b->info()->identifier()};

    manager->load();
    EXPECT_EQ(names(), (QStringList{"B", "A", "C", "Micro"}));
    for (const auto& breakModel : manager->breaks()) {
        EXPECT_EQ(breakModel->lastSavedName(), breakModel->info()->name());
        EXPECT_FALSE(breakModel->hasChanges());
    }
    // The folder name wins over the name inside, and the break is written back at once.
    EXPECT_EQ(parsed(read(config("Micro"))).value("info").toObject().value("name"), QJsonValue("Micro"));
    EXPECT_EQ(read(config("A")), untouched);
    EXPECT_GT(menuRebuilds, 0);
}

TEST_F(BreakStore, ARunStateThatCannotBeUsedIsReplacedAndWrittenButTheBreakStays) {
    struct Case {
        const char* label;
        std::optional<QByteArray> stateBytes;  // nullopt: no State.json at all
    };
    const Case cases[] = {{"not a run state", QByteArray(R"({"lastPhase":"paused"})")},
                          {"not JSON", QByteArray("{{")},
                          {"missing", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        auto store = std::make_shared<BreakManager>(QUrl::fromLocalFile(folder.path()), [] { return QStringList(); });
        Break saved;
        saved.info()->setName("Walk");
        saved.info()->setComments("keep me");
        write(folder.filePath("Items/Walk.lumivexbreak/Config.json"), *saved.json());
        if (c.stateBytes) write(folder.filePath("Items/Walk.lumivexbreak/State.json"), *c.stateBytes);

        LogCapture logs;
        store->load();
        ASSERT_EQ(store->breaks().size(), 1u);
        EXPECT_EQ(store->breaks()[0]->info()->comments(), "keep me");
        EXPECT_EQ(store->breaks()[0]->state()->statusString(), "click to configure");
        EXPECT_FALSE(logs.dumps().isEmpty());
        const QByteArray written = read(folder.filePath("Items/Walk.lumivexbreak/State.json"));
        EXPECT_EQ(parsed(written).value("statusString"), QJsonValue("click to configure"));
        // The file the new run state replaced is kept beside it.
        const QString backup = folder.filePath("Items/Walk.lumivexbreak/State.json.backup");
        EXPECT_EQ(QFileInfo::exists(backup), c.stateBytes.has_value());
        if (c.stateBytes) {
            EXPECT_EQ(read(backup), *c.stateBytes);
        }
        EXPECT_EQ(parsed(read(folder.filePath("Items/Walk.lumivexbreak/Config.json"))).value("info").toObject().value("comments"),
                  QJsonValue("keep me"));
    }
}

TEST_F(BreakStore, ARunStateThatPartlyFellBackIsKeptBeforeItIsWritten) {
    Break saved;
    saved.info()->setName("Walk");
    QJsonObject stored = parsed(*saved.state()->json());
    stored.insert("statusString", "mine");
    stored.insert("counts", QJsonObject{{"totalDone", "12"}, {"todayDone", 2}});
    const QByteArray original = QJsonDocument(stored).toJson();
    write(config("Walk"), *saved.json());

    LogCapture logs;
    expectBackupBeforeFirstOverwrite(
        state("Walk"), original, state("Walk") + ".backup",
        [&] {
            manager->load();
            ASSERT_EQ(manager->breaks().size(), 1u);
            EXPECT_EQ(manager->breaks()[0]->state()->statusString(), "mine");  // only the counts fell back
        },
        [&] {
            ASSERT_EQ(manager->breaks().size(), 1u);
            manager->breaks()[0]->state()->setStatusString("later");
            manager->save(manager->breaks()[0]);
        });
    ASSERT_EQ(manager->breaks().size(), 1u);
    const auto walk = manager->breaks()[0];
    EXPECT_EQ(walk->state()->counts()->todayDone, 2);
    EXPECT_TRUE(logs.contains("its counts fell back to defaults"));
    EXPECT_EQ(parsed(read(state("Walk"))).value("statusString"), QJsonValue("later"));
}

TEST_F(BreakStore, ABreakRenamedWhileLoadingNeverWritesOverAPackageNotLoadedYet) {
    // " Stretch" (loaded first) and "walk 2" take new names on loading; the names they would take
    // first, "Stretch" and "walk 3", are folders that have not been loaded yet.
    const auto upper = writePackage("Walk 2");
    const auto lower = writePackage("walk 2");
    const auto third = writePackage("walk 3");
    const auto spaced = writePackage(" Stretch");
    const auto plain = writePackage("Stretch");
    const QByteArray thirdConfig = read(config("walk 3"));
    const QByteArray plainConfig = read(config("Stretch"));

    manager->load();
    ASSERT_EQ(manager->breaks().size(), 5u);
    EXPECT_EQ(read(config("walk 3")), thirdConfig);
    EXPECT_EQ(read(config("Stretch")), plainConfig);
    QStringList identifiers;
    for (const auto& breakModel : manager->breaks()) {
        identifiers.append(breakModel->info()->identifier());
        EXPECT_EQ(parsed(read(config(breakModel->name()))).value("info").toObject().value("identifier").toString(),
                  breakModel->info()->identifier());
    }
    for (const auto& original : {upper, lower, third, spaced, plain})
        EXPECT_TRUE(identifiers.contains(original->info()->identifier()));
    EXPECT_EQ(packages().size(), 5);

    // A folder left behind is not taken by a new break either.
    QDir().mkpath(package("Leftover"));
    const auto newcomer = newBreak("Leftover");
    EXPECT_EQ(newcomer->info()->name(), "Leftover 2");
}

TEST_F(BreakStore, ABreakWaitingForDeletionResumesWithItsPendingActions) {
    struct Case {
        bool pendingDeletion;
        std::optional<QStringList> pending;
        QStringList remaining;
    };
    const Case cases[] = {{true, QStringList{"A", "C"}, {"A", "C"}},
                          {false, QStringList{"A", "C"}, {"A", "B", "C"}},
                          {true, std::nullopt, {"A", "B", "C"}}};
    for (const Case& c : cases) {
        QTemporaryDir folder;
        auto store = std::make_shared<BreakManager>(QUrl::fromLocalFile(folder.path()), [] { return QStringList(); });
        Break saved;
        saved.info()->setName("Once");
        saved.setActions({action("A"), action("B"), action("C")});
        saved.state()->setPendingDeletion(c.pendingDeletion);
        saved.state()->setPendingDeletionActionIdentifiers(c.pending);
        write(folder.filePath("Items/Once.lumivexbreak/Config.json"), *saved.json());
        write(folder.filePath("Items/Once.lumivexbreak/State.json"), *saved.state()->json());
        store->load();
        ASSERT_EQ(store->breaks().size(), 1u);
        EXPECT_EQ(identifiers(store->breaks()[0]->remainingActions()), c.remaining);
        EXPECT_EQ(identifiers(store->breaks()[0]->actions()), (QStringList{"A", "B", "C"}));
        EXPECT_EQ(store->breaks()[0]->state()->pendingDeletionActionIdentifiers(), c.pending);
    }
}

TEST_F(BreakStore, APackageWhoseBreakCannotBeReadIsLeftAsItIsAndNeverReused) {
    using Reason = BreakManager::HeldPackage::Reason;
    struct Case {
        const char* label;
        std::optional<QByteArray> config;  // nullopt: no Config.json
        Reason reason = Reason::unreadable;
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"not JSON", QByteArray("{\"format\": 1, ")},
        {"newer format", QByteArray(R"({"format":2,"version":1,"info":{"name":"Micro"}})"), Reason::newerFormat},
        {"older format", QByteArray(R"({"format":0,"version":1})")},
        {"not an object", QByteArray("[1, 2]")},
        {"no format", QByteArray(R"({"version":1,"info":{"name":"Micro"}})")},
        {"empty", QByteArray("{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        auto store = std::make_shared<BreakManager>(QUrl::fromLocalFile(folder.path()), [] { return QStringList(); });
        const QString micro = folder.filePath("Items/Micro.lumivexbreak");
        if (c.config) write(micro + "/Config.json", *c.config);
        write(micro + "/State.json", R"({"statusString":"mine"})");
        Break other;
        other.info()->setName("Walk");
        write(folder.filePath("Items/Walk.lumivexbreak/Config.json"), *other.json());
        write(folder.filePath("Items/Walk.lumivexbreak/State.json"), *other.state()->json());

        std::vector<std::vector<BreakManager::HeldPackage>> reports;
        store->reportHeldPackages([&](const auto& held) { reports.push_back(held); });
        LogCapture logs;
        store->load();
        EXPECT_EQ(store->breaks().size(), 1u);
        EXPECT_EQ(store->heldPackageNames(), QStringList{"Micro"});
        // Reported once, at the end of the load, naming the break and its folder.
        ASSERT_EQ(reports.size(), 1u);
        ASSERT_EQ(reports[0].size(), 1u);
        EXPECT_EQ(reports[0][0].packageName, "Micro");
        EXPECT_EQ(QFileInfo(reports[0][0].path).canonicalFilePath(), QFileInfo(micro).canonicalFilePath());
        EXPECT_EQ(reports[0][0].reason, c.reason);
        EXPECT_TRUE(logs.contains("Break package \"Micro.lumivexbreak\""));
        EXPECT_FALSE(logs.dumps().isEmpty());
        // Nothing in the package was touched.
        EXPECT_EQ(read(micro + "/State.json"), QByteArray(R"({"statusString":"mine"})"));
        EXPECT_EQ(QFileInfo::exists(micro + "/Config.json"), c.config.has_value());
        if (c.config) {
            EXPECT_EQ(read(micro + "/Config.json"), *c.config);
        }

        // A break named like it, or renamed to its name, is saved elsewhere.
        auto newcomer = std::make_shared<Break>();
        newcomer->info()->setName("micro");
        store->add(newcomer);
        store->save(newcomer);
        EXPECT_EQ(newcomer->info()->name(), "micro 2");
        store->breaks()[0]->info()->setName("Micro");
        store->save(store->breaks()[0]);
        EXPECT_EQ(store->breaks()[0]->info()->name(), "Micro 3");  // "micro 2" is taken
        EXPECT_EQ(read(micro + "/State.json"), QByteArray(R"({"statusString":"mine"})"));
        store->deleteBreak(newcomer);
        EXPECT_TRUE(QFileInfo::exists(micro + "/State.json"));
        EXPECT_EQ(reports.size(), 1u);
    }
}

TEST_F(BreakStore, PackagesWithOneIdentifierAreToldApartAndAnOlderVersionIsRewritten) {
    const auto first = writePackage("First");
    Break copy;
    copy.info()->setIdentifier(first->info()->identifier());
    copy.info()->setName("Second");
    QJsonObject older = parsed(*copy.json());
    older.insert("version", 0);
    write(config("Second"), QJsonDocument(older).toJson());
    write(state("Second"), *copy.state()->json());

    manager->load();
    ASSERT_EQ(manager->breaks().size(), 2u);
    EXPECT_NE(manager->breaks()[0]->info()->identifier(), manager->breaks()[1]->info()->identifier());
    const QJsonObject rewritten = parsed(read(config("Second")));
    EXPECT_EQ(rewritten.value("version"), QJsonValue(1));
    EXPECT_EQ(rewritten.value("info").toObject().value("identifier").toString(),
              manager->breaks()[1]->info()->identifier());
}

TEST_F(BreakStore, PreparingANameGivesBlankNamesAndConflictsTheirNumbers) {
    for (const char* name : {"  ", "", "\t", "Micro", "micro", "Micro 2", "Micro 2", "Micro 0", "Micro 0", "3", "3",
                             "Walk -1", "Walk -1"})
        newBreak(name);
    EXPECT_EQ(names(), (QStringList{"Untitled", "Untitled 2", "Untitled 3", "Micro", "micro 2", "Micro 3", "Micro 4",
                                    "Micro 0", "Micro 0 2", "3", "3 2", "Walk -1", "Walk 2"}));
    // A name that is not blank keeps its white space; each break has a folder of its own.
    newBreak(" Micro 5 ");
    EXPECT_EQ(names().last(), " Micro 5 ");
    EXPECT_EQ(packages().size(), 14);

    // The break being saved need not be in the list.
    Break outsider;
    outsider.info()->setName("MICRO");
    EXPECT_TRUE(manager->hasNameConflict(outsider));
    manager->prepareName(outsider);
    EXPECT_EQ(outsider.info()->name(), "MICRO 5");
}

TEST_F(BreakStore, BreaksWhoseNamesShareAPackageFolderGetFoldersOfTheirOwn) {
    // The info names differ, the package names would not.
    for (const char* name : {"Eye-Rest", "Eye/Rest", "Eye:Rest", "  Eye-Rest", "eye-rest"}) newBreak(name);
    EXPECT_EQ(names(), (QStringList{"Eye-Rest", "Eye/Rest 2", "Eye:Rest 3", "  Eye-Rest 4", "eye-rest 5"}));
    EXPECT_EQ(packages(), (QStringList{"Eye-Rest 2.lumivexbreak", "Eye-Rest 3.lumivexbreak", "Eye-Rest 4.lumivexbreak",
                                       "Eye-Rest.lumivexbreak", "eye-rest 5.lumivexbreak"}));
    for (const auto& breakModel : manager->breaks())
        EXPECT_EQ(parsed(read(config(breakModel->name()))).value("info").toObject().value("identifier").toString(),
                  breakModel->info()->identifier());
}

TEST_F(BreakStore, ARenameNeverTakesOrRemovesAnotherBreaksFolder) {
    const auto walk = newBreak("Walk");
    walk->info()->setName("Run");  // renamed, not saved yet: its package is still "Walk"
    const auto second = newBreak("Walk");
    EXPECT_EQ(second->info()->name(), "Walk 2");
    manager->save(walk);
    EXPECT_EQ(packages(), (QStringList{"Run.lumivexbreak", "Walk 2.lumivexbreak"}));
    EXPECT_EQ(parsed(read(config("Walk 2"))).value("info").toObject().value("identifier").toString(),
              second->info()->identifier());

    // Whatever names a stale list holds, a folder some other break still uses stays.
    auto stale = std::make_shared<Break>();
    stale->info()->setName("Ghost");
    stale->setLastSavedName("Run");
    manager->add(stale);
    manager->save(stale);
    EXPECT_TRUE(QFileInfo::exists(config("Run")));
    manager->deleteBreak(stale);
    EXPECT_TRUE(QFileInfo::exists(config("Run")));
    EXPECT_FALSE(QFileInfo::exists(package("Ghost")));
}

TEST_F(BreakStore, ARenameMovesBothDocumentsAndRemovesTheOldPackageOnlyAfterwards) {
    const auto walk = newBreak("Walk");
    walk->state()->setStatusString("counted");
    manager->save(walk);
    const QByteArray stateBefore = read(state("Walk"));

    // Only the name changed; the run state did not, and still moves with the break.
    walk->info()->setName("Stretch");
    manager->save(walk);
    EXPECT_EQ(packages(), QStringList{"Stretch.lumivexbreak"});
    EXPECT_EQ(read(state("Stretch")), stateBefore);
    EXPECT_EQ(parsed(read(config("Stretch"))).value("info").toObject().value("name"), QJsonValue("Stretch"));
    EXPECT_EQ(walk->lastSavedName(), "Stretch");

    // A move that cannot be written keeps the old package whole and tries again next time.
    write(package("Yoga"), "a file where the package would go");
    walk->info()->setName("Yoga");
    LogCapture logs;
    manager->save(walk);
    EXPECT_TRUE(logs.contains("FileWriteError"));
    EXPECT_EQ(read(state("Stretch")), stateBefore);
    EXPECT_TRUE(QFileInfo::exists(config("Stretch")));
    EXPECT_EQ(read(package("Yoga")), QByteArray("a file where the package would go"));
    EXPECT_EQ(walk->lastSavedName(), "Stretch");

    QFile::remove(package("Yoga"));
    manager->save(walk);
    EXPECT_EQ(packages(), QStringList{"Yoga.lumivexbreak"});
    EXPECT_EQ(read(state("Yoga")), stateBefore);

    // A name that changes only in case names another folder here: the break moves to it.
    walk->info()->setName("yoga");
    manager->save(walk);
    EXPECT_EQ(packages(), QStringList{"yoga.lumivexbreak"});
    EXPECT_EQ(read(state("yoga")), stateBefore);
}

TEST_F(BreakStore, SavingWritesOnlyWhatChangedAndNothingWhenNothingDid) {
    const auto breakModel = newBreak("a/b:c");
    EXPECT_EQ(packages(), QStringList{"a-b-c.lumivexbreak"});
    const int rebuilds = menuRebuilds;
    const QByteArray configBefore = read(config("a-b-c"));
    const QByteArray stateBefore = read(state("a-b-c"));
    const auto modified = QFileInfo(config("a-b-c")).lastModified();

    manager->save(breakModel);
    EXPECT_EQ(menuRebuilds, rebuilds);

    // A document whose file was removed under the running program is written again from memory,
    // the other one is left alone.
    QFile::remove(state("a-b-c"));
    manager->save(breakModel);
    EXPECT_EQ(menuRebuilds, rebuilds + 1);
    EXPECT_EQ(read(state("a-b-c")), stateBefore);
    EXPECT_EQ(QFileInfo(config("a-b-c")).lastModified(), modified);

    breakModel->state()->counts()->totalDone = 4;  // in place: only the byte comparison sees it
    manager->save(breakModel);
    EXPECT_EQ(menuRebuilds, rebuilds + 2);
    EXPECT_EQ(read(config("a-b-c")), configBefore);
    EXPECT_EQ(parsed(read(state("a-b-c"))).value("counts").toObject().value("totalDone"), QJsonValue(4));

    // A run state whose random frequency is not a number still saves.
    breakModel->state()->setRandomFrequency(std::numeric_limits<double>::quiet_NaN());
    breakModel->state()->setStatusString("later");
    manager->save(breakModel);
    EXPECT_EQ(parsed(read(state("a-b-c"))).value("statusString"), QJsonValue("later"));
}

TEST_F(BreakStore, TheOriginalConfigIsKeptBeforeValuesReadAsDefaultsAreWritten) {
    Break saved;
    saved.info()->setName("Walk");
    QJsonObject object = parsed(*saved.json());
    QJsonObject info = object.value("info").toObject();
    info.insert("labelAsPie", "yes");  // read as its default, its neighbours as stored
    object.insert("info", info);
    write(state("Walk"), *saved.state()->json());

    LogCapture logs;
    expectBackupBeforeFirstOverwrite(
        config("Walk"), QJsonDocument(object).toJson(), config("Walk") + ".backup", [&] { manager->load(); },
        [&] {
            ASSERT_EQ(manager->breaks().size(), 1u);
            manager->breaks()[0]->info()->setComments("more");
            manager->save(manager->breaks()[0]);
        });
    EXPECT_TRUE(logs.contains("The info of a break held values that could not be read, read as their defaults: "
                              "info.labelAsPie"));
    EXPECT_TRUE(logs.contains("its values info.labelAsPie could not be read and took their defaults"));
    EXPECT_EQ(manager->breaks()[0]->info()->name(), "Walk");
}

TEST_F(BreakStore, DeletingRemovesThePackageAndEveryBreakWithTheIdentifier) {
    const auto a = newBreak("A");
    const auto b = newBreak("B");
    manager->add(b);  // listed twice
    const int rebuilds = menuRebuilds;
    manager->deleteBreak(b);
    EXPECT_EQ(names(), QStringList{"A"});
    EXPECT_EQ(packages(), QStringList{"A.lumivexbreak"});
    EXPECT_EQ(menuRebuilds, rebuilds + 1);

    // A break never saved has no package to remove.
    auto unsaved = std::make_shared<Break>();
    manager->add(unsaved);
    manager->deleteBreak(unsaved);
    EXPECT_EQ(packages(), QStringList{"A.lumivexbreak"});
}

TEST_F(BreakStore, AddingAManualBreakTakesItsDueDateAway) {
    auto manual = std::make_shared<Break>();
    manual->schedule()->setKind(Break::Schedule::Kind::manually);
    manager->add(manual);
    EXPECT_EQ(manual->state()->dates()->nextDue, Date::distantFuture());

    auto inSession = std::make_shared<Break>();
    inSession->schedule()->setKind(Break::Schedule::Kind::manually);
    inSession->state()->setSessionKind(Break::Schedule::Kind::every);
    const Date due = inSession->state()->dates()->nextDue;
    manager->add(inSession);
    EXPECT_EQ(inSession->state()->dates()->nextDue, due);
    EXPECT_EQ(manager->breaks().size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(items()));  // adding does not save
}

TEST_F(BreakStore, AnItemsFolderThatCannotBeListedLeavesTheListAsItWas) {
    write(items(), "not a folder");
    write(group.filePath("Breaks/Walk.lvbreak"), R"({"config":{},"state":{}})");
    LogCapture logs;
    manager->load();
    EXPECT_TRUE(logs.contains("Error reading items folder: "));
    EXPECT_TRUE(logs.contains("Not a directory"));
    EXPECT_FALSE(logs.contains("Loaded old break file"));
    EXPECT_TRUE(manager->breaks().empty());
}

TEST_F(BreakStore, Version2BreaksAreImportedOnceIntoPackages) {
    const QJsonObject walk{
        {"config", QJsonObject{{"name", "Old name"}, {"comments", "from version 2"}, {"themeName", "Moon"}}},
        {"state", QJsonObject{{"todayStartCount", 2}, {"totalDoneCount", -7}, {"statusString", "imported"}}},
        {"actions", QJsonArray{QJsonObject{{"representedClassName", "SpeechAction"}, {"identifier", "S1"}}}},
    };
    write(group.filePath("Breaks/Walk.lvbreak"), QJsonDocument(walk).toJson());
    write(group.filePath("Breaks/Broken.lvbreak"), "{ not json");
    // A break without a usable run state comes in with a new one.
    write(group.filePath("Breaks/NoState.lvbreak"), R"({"config":{"comments":"no state"}})");
    write(group.filePath("Breaks/NullState.lvbreak"), R"({"config":{},"state":null})");
    write(group.filePath("Breaks/ListState.lvbreak"), R"({"config":{},"state":[1,2]})");
    write(group.filePath("Breaks/Other.txt"), R"({"config":{},"state":{}})");

    LogCapture logs;
    manager->load();
    EXPECT_TRUE(logs.contains("No Items folder yet; trying version 2 breaks"));
    // The file is named, its content is not written out.
    EXPECT_TRUE(logs.contains("Loaded old break file: " + group.filePath("Breaks/Walk.lvbreak")));
    EXPECT_FALSE(logs.contains("from version 2"));
    EXPECT_TRUE(logs.contains("JSONParseError"));
    EXPECT_TRUE(logs.contains("The version 2 break \"Broken\" could not be imported"));
    ASSERT_EQ(names(), (QStringList{"ListState", "NoState", "NullState", "Walk"}));
    const auto imported = manager->breaks()[3];
    EXPECT_EQ(imported->info()->comments(), "from version 2");
    EXPECT_EQ(imported->displays()[0]->themeName(), "Moon");
    EXPECT_EQ(identifiers(imported->actions()), QStringList{"S1"});
    EXPECT_EQ(imported->state()->counts()->todayStart, 2);
    EXPECT_EQ(imported->state()->counts()->totalDone, 0);
    EXPECT_EQ(manager->breaks()[1]->info()->comments(), "no state");
    EXPECT_EQ(parsed(read(state("Walk"))).value("statusString"), QJsonValue("imported"));
    EXPECT_EQ(parsed(read(config("Walk"))).value("info").toObject().value("name"), QJsonValue("Walk"));
    for (const QString& name : names()) EXPECT_TRUE(QFileInfo::exists(state(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(group.filePath("Breaks/Walk.lvbreak")));
    EXPECT_FALSE(QFileInfo::exists(items() + "/.version2-breaks-import-begun"));
    // The one it could not take is tried again: the import is not marked done.
    EXPECT_FALSE(QFileInfo::exists(items() + "/.version2-breaks-imported"));

    // The next launch tries that file again, and only that one, although breaks exist by now.
    manager = makeManager();
    LogCapture retry;
    manager->load();
    EXPECT_EQ(names().size(), 4);
    EXPECT_TRUE(retry.contains("The version 2 break \"Broken\" could not be imported"));
    EXPECT_FALSE(retry.contains("Loaded old break file: " + group.filePath("Breaks/Walk.lvbreak")));

    // Mended, it comes in, and the import is done.
    write(group.filePath("Breaks/Broken.lvbreak"), R"({"config":{"comments":"mended"},"state":{}})");
    manager = makeManager();
    manager->load();
    ASSERT_EQ(names().size(), 5);
    ASSERT_TRUE(names().contains("Broken"));
    EXPECT_EQ(manager->breaks()[std::size_t(names().indexOf("Broken"))]->info()->comments(), "mended");
    EXPECT_TRUE(QFileInfo::exists(items() + "/.version2-breaks-imported"));

    // The user deletes the imported breaks: they do not come back at the next launch.
    for (const auto& breakModel : std::vector(manager->breaks())) manager->deleteBreak(breakModel);
    EXPECT_TRUE(packages().isEmpty());
    manager = makeManager();
    LogCapture again;
    manager->load();
    EXPECT_TRUE(manager->breaks().empty());
    EXPECT_FALSE(again.contains("Loaded old break file"));
    EXPECT_TRUE(again.contains("Version 2 breaks were imported before"));
}

TEST_F(BreakStore, TheBridgeListFollowsEveryChangeOfTheStore) {
    BreakManagerBridge bridge(manager);
    EXPECT_TRUE(bridge.breaks().empty());
    const auto a = newBreak("A");
    const auto b = newBreak("B");
    ASSERT_EQ(bridge.breaks().size(), 2u);
    EXPECT_EQ(bridge.breaks()[0]->document(), a);
    EXPECT_EQ(bridge.breaks()[1]->document(), b);

    const auto held = bridge.breaks()[0];
    priorities = {b->info()->identifier()};
    bridge.sortBreaks();
    EXPECT_EQ(bridge.breaks()[0]->document(), b);
    EXPECT_EQ(bridge.itemWithIdentifier(a->info()->identifier())->document(), a);
    EXPECT_EQ(bridge.itemWithIdentifier("nobody"), nullptr);
    // A bridge held elsewhere still wraps its break, though the list has new ones.
    EXPECT_EQ(held->document(), a);
    EXPECT_NE(bridge.breaks()[1], held);

    // An unchanged save rebuilds nothing; a changed one does.
    const auto before = bridge.breaks();
    bridge.save();
    EXPECT_EQ(bridge.breaks(), before);
    bridge.breaks()[0]->info()->setName("B2");
    bridge.saveBreak(*bridge.breaks()[0]);
    EXPECT_NE(bridge.breaks(), before);
    EXPECT_TRUE(QFileInfo::exists(config("B2")));

    auto made = BreakBridge::makeBreak();
    bridge.addBreak(*made);
    EXPECT_EQ(bridge.breaks().back()->document(), made->document());
    bridge.deleteBreak(*made);
    EXPECT_EQ(bridge.breaks().size(), 2u);

    // setBreaks touches only the bridge list.
    bridge.setBreaks({});
    EXPECT_EQ(manager->breaks().size(), 2u);
}

TEST_F(BreakStore, EveryNameGivesAPackageTheNextLaunchLoads) {
    for (const char* name : {".hidden", "..", "a\nb", "x/../../escape"}) newBreak(name);
    newBreak(QString(200, QChar(0x00E9)));
    EXPECT_EQ(packages().size(), 5);
    for (const QString& folder : packages()) EXPECT_FALSE(folder.startsWith('.')) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(group.filePath("escape.lumivexbreak")));

    manager = makeManager();
    manager->load();
    EXPECT_EQ(manager->breaks().size(), 5u);
    for (const auto& breakModel : manager->breaks()) EXPECT_FALSE(breakModel->hasChanges());
}

// The disk fills up at a save: neither document on disk changes, the change waits in memory, and a
// store loaded now reads what was there before. The next save with room writes it.
TEST_F(BreakStore, AFullDiskLeavesBothDocumentsAsTheyWere) {
    const auto walk = newBreak("Walk");
    walk->state()->setStatusString("before");
    manager->save(walk);
    const QByteArray configBefore = read(config("Walk"));
    const QByteArray stateBefore = read(state("Walk"));

    const ChildRun run = lumivex::testkit::runWithFileSizeLimit(64, [&] {
        QStringList problems;
        walk->info()->setComments("after");
        walk->state()->setStatusString("after");
        manager->save(walk);
        if (read(config("Walk")) != configBefore || read(state("Walk")) != stateBefore) problems << "a document changed";
        if (!walk->hasChanges() || !walk->state()->hasChanges()) problems << "the change is not waiting";
        if (QDir(package("Walk")).entryList(QDir::Files | QDir::Hidden).size() != 2) problems << "files were left";
        auto other = makeManager();
        other->load();
        if (other->breaks().size() != 1 || other->breaks()[0]->state()->statusString() != "before")
            problems << "a new load did not read the old run state";
        lumivex::testkit::liftFileSizeLimit();
        manager->save(walk);
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("Unable to save " + config("Walk") + " (File too large)"));
    EXPECT_TRUE(run.logged("FileWriteError: " + config("Walk")));

    manager = makeManager();
    manager->load();
    ASSERT_EQ(manager->breaks().size(), 1u);
    EXPECT_EQ(manager->breaks()[0]->info()->comments(), "after");
    EXPECT_EQ(manager->breaks()[0]->state()->statusString(), "after");
}

// A package copied from elsewhere may hold links to files outside the data folder: what they point
// to is never written, nor copied into a backup.
TEST_F(BreakStore, LinksInAPackageAreKeptAsideAndNeverWrittenThrough) {
    QTemporaryDir outside;
    const QString goodState = outside.filePath("state.json");
    const QString secret = outside.filePath("secret.txt");
    Break saved;
    saved.info()->setName("Walk");
    saved.state()->setStatusString("linked");
    write(goodState, *saved.state()->json());
    write(secret, "not a run state");
    write(config("Walk"), *saved.json());
    ASSERT_EQ(::symlink(QFile::encodeName(goodState).constData(), QFile::encodeName(state("Walk")).constData()), 0);
    write(config("Copied"), *Break().json());
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(state("Copied")).constData()), 0);
    // A whole package that is a link to a folder elsewhere.
    write(outside.filePath("Elsewhere/Config.json"), "{}");
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath("Elsewhere")).constData(),
                        QFile::encodeName(package("Linked")).constData()), 0);

    LogCapture logs;
    manager->load();
    ASSERT_EQ(names(), (QStringList{"Copied", "Walk"}));
    const auto walk = manager->breaks()[1];
    EXPECT_EQ(walk->state()->statusString(), "linked");
    walk->state()->setStatusString("saved");
    manager->save(walk);

    EXPECT_EQ(read(goodState), *saved.state()->json());
    EXPECT_EQ(read(secret), "not a run state");
    EXPECT_FALSE(QFileInfo(state("Walk")).isSymLink());
    EXPECT_EQ(parsed(read(state("Walk"))).value("statusString"), QJsonValue("saved"));
    EXPECT_EQ(QFileInfo(state("Walk") + ".link").symLinkTarget(), goodState);
    EXPECT_FALSE(QFileInfo(state("Copied")).isSymLink());
    EXPECT_EQ(QFileInfo(state("Copied") + ".link").symLinkTarget(), secret);
    EXPECT_FALSE(AtomicFile::entryExists(state("Copied") + ".backup")) << "the outside file is not copied in";

    EXPECT_TRUE(logs.contains("Break package \"Linked.lumivexbreak\" is a symbolic link; leaving it as it is"));
    ASSERT_EQ(manager->heldPackages().size(), 1u);
    EXPECT_EQ(manager->heldPackages()[0].packageName, "Linked");
    EXPECT_EQ(manager->heldPackages()[0].reason, BreakManager::HeldPackage::Reason::symbolicLink);
    EXPECT_EQ(read(outside.filePath("Elsewhere/Config.json")), "{}");
    EXPECT_EQ(QDir(outside.filePath("Elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.json"});
}

// Keys a newer version wrote cannot be kept by this one: the files are kept before they are
// rewritten, and the log names the keys, never their values.
TEST_F(BreakStore, KeysFromANewerVersionKeepTheOriginalsAsBackups) {
    Break saved;
    saved.info()->setName("Walk");
    QJsonObject configObject = parsed(*saved.json());
    configObject.insert("cloudSync", QJsonObject{{"token", "SECRET-TOKEN"}});
    QJsonObject info = configObject.value("info").toObject();
    info.insert("mood", "SECRET-MOOD");
    configObject.insert("info", info);
    QJsonObject stateObject = parsed(*saved.state()->json());
    stateObject.insert("streak", 12);
    const QByteArray configOriginal = QJsonDocument(configObject).toJson();
    const QByteArray stateOriginal = QJsonDocument(stateObject).toJson();
    write(config("Walk"), configOriginal);
    write(state("Walk"), stateOriginal);

    LogCapture logs;
    manager->load();
    ASSERT_EQ(names(), QStringList{"Walk"});
    EXPECT_EQ(read(config("Walk") + ".backup"), configOriginal);
    EXPECT_EQ(read(state("Walk") + ".backup"), stateOriginal);
    EXPECT_FALSE(parsed(read(config("Walk"))).contains("cloudSync")) << "written in this version's form";
    EXPECT_TRUE(logs.contains("Config.json holds keys this version does not know: cloudSync, info.mood"));
    EXPECT_TRUE(logs.contains("State.json holds keys this version does not know: streak"));
    EXPECT_FALSE(logs.contains("SECRET"));

    // Documents of this version's form report nothing and keep no backup.
    const auto plain = newBreak("Plain");
    manager = makeManager();
    LogCapture again;
    manager->load();
    EXPECT_FALSE(again.contains("does not know"));
    EXPECT_EQ(QDir(package("Plain")).entryList(QDir::Files | QDir::Hidden), (QStringList{"Config.json", "State.json"}));
}

TEST_F(BreakStore, LeftoversOfKilledSavesAreRemovedAtLoad) {
    newBreak("Walk");
    const QStringList leftovers{"Config.json.AbCdEf", "State.json.QwErTy"};
    const QStringList kept{"Config.json.backup", "notes.txt.AbCdEf", "State.json.AbC1Ef"};
    for (const QString& name : leftovers + kept) write(package("Walk") + "/" + name, "x");
    write(items() + "/.version2-breaks-imported.XyZabc", "x");

    LogCapture logs;
    manager = makeManager();
    manager->load();
    ASSERT_EQ(names(), QStringList{"Walk"});
    QStringList expected = kept + QStringList{"Config.json", "State.json"};
    expected.sort();
    EXPECT_EQ(QDir(package("Walk")).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_TRUE(logs.contains("Config.json.AbCdEf, left behind by a save that did not finish"));
}

// A version-2 file that stops the program while it is read must not stop every launch after.
TEST_F(BreakStore, AnImportACrashStoppedIsNotRunAgain) {
    const QString walk = group.filePath("Breaks/Walk.lvbreak");
    write(walk, R"({"config":{"comments":"x"},"state":{}})");

    // The program dies while the file is being imported.
    const ChildRun crashed = lumivex::testkit::runInChildProcess([&] {
        lumivex::log::addSink([](lumivex::log::Channel, const QString& text) {
            if (text.startsWith("Loaded old break file")) ::_exit(9);
        });
        manager->load();
        return QStringList();
    });
    ASSERT_FALSE(crashed.finished);
    EXPECT_TRUE(names().isEmpty());

    LogCapture logs;
    manager = makeManager();
    manager->load();
    EXPECT_TRUE(manager->breaks().empty());
    EXPECT_FALSE(logs.contains("Loaded old break file"));
    ASSERT_EQ(logs.errors().size(), 1);
    EXPECT_TRUE(logs.errors()[0].contains("The import of version 2 breaks stopped before it finished while reading " + walk));

    // The program goes on: a new break saves, and later launches do not try again either.
    newBreak("Fresh");
    manager->deleteBreak(manager->breaks()[0]);
    manager = makeManager();
    LogCapture later;
    manager->load();
    EXPECT_TRUE(later.contains("Version 2 breaks were imported before"));
    EXPECT_TRUE(later.errors().isEmpty());
}

TEST_F(BreakStore, ABackupThatCannotBeMadeLeavesTheConfigAsItWas) {
    Break saved;
    saved.info()->setName("Walk");
    QJsonObject object = parsed(*saved.json());
    QJsonObject info = object.value("info").toObject();
    info.insert("labelAsPie", "yes");  // read as its default, its neighbours as stored
    object.insert("info", info);
    // Padded so that only the copy of the original outgrows the limit.
    const QByteArray original = QJsonDocument(object).toJson() + QByteArray(64 * 1024, ' ');
    write(config("Walk"), original);
    write(state("Walk"), *saved.state()->json());

    const ChildRun run = lumivex::testkit::runWithFileSizeLimit(32 * 1024, [&] {
        QStringList problems;
        manager->load();
        if (manager->breaks().size() != 1) return QStringList{"the break was not loaded"};
        if (read(config("Walk")) != original) problems << "the config was written over without its backup";
        const QStringList files = QDir(package("Walk")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (files != QStringList({"Config.json", "State.json"})) problems << "files: " + files.join(' ');
        lumivex::testkit::liftFileSizeLimit();
        manager->save(manager->breaks()[0]);
        if (read(config("Walk") + ".backup") != original) problems << "no backup once there was room";
        if (read(config("Walk")) != *manager->breaks()[0]->json()) problems << "not saved once there was room";
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("Unable to keep a backup of " + config("Walk")));
    EXPECT_TRUE(run.logged("FileWriteError: " + config("Walk") + ": the original could not be kept as a backup"));
}

TEST_F(BreakStore, APackageWrittenOnlyInPartIsRemovedAndTheOldOneStays) {
    const auto walk = newBreak("Walk");
    const QByteArray configBefore = read(config("Walk"));
    const QByteArray stateBefore = read(state("Walk"));
    const qint64 limit = 16 * 1024;
    ASSERT_LT(configBefore.size() + 200, limit);

    const ChildRun run = lumivex::testkit::runWithFileSizeLimit(limit, [&] {
        QStringList problems;
        // The renamed package's config fits, its run state does not.
        walk->info()->setName("Run");
        walk->state()->setStatusString(QString(2 * limit, 'x'));
        manager->save(walk);
        if (packages() != QStringList{"Walk.lumivexbreak"}) problems << "packages: " + packages().join(' ');
        if (read(config("Walk")) != configBefore || read(state("Walk")) != stateBefore) problems << "the old package changed";
        if (walk->lastSavedName() != "Walk") problems << "saved as " + walk->lastSavedName();
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("FileWriteError: " + state("Run")));
    EXPECT_FALSE(run.logged("FileWriteError: " + config("Run")));
}

// The program's own store, as launch makes it: over the settings store's group folder, sorted by the
// break priorities of whatever settings document that store holds at the time.
TEST(BreakStoreWiring, TheSharedStoreFollowsTheSharedSettingsBreakPriorities) {
    auto settings = std::make_shared<lumivex::SettingsManager>(
        lumivex::BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", "com.lumivex.wiring-test"}}),
        std::make_shared<lumivex::testkit::VirtualClock>());
    lumivex::SettingsManager::setShared(settings);
    BreakManager::setShared(nullptr);
    const auto store = BreakManager::shared();
    const auto restore = qScopeGuard([] {
        BreakManager::setShared(nullptr);
        lumivex::SettingsManager::setShared(nullptr);
    });
    EXPECT_EQ(store->itemsFolderURL().toLocalFile(), QDir(settings->groupContainerURL().toLocalFile()).filePath("Items") + "/");

    QStringList ids;
    for (const char* name : {"A", "B", "C"}) {
        auto breakModel = std::make_shared<Break>();
        breakModel->info()->setName(name);
        ids << breakModel->info()->identifier();
        store->add(breakModel);
    }
    const auto order = [&] {
        QStringList names;
        for (const auto& b : store->breaks()) names << b->info()->name();
        return names;
    };
    settings->settings()->synced()->setBreakPriorities({ids[2], ids[0]});
    store->sort();
    EXPECT_EQ(order(), (QStringList{"C", "A", "B"}));

    auto replaced = std::make_shared<lumivex::Settings>();
    replaced->synced()->setBreakPriorities({ids[1]});
    settings->setSettings(replaced);
    store->sort();
    EXPECT_EQ(order(), (QStringList{"B", "C", "A"}));
}

// A comment typed past the size a break may hold is not saved: the break stays on disk as it was
// (its run state still written), and the user is told once, at the first refusal: not at every
// pause in the typing, nor at each size on the way down. Saved again, a later refusal is told.
TEST_F(BreakStore, ABreakTypedPastTheLimitIsToldOnceAndKeptAsLastSaved) {
    auto walk = newBreak("Walk");
    std::vector<BreakManager::RefusedSave> refused;
    manager->reportRefusedSaves([&](const BreakManager::RefusedSave& r) { refused.push_back(r); });
    const QString start(AbstractJSON::maximumUserSize - 4096, QLatin1Char('x'));
    walk->info()->setComments(start);
    manager->save(walk);
    const QByteArray saved = read(config("Walk"));
    ASSERT_TRUE(saved.contains("xxxx"));
    ASSERT_TRUE(refused.empty());

    LogCapture logs;
    // Typed on, with a save at every pause, past the limit.
    for (const qsizetype typed : {2000, 4000, 5000, 6000, 9000, 12000}) {
        walk->info()->setComments(start + QString(typed, QLatin1Char('y')));
        walk->state()->setStatusString(QString::number(typed));
        manager->save(walk);
    }
    // Shortened, but not enough.
    for (const qsizetype typed : {10000, 8000, 6000}) {
        walk->info()->setComments(start + QString(typed, QLatin1Char('y')));
        manager->save(walk);
    }
    EXPECT_EQ(read(config("Walk")), saved);
    EXPECT_EQ(parsed(read(state("Walk"))).value("statusString"), QJsonValue("12000"));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].breakName, "Walk");
    EXPECT_EQ(refused[0].fileName, "Config.json");
    EXPECT_GT(refused[0].userSize, AbstractJSON::maximumUserSize);
    EXPECT_EQ(logs.errors().size(), 1) << logs.errors().join('\n').toStdString();
    EXPECT_TRUE(logs.contains("The break \u201cWalk\u201d was not saved"));
    EXPECT_TRUE(BreakManager::refusedSaveMessage(refused[0]).endsWith("Shorten its comments to save it."));
    // What a quit asks: the edit is still not on disk.
    ASSERT_EQ(manager->refusedSaves().size(), 1u);
    EXPECT_EQ(manager->refusedSaves()[0].breakName, "Walk");

    // Shortened enough, it is saved, and the next launch finds it.
    walk->info()->setComments(start + "short");
    manager->save(walk);
    EXPECT_TRUE(manager->refusedSaves().empty());
    auto next = makeManager();
    next->load();
    ASSERT_EQ(next->breaks().size(), 1u);
    EXPECT_EQ(next->breaks()[0]->info()->comments(), start + "short");

    // Past the limit once more: that is news again.
    walk->info()->setComments(start + QString(8000, QLatin1Char('z')));
    manager->save(walk);
    EXPECT_EQ(refused.size(), 2u);
}

// What the program adds by itself (the displays matched to the screens at a launch) never makes a
// break unsavable, however near the limit the user's part is; and what is written is read back.
TEST_F(BreakStore, TheProgramsOwnKeysNeverMakeABreakUnsavable) {
    auto walk = newBreak("Walk");
    std::vector<BreakManager::RefusedSave> refused;
    manager->reportRefusedSaves([&](const BreakManager::RefusedSave& r) { refused.push_back(r); });
    // The user's part exactly at the limit.
    walk->info()->setComments(QString(AbstractJSON::maximumUserSize - 8192, QLatin1Char('x')));
    const auto userSize = [&] {
        return AbstractJSON::writeSize(*walk->json(), {"format", "version", "displays"}).userSize;
    };
    walk->info()->setComments(walk->info()->comments() + QString(AbstractJSON::maximumUserSize - userSize(), 'x'));
    ASSERT_EQ(userSize(), AbstractJSON::maximumUserSize);
    manager->save(walk);
    ASSERT_EQ(read(config("Walk")), *walk->json());

    std::vector<Break::ScreenInfo> screens;
    for (qint64 id = 1; id <= 8; ++id) screens.push_back({id, QString("Screen %1").arg(id), QString("UUID-%1").arg(id)});
    ASSERT_TRUE(walk->updateDisplays(screens, 1));
    ASSERT_GT(walk->json()->size(), read(config("Walk")).size() + 300);
    manager->save(walk);
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(read(config("Walk")), *walk->json());

    auto next = makeManager();
    next->load();
    ASSERT_EQ(next->breaks().size(), 1u);
    EXPECT_TRUE(next->heldPackages().empty());
    EXPECT_EQ(next->breaks()[0]->info()->comments(), walk->info()->comments());
    EXPECT_EQ(next->breaks()[0]->displays().size(), 8u);
}

// A file read at the very limit that the program's own formatting makes larger is left as it was,
// so the break is still there at the next launch.
TEST_F(BreakStore, AFileAtTheLimitThatFormattingWouldGrowIsKept) {
    Break walk;
    walk.info()->setName("Walk");
    QJsonObject document = parsed(*walk.json());
    QJsonObject info = document.value("info").toObject();
    info.insert("comments", "");
    document.insert("info", info);
    QByteArray compact = QJsonDocument(document).toJson(QJsonDocument::Compact);
    // Slashes are written escaped, so the comment grows by one byte for each.
    info.insert("comments", QString(AbstractJSON::maximumSize - compact.size(), QLatin1Char('/')));
    document.insert("info", info);
    compact = QJsonDocument(document).toJson(QJsonDocument::Compact);
    ASSERT_EQ(compact.size(), AbstractJSON::maximumSize);
    write(config("Walk"), compact);
    write(state("Walk"), *walk.state()->json());

    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        auto store = makeManager();
        store->load();
        ASSERT_EQ(store->breaks().size(), 1u);
        EXPECT_EQ(store->breaks()[0]->info()->name(), "Walk");
        EXPECT_TRUE(store->heldPackages().empty());
        EXPECT_EQ(read(config("Walk")), compact);
    }
}

// A version-2 break read but not written (a full disk) leaves the import open: it is not marked
// done, and the next launch, with room again, writes it.
TEST_F(BreakStore, AVersion2BreakThatCannotBeWrittenIsImportedAgain) {
    write(group.filePath("Breaks/Walk.lvbreak"), R"({"config":{"comments":"old"},"state":{}})");
    QDir().mkpath(items());
    const ChildRun run = lumivex::testkit::runWithFileSizeLimit(200, [&] {
        QStringList problems;
        manager->load();
        if (QFileInfo::exists(items() + "/.version2-breaks-imported")) problems << "marked done with a break unwritten";
        if (QFileInfo::exists(config("Walk"))) problems << "the break was written";
        if (QFileInfo::exists(package("Walk"))) problems << "an empty package was left";
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("The version 2 break \"Walk\" was imported but not saved yet"));

    manager = makeManager();
    manager->load();
    ASSERT_EQ(names(), QStringList{"Walk"});
    EXPECT_EQ(manager->breaks()[0]->info()->comments(), "old");
    EXPECT_TRUE(QFileInfo::exists(items() + "/.version2-breaks-imported"));
}

// A version-2 break too large to save is in the list all the same: it is imported once, whether its
// first save succeeded or not. Shortened and saved, it is never imported again; never saved before
// the program ends, the next launch imports it again, as one break.
TEST_F(BreakStore, AVersion2BreakTooLargeToSaveIsImportedOnce) {
    const QString big = group.filePath("Breaks/Big.lvbreak");
    const QString comments(AbstractJSON::maximumUserSize + 200000, QLatin1Char('c'));
    write(big, QJsonDocument(QJsonObject{{"config", QJsonObject{{"identifier", "BIG-1"}, {"comments", comments}}},
                                         {"state", QJsonObject{}}})
                   .toJson());
    std::vector<BreakManager::RefusedSave> refused;
    const auto launch = [&] {
        manager = makeManager();
        refused.clear();
        manager->reportRefusedSaves([&](const BreakManager::RefusedSave& r) { refused.push_back(r); });
        LogCapture logs;
        manager->load();
        EXPECT_FALSE(logs.contains(comments.left(1000))) << "the old file written out in the log";
        return refused.size();
    };

    for (const bool shortened : {false, true}) {
        SCOPED_TRACE(shortened ? "shortened" : "never saved");
        QDir(items()).removeRecursively();
        EXPECT_EQ(launch(), 1u);
        ASSERT_EQ(names(), QStringList{"Big"});
        EXPECT_FALSE(QFileInfo::exists(package("Big")));
        if (shortened) {
            manager->breaks()[0]->info()->setComments("short");
            manager->save(manager->breaks()[0]);
            ASSERT_TRUE(QFileInfo::exists(config("Big")));
            // Its first save closes the import there and then, not at the next launch.
            EXPECT_TRUE(QFileInfo::exists(items() + "/.version2-breaks-imported"));
            EXPECT_FALSE(QFileInfo::exists(items() + "/.version2-breaks-import-pending"));
        }
        for (int next = 0; next < 2; ++next) {
            launch();
            EXPECT_EQ(names(), QStringList{"Big"});
            EXPECT_EQ(manager->breaks()[0]->info()->comments(), shortened ? "short" : comments);
        }
        EXPECT_EQ(QFileInfo::exists(items() + "/.version2-breaks-imported"), shortened);
    }
}

// An imported break deleted before its first save stays deleted: the import is closed by the
// delete, and no later launch brings it back. One whose package was written but whose record of it
// was lost (a crash between the two) is not imported a second time.
TEST_F(BreakStore, AnImportedBreakIsNeverMadeTwiceNorBroughtBackOnceDeleted) {
    const QString comments(AbstractJSON::maximumUserSize + 200000, QLatin1Char('c'));
    write(group.filePath("Breaks/Big.lvbreak"),
          QJsonDocument(QJsonObject{{"config", QJsonObject{{"identifier", "BIG-1"}, {"comments", comments}}},
                                    {"state", QJsonObject{}}})
              .toJson());
    manager->load();
    ASSERT_EQ(names(), QStringList{"Big"});
    ASSERT_FALSE(QFileInfo::exists(package("Big")));
    manager->deleteBreak(manager->breaks()[0]);
    EXPECT_TRUE(QFileInfo::exists(items() + "/.version2-breaks-imported"));
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        manager = makeManager();
        manager->load();
        EXPECT_EQ(names(), QStringList{});
    }

    // Written, then the program ended before its record said so.
    QDir(items()).removeRecursively();
    QFile::remove(group.filePath("Breaks/Big.lvbreak"));
    write(group.filePath("Breaks/Walk.lvbreak"), R"({"config":{"identifier":"WALK-1","comments":"old"},"state":{}})");
    manager = makeManager();
    manager->load();
    ASSERT_EQ(names(), QStringList{"Walk"});
    ASSERT_TRUE(QFileInfo::exists(config("Walk")));
    ASSERT_TRUE(QFile::remove(items() + "/.version2-breaks-imported"));
    write(items() + "/.version2-breaks-import-pending", "Walk.lvbreak\n");
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        manager = makeManager();
        LogCapture logs;
        manager->load();
        EXPECT_EQ(names(), QStringList{"Walk"});
        EXPECT_EQ(packages(), QStringList{"Walk.lumivexbreak"});
    }
    EXPECT_TRUE(QFileInfo::exists(items() + "/.version2-breaks-imported"));
}

// A rename that cannot take a backup along (the disk refuses a file that large) keeps the old
// package with it, and says so.
TEST_F(BreakStore, ARenameThatCannotCarryABackupKeepsTheOldPackage) {
    Break walk;
    walk.info()->setName("Walk");
    write(config("Walk"), *walk.json());
    write(state("Walk"), *walk.state()->json());
    const QByteArray large(256 * 1024, 'b');
    write(config("Walk") + ".backup", large);
    const ChildRun run = lumivex::testkit::runWithFileSizeLimit(128 * 1024, [&] {
        QStringList problems;
        manager->load();
        if (names() != QStringList{"Walk"}) return QStringList{"Walk not loaded"};
        manager->breaks()[0]->info()->setName("Stretch");
        manager->save(manager->breaks()[0]);
        if (!QFileInfo::exists(config("Stretch"))) problems << "the renamed break was not written";
        if (read(config("Walk") + ".backup") != large) problems << "the backup that could not go along was lost";
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("Keeping break package \"Walk.lumivexbreak\": not every backup in it could be kept in " +
                           package("Stretch")))
        << run.log.join('\n').toStdString();
}

// A rename takes along the backups a repair kept of the user's originals, and the log says where.
TEST_F(BreakStore, ARenameCarriesThePackagesBackups) {
    Break walk;
    walk.info()->setName("Walk");
    QJsonObject document = parsed(*walk.json());
    QJsonObject controls = document.value("controls").toObject();
    controls.insert("postponeMinutes1", 5000);
    document.insert("controls", controls);
    const QByteArray original = QJsonDocument(document).toJson();
    write(config("Walk"), original);
    write(state("Walk"), "{ not a run state");
    // One kept by an earlier repair.
    write(config("Walk") + ".backup-2", "earlier");

    manager->load();
    ASSERT_EQ(names(), QStringList{"Walk"});
    ASSERT_EQ(read(config("Walk") + ".backup"), original);
    ASSERT_EQ(read(state("Walk") + ".backup"), "{ not a run state");

    LogCapture logs;
    manager->breaks()[0]->info()->setName("Stretch");
    manager->save(manager->breaks()[0]);
    EXPECT_EQ(packages(), QStringList{"Stretch.lumivexbreak"});
    EXPECT_EQ(read(config("Stretch") + ".backup"), original);
    EXPECT_EQ(read(config("Stretch") + ".backup-2"), "earlier");
    EXPECT_EQ(read(state("Stretch") + ".backup"), "{ not a run state");
    EXPECT_TRUE(logs.contains("The backups of break package \"Walk.lumivexbreak\" are now kept in " + package("Stretch")))
        << logs.lines().join('\n').toStdString();

    // Moved once more, on a name taken ignoring case, they go along again.
    newBreak("Walk");
    manager->breaks()[0]->info()->setName("walk");
    manager->save(manager->breaks()[0]);
    EXPECT_EQ(read(config("walk 2") + ".backup"), original);
    EXPECT_EQ(read(state("walk 2") + ".backup"), "{ not a run state");
}

// A break whose only repair was a value brought within its range and that moves at its first save
// (its name is taken, ignoring case) takes its original along as the backup in its new package.
TEST_F(BreakStore, ABreakReadWithinItsBoundsKeepsItsOriginalWhenItMoves) {
    Break first;
    first.info()->setName("Walk");
    write(config("Walk"), *first.json());
    write(state("Walk"), *first.state()->json());
    Break second;
    second.info()->setName("walk");
    QJsonObject document = parsed(*second.json());
    QJsonObject controls = document.value("controls").toObject();
    controls.insert("postponeMinutes1", 5000);
    document.insert("controls", controls);
    const QByteArray original = QJsonDocument(document).toJson();
    write(config("walk"), original);
    write(state("walk"), *second.state()->json());

    manager->load();
    ASSERT_EQ(names(), (QStringList{"Walk", "walk 2"}));
    EXPECT_FALSE(QFileInfo::exists(package("walk")));
    EXPECT_EQ(read(config("walk 2") + ".backup"), original);
    EXPECT_EQ(parsed(read(config("walk 2"))).value("controls").toObject().value("postponeMinutes1"), QJsonValue(999));
}
