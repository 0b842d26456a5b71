// An old break file whose start shortcut cannot be read must still come in, without its shortcut:
// it is imported at launch, before anything else works, so a fault there stops every launch.
#include "core/tests/DamagedArchives.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace lumivex;

// Runs the whole launch path once for each archive form: writes an old file into a temporary group
// folder, lets a BreakManager load it, then checks the break in memory and the new file on disk.
TEST(DamagedVersion2Break, ImportsWithoutAShortcutWhoseArchiveHoldsANul) {
    const struct {
        const char* name;
        QByteArray archive;
    } cases[] = {
        {"XML", damaged::nulInXmlString()},
        {"binary UTF-16", damaged::nulInUtf16String()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir group;
        ASSERT_TRUE(QDir().mkpath(group.filePath("Breaks")));
        // Base64 is plain ASCII, so fromLatin1 loses nothing and the damage stays inside the
        // archive; the JSON around it remains valid.
        const QJsonObject document{
            {"config", QJsonObject{{"comments", "kept"},
                                   {"startShortcut", QJsonObject{{"string", QString::fromLatin1(c.archive.toBase64())}}}}},
            {"state", QJsonObject{}},
        };
        QFile file(group.filePath("Breaks/Walk.lvbreak"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(document).toJson());
        // Closing flushes the text to disk, which has to happen before the manager reads the
        // folder.
        file.close();

        // Must exist before load runs, or the line checked at the end would go unrecorded.
        testkit::LogCapture logs;
        BreakManager manager(QUrl::fromLocalFile(group.path()), [] { return QStringList(); },
                             std::make_shared<FileMenuHook>());
        manager.load();

        // Stops the case here if the import failed, since the next line indexes the list.
        ASSERT_EQ(manager.breaks().size(), 1u);
        const auto imported = manager.breaks()[0];
        // The comment sits beside the damaged shortcut in config, so it shows that only the
        // shortcut was given up.
        EXPECT_EQ(imported->info()->comments(), "kept");
        EXPECT_TRUE(imported->local()->startShortcut()->isEmpty());
        EXPECT_TRUE(QFileInfo::exists(group.filePath("Items/Walk.lumivexbreak/Config.json")));
        EXPECT_TRUE(logs.contains("Loaded old break file"));
    }
}
