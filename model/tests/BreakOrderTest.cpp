// The order of the breaks is kept in the settings' break priorities, so that a restart lists the
// breaks as they were shown before it, whatever their names.
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/Synced.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace lumivex {
namespace {

// One group folder, and the two stores over it as a launch makes and loads them.
class BreakOrder : public ::testing::Test {
protected:
    struct Launch {
        std::shared_ptr<SettingsManager> settings;
        std::shared_ptr<BreakManager> breaks;
    };

    void SetUp() override {
        static int counter = 0;
        group = QStringLiteral("com.lumivex.order-test%1").arg(++counter);
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(group);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    Launch launch() {
        Launch run;
        run.settings = std::make_shared<SettingsManager>(
            BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", group}}), std::make_shared<testkit::VirtualClock>());
        run.breaks = std::make_shared<BreakManager>(run.settings->groupContainerURL(),
                                                    BreakManager::prioritiesOf(run.settings),
                                                    std::make_shared<FileMenuHook>());
        run.settings->load();
        run.breaks->load();
        return run;
    }

    // A new break as the program makes one: added, then saved by the caller.
    static std::shared_ptr<Break> make(const Launch& run, const QString& name) {
        auto breakModel = std::make_shared<Break>();
        breakModel->info()->setName(name);
        run.breaks->add(breakModel);
        run.breaks->save(breakModel);
        return breakModel;
    }

    static std::shared_ptr<Break> find(const Launch& run, const QString& name) {
        for (const auto& b : run.breaks->breaks())
            if (b->info()->name() == name) return b;
        ADD_FAILURE() << "no break " << name.toStdString();
        return std::make_shared<Break>();
    }

    static QStringList names(const Launch& run) {
        QStringList result;
        for (const auto& b : run.breaks->breaks()) result.append(b->info()->name());
        return result;
    }

    static QStringList identifiers(const Launch& run) {
        QStringList result;
        for (const auto& b : run.breaks->breaks()) result.append(b->info()->identifier());
        return result;
    }

    QString settingsPath() const { return folder + "/Library/Settings.lumivexsettings"; }

    // The break priorities in the settings file on disk.
    QStringList storedPriorities() const {
        QFile file(settingsPath());
        if (!file.open(QIODevice::ReadOnly)) return {"(no settings file)"};
        QStringList result;
        const QJsonArray list =
            QJsonDocument::fromJson(file.readAll()).object().value("synced").toObject().value("breakPriorities").toArray();
        for (const QJsonValue& value : list) result.append(value.toString());
        return result;
    }

    QByteArray settingsBytes() const {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A package as a previous run wrote it, with a fixed identifier.
    void writePackage(const QString& name, const QString& identifier, const QByteArray& config = {}) const {
        Break breakModel;
        breakModel.info()->setName(name);
        breakModel.info()->setIdentifier(identifier);
        const QString package = folder + "/Items/" + name + ".lumivexbreak";
        QDir().mkpath(package);
        QFile configFile(package + "/Config.json");
        ASSERT_TRUE(configFile.open(QIODevice::WriteOnly));
        configFile.write(config.isNull() ? *breakModel.json() : config);
        QFile stateFile(package + "/State.json");
        ASSERT_TRUE(stateFile.open(QIODevice::WriteOnly));
        stateFile.write(*breakModel.state()->json());
    }

    // A settings file as a previous run wrote it, with these break priorities.
    void writeSettings(const QStringList& priorities) const {
        SettingsManager store(BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", group}}),
                              std::make_shared<testkit::VirtualClock>());
        store.load();
        store.settings()->synced()->setBreakPriorities(priorities);
        store.save();
    }

    QString group;
    QString folder;
};

TEST_F(BreakOrder, BreaksKeepTheOrderTheyWereMadeInAcrossARestart) {
    {
        const Launch first = launch();
        for (const char* name : {"Normal", "Micro", "Aardvark"}) make(first, name);
        EXPECT_EQ(names(first), (QStringList{"Normal", "Micro", "Aardvark"}));
        EXPECT_EQ(storedPriorities(), identifiers(first));
    }
    {
        const Launch second = launch();
        EXPECT_EQ(names(second), (QStringList{"Normal", "Micro", "Aardvark"}));
        // A copy of a break comes last; a deleted break leaves the order.
        make(second, "Micro copy");
        const auto micro = find(second, "Micro");
        second.breaks->deleteBreak(micro);
        EXPECT_EQ(names(second), (QStringList{"Normal", "Aardvark", "Micro copy"}));
        EXPECT_EQ(storedPriorities(), identifiers(second));
        // A break that comes back (an undone delete) is listed last, and kept there.
        second.breaks->add(micro);
        second.breaks->save(micro);
    }
    const Launch third = launch();
    EXPECT_EQ(names(third), (QStringList{"Normal", "Aardvark", "Micro copy", "Micro"}));
    EXPECT_EQ(storedPriorities(), identifiers(third));
}

TEST_F(BreakOrder, ASettingsFileThatMissesBreaksGetsTheOrderTheyLoadInOnce) {
    struct Case {
        const char* label;
        QStringList priorities;  // "X" names no break here
        QStringList loaded;      // the names, in the order of the list after loading
        QStringList written;     // the identifiers the settings file then holds
    };
    // Packages: Normal (N), Micro (M), Aardvark (A); a folder listing gives A, M, N.
    const Case cases[] = {
        {"empty", {}, {"Aardvark", "Micro", "Normal"}, {"A", "M", "N"}},
        {"one missing", {"N", "M"}, {"Normal", "Micro", "Aardvark"}, {"N", "M", "A"}},
        {"only one named", {"N"}, {"Normal", "Aardvark", "Micro"}, {"N", "A", "M"}},
        // What the list names besides the loaded breaks stays where it stood.
        {"an unknown one", {"X", "M"}, {"Micro", "Aardvark", "Normal"}, {"X", "M", "A", "N"}},
        {"an unknown one last", {"N", "X"}, {"Normal", "Aardvark", "Micro"}, {"N", "X", "A", "M"}},
        {"named twice", {"M", "N", "M"}, {"Micro", "Normal", "Aardvark"}, {"M", "N", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(folder).removeRecursively();
        writePackage("Normal", "N");
        writePackage("Micro", "M");
        writePackage("Aardvark", "A");
        writeSettings(c.priorities);

        {
            const Launch first = launch();
            EXPECT_EQ(names(first), c.loaded);
            EXPECT_EQ(storedPriorities(), c.written);
        }
        // Written once: the next launch finds every break named and writes nothing.
        const QByteArray written = settingsBytes();
        const Launch second = launch();
        EXPECT_EQ(names(second), c.loaded);
        EXPECT_EQ(settingsBytes(), written);
    }
}

TEST_F(BreakOrder, ABreakThatCannotBeReadKeepsItsPlaceUntilItCanBe) {
    writePackage("Normal", "N");
    writePackage("Held", "H", "{\"format\": 1, ");
    writePackage("Micro", "M");
    writeSettings({"N", "H", "M"});
    {
        const Launch first = launch();
        EXPECT_EQ(names(first), (QStringList{"Normal", "Micro"}));
        make(first, "Aardvark");
        first.breaks->deleteBreak(find(first, "Normal"));
        EXPECT_EQ(names(first), (QStringList{"Micro", "Aardvark"}));
        const QStringList stored = storedPriorities();
        ASSERT_EQ(stored.size(), 3);
        EXPECT_EQ(stored.mid(0, 2), (QStringList{"H", "M"}));
    }
    // The file is mended (a later version read it, or the user did).
    writePackage("Held", "H");
    const Launch second = launch();
    EXPECT_EQ(names(second), (QStringList{"Held", "Micro", "Aardvark"}));
}

}  // namespace
}  // namespace lumivex
