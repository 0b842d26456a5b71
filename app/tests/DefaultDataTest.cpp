/*
 * Checks how shipped sounds and scripts are copied from a bundle folder into the user's group
 * folder, and what later runs leave alone. The first tests build both folders in a temporary
 * directory, run an installer on them and compare the resulting files, the fake trash and the log.
 * What one run tells the next passes through the manifest, a JSON array of shipped names already
 * handled. The later fixtures go through the application delegate instead, with a fake scheduler
 * and a queue whose time the test advances. The last test reads the real resource folders.
 */
#include "ShellFixture.h"

#include "app/DefaultDataInstaller.h"
#include "platform/testing/Printers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace lumivex::testkit {
namespace {

class DefaultDataTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so dir has to be declared first: members are initialised in declaration
    // order.
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>(dir.filePath("trash"));
    LogCapture log;

    QString bundle(const QString& relative = {}) const { return dir.filePath("bundle/" + relative); }
    QString group(const QString& relative = {}) const { return dir.filePath("group/" + relative); }
    // Each call makes a new installer, so a second run in a test knows only what the first left on
    // disk, as after a restart.
    DefaultDataInstaller installer() const { return DefaultDataInstaller(trash, dir.filePath("bundle"), dir.filePath("group")); }

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that is missing or cannot be opened reads as empty bytes, so a comparison with
    // expected contents fails without a separate existence check.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList manifest(const QString& folder) {
        QStringList names;
        for (const auto& v : QJsonDocument::fromJson(read(folder + "/Manifest.lvupdates")).array()) names << v.toString();
        return names;
    }
    // Hidden entries are listed too, so a stray dot file would fail the comparison; sorting by
    // name makes the order predictable.
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
};

// The manifest keeps the full shipped name, "Chime [v2].wav", while the file on disk loses its
// tag. On the second run both names are already in the manifest, so the deleted Gong.wav is not
// restored and the edited Chime.wav is not overwritten.
TEST_F(DefaultDataTest, InstallsUntaggedCopiesAndRemembersThemInTheManifest) {
    write(bundle("Sounds/Chime [v2].wav"), "chime 2");
    write(bundle("Sounds/Gong.wav"), "gong");
    installer().installDefaultDataFromFolderNamed("Sounds");
    EXPECT_EQ(entries(group("Sounds")), (QStringList{"Chime.wav", "Gong.wav", "Manifest.lvupdates"}));
    EXPECT_EQ(read(group("Sounds/Chime.wav")), "chime 2");
    EXPECT_EQ(manifest(group("Sounds")), (QStringList{"Chime [v2].wav", "Gong.wav"}));

    // The user deletes one and changes the other: neither comes back, and nothing is rewritten.
    QFile::remove(group("Sounds/Gong.wav"));
    write(group("Sounds/Chime.wav"), "mine");
    // Taken after the first run; an equal time afterwards shows that a run with nothing new does
    // not write the manifest again.
    const auto before = QFileInfo(group("Sounds/Manifest.lvupdates")).lastModified();
    installer().installDefaultDataFromFolderNamed("Sounds");
    EXPECT_EQ(entries(group("Sounds")), (QStringList{"Chime.wav", "Manifest.lvupdates"}));
    EXPECT_EQ(read(group("Sounds/Chime.wav")), "mine");
    EXPECT_EQ(QFileInfo(group("Sounds/Manifest.lvupdates")).lastModified(), before);
    EXPECT_TRUE(trash->trashed.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
}

// The manifest knows "Chime [v1].wav" but not "Chime [v2].wav", so the v2 item counts as new and
// the old Chime.wav goes to the trash to make way for it. "was Bell" gives a former name without
// its extension; .wav is taken from the shipped name, giving Bell.wav.
TEST_F(DefaultDataTest, NewVersionReplacesTheOldCopyAndFormerNamesGoToTheTrash) {
    write(bundle("Sounds/Chime [v2].wav"), "chime 2");
    write(bundle("Sounds/Ding [v3; was Bell].wav"), "ding 3");
    write(group("Sounds/Chime.wav"), "chime 1");
    write(group("Sounds/Bell.wav"), "bell");
    write(group("Sounds/Manifest.lvupdates"), R"(["Chime [v1].wav"])");
    installer().installDefaultDataFromFolderNamed("Sounds");
    EXPECT_EQ(read(group("Sounds/Chime.wav")), "chime 2");
    EXPECT_EQ(read(group("Sounds/Ding.wav")), "ding 3");
    EXPECT_FALSE(QFile::exists(group("Sounds/Bell.wav")));
    EXPECT_EQ(trash->trashed, (QStringList{"Chime.wav", "Bell.wav"}));
    EXPECT_EQ(manifest(group("Sounds")), (QStringList{"Chime [v1].wav", "Chime [v2].wav", "Ding [v3; was Bell].wav"}));
}

TEST_F(DefaultDataTest, OnlyLeftoverTaggedCopiesOfShippedItemsGoToTheTrash) {
    write(bundle("Scripts/Lock Screen [v2].sh"), "lock");
    write(group("Scripts/Lock Screen [v1].sh"), "old lock");         // ours, left by an older version
    write(group("Scripts/Demo [very long].sh"), "user's");           // the user's own, merely similar
    write(group("Scripts/Other [v1].sh"), "user's too");             // tagged, but not a name we ship
    write(group("Scripts/Lock Screen [v1] copy.sh"), "user's copy");  // not of the tagged form
    installer().installDefaultDataFromFolderNamed("Scripts", group("Scripts"));
    EXPECT_EQ(trash->trashed, QStringList{"Lock Screen [v1].sh"});
    EXPECT_EQ(entries(group("Scripts")), (QStringList{"Demo [very long].sh", "Lock Screen [v1] copy.sh",
                                                      "Lock Screen.sh", "Manifest.lvupdates", "Other [v1].sh"}));
    // write() does not make the bundle file executable, so the permission has to come from the
    // install.
    EXPECT_TRUE(QFileInfo(group("Scripts/Lock Screen.sh")).isExecutable());
}

// Seen from group/Sounds, "../keep.wav" would be group/keep.wav, "../../outside/keep.wav" the file
// in the outside folder, and ".." the group folder itself. Only Old.wav is a plain name of an
// existing file, so it alone is trashed, even though the user changed it.
TEST_F(DefaultDataTest, ObsoleteItemsGoToTheTrashButNamesMustStayInsideTheFolder) {
    QDir().mkpath(dir.filePath("outside"));
    write(dir.filePath("outside/keep.wav"), "outside");
    write(dir.filePath("group/keep.wav"), "group");
    write(bundle("Sounds/Obsolete.json"), R"(["Old.wav", "../../outside/keep.wav", "..", "../keep.wav", "Missing.wav"])");
    write(group("Sounds/Old.wav"), "changed by the user");
    // The same way out of the folder, through a former name: with no extension to add, "was .."
    // would point at the group folder. The item itself is still installed as Ding.
    write(bundle("Sounds/Ding [v1; was ..]"), "ding");
    installer().installDefaultDataFromFolderNamed("Sounds");
    EXPECT_EQ(trash->trashed, QStringList{"Old.wav"});
    EXPECT_TRUE(QFile::exists(dir.filePath("outside/keep.wav")));
    EXPECT_TRUE(QFile::exists(dir.filePath("group/keep.wav")));
    EXPECT_EQ(read(group("Sounds/Ding")), "ding");
    EXPECT_TRUE(QFileInfo(dir.filePath("group")).isDir());
    EXPECT_FALSE(entries(group("Sounds")).contains("Obsolete.json"));
}

TEST_F(DefaultDataTest, DirectoriesAreSkippedOnlyForTopLevelScripts) {
    write(bundle("Scripts/Tool.sh"), "tool");
    write(bundle("Scripts/Break Actions/Inner.sh"), "inner");
    write(bundle("Sounds/Pack/Inner.wav"), "inner sound");
    installer().installDefaultDataFromFolderNamed("Scripts", group("Scripts"));
    // The third argument picks a subfolder, which gets a manifest of its own inside
    // group/Scripts/Break Actions.
    installer().installDefaultDataFromFolderNamed("Scripts", group("Scripts"), QString("Break Actions"));
    installer().installDefaultDataFromFolderNamed("Sounds");
    EXPECT_EQ(entries(group("Scripts")), (QStringList{"Break Actions", "Manifest.lvupdates", "Tool.sh"}));
    EXPECT_EQ(entries(group("Scripts/Break Actions")), (QStringList{"Inner.sh", "Manifest.lvupdates"}));
    EXPECT_EQ(read(group("Sounds/Pack/Inner.wav")), "inner sound");
}

// A manifest that cannot be parsed does not stop the install: Gong.wav is treated as new, and the
// file is replaced with a valid array.
TEST_F(DefaultDataTest, UnreadableManifestCountsAsEmptyAndIsLogged) {
    write(bundle("Sounds/Gong.wav"), "gong");
    write(group("Sounds/Manifest.lvupdates"), "not json");
    installer().installDefaultDataFromFolderNamed("Sounds");
    EXPECT_EQ(manifest(group("Sounds")), QStringList{"Gong.wav"});
    EXPECT_TRUE(log.contains("install default data: Sounds (null); error: ")) << log.lines().join("\n").toStdString();
}

TEST_F(DefaultDataTest, LegacyScriptsMoveIntoBreakActionsOnce) {
    write(group("Scripts/a.sh"), "a");
    write(group("Scripts/b.py"), "b");
    write(group("Scripts/notes.txt"), "notes");
    installer().migrateLegacyBreakActionScripts(group("Scripts"));
    EXPECT_EQ(entries(group("Scripts")), (QStringList{"Break Actions", "notes.txt"}));
    EXPECT_EQ(entries(group("Scripts/Break Actions")), (QStringList{"a.sh", "b.py"}));
    // Added after Break Actions was made, so the second call leaves it where it is.
    write(group("Scripts/c.sh"), "c");
    installer().migrateLegacyBreakActionScripts(group("Scripts"));
    EXPECT_TRUE(QFile::exists(group("Scripts/c.sh")));
}

// The tag is what stands between "[v" and "]", so it includes a "; was" part, as in "3; was Bell".
// Without the closing bracket there is no tag and the name is kept whole.
TEST(TagTest, VersionTagsAndInstalledNames) {
    struct Case {
        const char* name;
        const char* installed;
        std::optional<QString> tag;
    };
    for (const Case& c : {Case{"Chime [v2].wav", "Chime.wav", QString("2")}, Case{"Gong.wav", "Gong.wav", std::nullopt},
                          Case{"Ding [v3; was Bell].aiff", "Ding.aiff", QString("3; was Bell")},
                          Case{"Open [v2", "Open [v2", std::nullopt}}) {
        EXPECT_EQ(DefaultDataInstaller::installedName(c.name), QString(c.installed)) << c.name;
        EXPECT_EQ(DefaultDataInstaller::versionTag(c.name), c.tag) << c.name;
    }
}

// ---- The scripts folder as the launch sees it ----

class ScriptsInstallTest : public ShellFixture {};

TEST_F(ScriptsInstallTest, UnwritableScriptsFolderIsSkippedAndKeptInTheSettings) {
    const QString scripts = path("scripts");
    QDir().mkpath(scripts);
    scheduler->scripts = QUrl::fromLocalFile(scripts);
    QDir().mkpath(path("bundle/Scripts"));
    QFile(path("bundle/Scripts/Tool.sh")).open(QIODevice::WriteOnly);
    // As an unmounted volume would: the folder cannot be written now.
    QFile::setPermissions(scripts, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool root = ::geteuid() == 0;
    if (root) QDir().rmdir(scripts);  // root writes anywhere: a missing folder stands in
    makeDelegate();
    delegate->installScripts();
    EXPECT_TRUE(log.contains("Unable to write to scripts folder: "));
    EXPECT_FALSE(QFile::exists(scripts + "/Tool.sh"));
    EXPECT_FALSE(scheduler->calls.contains("saveSettings"));
    EXPECT_EQ(scheduler->scriptsDirectoryURL(), QUrl::fromLocalFile(scripts));
    QFile::setPermissions(scripts, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ScriptsInstallTest, WritableScriptsFolderGetsTheShippedScripts) {
    const QString scripts = path("scripts");
    QDir().mkpath(scripts);
    QDir().mkpath(path("bundle/Scripts"));
    QFile(path("bundle/Scripts/Tool [v1].sh")).open(QIODevice::WriteOnly);
    scheduler->scripts = QUrl::fromLocalFile(scripts);
    makeDelegate();
    delegate->installScripts();
    // The bundle has no Break Actions folder, so the one here was made by installScripts itself.
    EXPECT_EQ(QDir(scripts).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{"Break Actions", "Manifest.lvupdates", "Tool.sh"}));
}

// The running program: sounds that found no room at launch come as soon as there is room, told
// once when they fail and once when they are in, not at every try between.
class SoundsInstallTest : public ShellFixture {};

TEST_F(SoundsInstallTest, SoundsThatFoundNoRoomAtLaunchComeWithoutARestart) {
    QDir().mkpath(path("bundle/Sounds"));
    QFile chime(path("bundle/Sounds/Chime [v1].wav"));
    ASSERT_TRUE(chime.open(QIODevice::WriteOnly));
    chime.write("chime");
    chime.close();
    makeDelegate();
    // Nothing can be made where the sounds go.
    QFile blocker(groupPath() + "/Sounds");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    delegate->installDefaultSounds();
    // 180 seconds leave room for several tries, since 60 are enough for one below; still only one
    // failure line is logged.
    queue->advance(180);
    EXPECT_EQ(log.lines().filter("install default data: Sounds").size(), 1) << log.lines().join("\n").toStdString();

    QFile::remove(groupPath() + "/Sounds");
    queue->advance(60);
    EXPECT_TRUE(QFile::exists(groupPath() + "/Sounds/Chime.wav"));
    EXPECT_TRUE(log.contains("Installed the default sounds, which found no room before"));
    // In for good: the user's own choices are not undone by further tries.
    QFile::remove(groupPath() + "/Sounds/Chime.wav");
    queue->advance(600);
    EXPECT_FALSE(QFile::exists(groupPath() + "/Sounds/Chime.wav"));
}

TEST(ShippedDataTest, EveryShippedItemHasAnInstallableName) {
    for (const char* folder : {"Sounds", "Scripts"}) {
        const QStringList names = QDir(QStringLiteral(LUMIVEX_RESOURCES "/") + QLatin1String(folder)).entryList(QDir::Files);
        // An empty listing, from a wrong resource path say, would let the loop below pass without
        // checking anything.
        EXPECT_FALSE(names.isEmpty()) << folder;
        for (const QString& name : names) {
            // The manifest goes by shipped name, so an item without a version tag could not bring
            // new contents under the same name to users who already have it.
            EXPECT_TRUE(DefaultDataInstaller::versionTag(name).has_value()) << name.toStdString();
            EXPECT_TRUE(DefaultDataInstaller::isSinglePathComponent(DefaultDataInstaller::installedName(name)));
        }
    }
}

}  // namespace
}  // namespace lumivex::testkit
