/*
 * Checks path text functions and file operations against real files on disk. The pure text cases
 * run without a fixture; the others share PathHelpersTest, which supplies a temporary folder and
 * helpers to write, read and list files in it. A test lays out files, calls a function and
 * compares the answer as well as what is left on disk, so a right answer with a stray file beside
 * it still fails. The bundle path lives outside the fixture, so TearDown has to clear it after
 * each test. Two tests also create entries under the home folder.
 */
#include "core/PathHelpers.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

namespace lumivex {
namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder.
// QTemporaryDir deletes the folder and its content when the object goes, after TearDown.
class PathHelpersTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. That matters because
    // QTemporaryDir::path() is empty when creation failed, and path("b.txt") would then be
    // "/b.txt", at the root of the file system.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Runs after a failed assertion too. A bundle path left behind would change what <APP> stands
    // for in the tests that follow.
    void TearDown() override { setMainBundlePath({}); }

    // Joins plain text without cleaning it, so expected paths can be compared character by
    // character.
    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }
    // Creates missing parent folders first, so "sub/deeper/e.Aiff" needs no preparation. WriteOnly
    // truncates, so writing an existing name replaces its content. A failed ASSERT leaves this
    // helper only; the calling test carries on with the failure recorded.
    void write(const QString& relative, const QByteArray& content = "x") const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A missing file gives a marker text instead of a failure, so a table can expect absence like
    // any other content. An empty file gives an empty array and stays distinct from it.
    QByteArray read(const QString& relative) const {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Hidden entries are listed too, so a leftover dot file shows up in the comparison. The order
    // puts capitals first, as in "A.txt" before "a.txt", and expected lists must follow it.
    QStringList names() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
};

// Spaces are trimmed, leading full stops go, and slashes and colons turn into dashes: " ..a/b:c "
// is trimmed to "..a/b:c" and ends as "a-b-c". A name with nothing left, such as "...", becomes
// the given default.
TEST(PathText, CleaningFileNames) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {" ..a/b:c ", "a-b-c"},
        {"...", "Untitled"},
        {"   ", "Untitled"},
        {"", "Untitled"},
        {".hidden", "hidden"},
        {"a.b", "a.b"},
        {"/etc/passwd", "-etc-passwd"},
        {"\ttab ", "\ttab"},  // only spaces are trimmed
        {" . x", " x"},       // spaces are trimmed before the full stops go
    };
    for (const auto& c : cases)
        EXPECT_EQ(zarvo_stringByCleaningFilenameWithDefault(QString::fromUtf8(c.text), QStringLiteral("Untitled")),
                  QString::fromUtf8(c.expected))
            << c.text;
    const QString fallback = QStringLiteral("d");
    // The component is cleaned before it is joined: "../b:c" loses its full stops and becomes
    // "-b-c", so no step to the parent folder is left. The slash that ends "/a/" is not doubled.
    EXPECT_EQ(zarvo_stringByAppendingPathComponent(QStringLiteral("/a/"), QStringLiteral("../b:c"), fallback),
              QStringLiteral("/a/-b-c"));
    // A lone full stop cleans to nothing, so the fallback "d" takes its place; otherwise the
    // result would be the folder itself.
    EXPECT_EQ(zarvo_stringByAppendingPathComponent(QStringLiteral("/a"), QStringLiteral("."), fallback),
              QStringLiteral("/a/d"));
}

// Both functions must agree on where the extension starts: at the last full stop of the last
// component. So "a/b.tar.gz" has the name "b.tar" and gets its tilde before ".gz". A leading full
// stop starts no extension, one in a folder name is ignored, and a trailing slash is dropped
// first.
TEST(PathText, NamesWithoutExtensionAndBackupPaths) {
    const struct {
        const char* path;
        const char* name;
        const char* backup;
    } cases[] = {
        {"a/b.txt", "b", "a/b~.txt"},
        {"a/b", "b", "a/b~"},
        {"a/b.tar.gz", "b.tar", "a/b.tar~.gz"},
        {"a/.profile", ".profile", "a/.profile~"},
        {"a.d/b", "b", "a.d/b~"},
        {"a/b.txt/", "b", "a/b~.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zarvo_lastPathComponentWithoutExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
            << c.path;
        EXPECT_EQ(zarvo_backupFilePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.backup)) << c.path;
    }
}

// Numbers start at 2 and go before the extension: b.txt and "b 2.txt" exist, so the next free name
// is "b 3.txt". With a prefix word, the word alone is tried first. An existing "copy" in the name
// gets no special treatment, hence "c copy 2.txt".
TEST_F(PathHelpersTest, UniquePaths) {
    write("b.txt");
    write("b 2.txt");
    write("c copy.txt");
    QDir().mkdir(path("folder"));
    // The target is missing on purpose. QFileInfo::exists() follows links and would call this name
    // free, so the link itself has to be looked at.
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(path("dangling")).constData()), 0);
    const struct {
        const char* path;
        const char* prefix;
        const char* expected;
    } cases[] = {
        {"free.txt", "", "free.txt"},
        {"b.txt", "", "b 3.txt"},
        {"b.txt", "copy", "b copy.txt"},
        {"c.txt", "", "c.txt"},
        {"c copy.txt", "", "c copy 2.txt"},
        {"folder", "", "folder 2"},
        {"folder", "copy", "folder copy"},
        {"dangling", "", "dangling 2"},  // a stale link still takes the name
    };
    for (const auto& c : cases) {
        // An empty prefix in the table selects the form without a prefix argument.
        const QString prefix = QString::fromUtf8(c.prefix);
        const QString result = prefix.isEmpty() ? zarvo_uniquePath(path(c.path))
                                                : zarvo_uniquePathWithPrefix(path(c.path), prefix);
        EXPECT_EQ(result, path(c.expected)) << c.path << " / " << c.prefix;
    }
    write("c copy.txt");
    write("c.txt");
    // c.txt is created only after the table, because a row there expects it to be free. Now both
    // it and "c copy.txt" are taken, so the number follows the word.
    EXPECT_EQ(zarvo_uniquePathWithPrefix(path("c.txt"), QStringLiteral("copy")), path("c copy 2.txt"));
}

TEST_F(PathHelpersTest, ExpandingAndAbbreviatingPaths) {
    const QString home = QDir::homePath();
    // This folder is not created: the checks below compare path text and need nothing on disk.
    setMainBundlePath(path("Lumivex"));
    // Expansion also tidies the path: "/a/./b//c/" loses the "." step, the doubled slash and the
    // last slash. A parent step at the root has nowhere to go, so "/../a" gives "/a". An empty
    // path stays empty and does not become the current folder.
    const struct {
        QString path;
        QString expanded;
    } expansions[] = {
        {"~", home},
        {"~/Music/x.mp3", home + "/Music/x.mp3"},
        {"/a/./b//c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"a/../b", "a/../b"},  // relative paths keep their parent references
        {"<APP>/Sounds", path("Lumivex") + "/Sounds"},
        {"", ""},
    };
    for (const auto& c : expansions) EXPECT_EQ(zarvo_expandedPath(c.path), c.expanded) << c.path.toStdString();

    // A prefix counts only when it ends at a whole component. With a home of "/home/u", the path
    // "/home/uOther" must not turn into "~Other".
    const struct {
        QString path;
        QString abbreviated;
    } abbreviations[] = {
        {home, "~"},
        {home + "/Music", "~/Music"},
        {home + "Other", home + "Other"},
        {path("Lumivex") + "/Sounds/a.aiff", "<APP>/Sounds/a.aiff"},
        {"/usr/share", "/usr/share"},
    };
    for (const auto& c : abbreviations) {
        EXPECT_EQ(zarvo_abbreviatedPath(c.path), c.abbreviated) << c.path.toStdString();
        // The round trip needs rows that are already in clean form, since expansion also tidies
        // dots and slashes.
        EXPECT_EQ(zarvo_expandedPath(zarvo_abbreviatedPath(c.path)), c.path) << c.path.toStdString();
    }
}

// The answer is the expanded path, and creating the missing folders, several levels at once if
// needed, is a side effect of asking for it.
TEST_F(PathHelpersTest, ValidatedPathsCreateMissingFolders) {
    EXPECT_EQ(zarvo_validatedDirectoryPath(path("a/b/c")), path("a/b/c"));
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());

    setMainBundlePath(path("Bundle"));
    // The bundle folder does not exist yet, so <APP> has to be expanded before the chain of
    // folders is made.
    EXPECT_EQ(zarvo_validatedDirectoryPath(QStringLiteral("<APP>/Contents/Sounds")), path("Bundle/Contents/Sounds"));
    EXPECT_TRUE(QFileInfo(path("Bundle/Contents/Sounds")).isDir());

    // The home folder lies outside dir, so what this line creates is not removed with the fixture.
    EXPECT_EQ(zarvo_validatedDirectoryPath(QStringLiteral("~/Caches/lumivex")), QDir::homePath() + "/Caches/lumivex");
    EXPECT_TRUE(QFileInfo(QDir::homePath() + "/Caches/lumivex").isDir());

    // For a file path only the parent folders are made. The file stays absent, so a caller can
    // still tell a new file from an existing one.
    EXPECT_EQ(zarvo_validatedFilePath(path("x/y/file.txt")), path("x/y/file.txt"));
    EXPECT_TRUE(QFileInfo(path("x/y")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("x/y/file.txt")));

    EXPECT_EQ(zarvo_validatedDirectoryPath(QString()), QString());
    // A file in the way is left alone; the path is still answered.
    write("plain");
    // No folder can be made below a regular file, so a returned path is no proof that the folder
    // exists.
    EXPECT_EQ(zarvo_validatedDirectoryPath(path("plain/sub")), path("plain/sub"));
    EXPECT_EQ(read("plain"), QByteArray("x"));
}

TEST_F(PathHelpersTest, FileAttributes) {
    write("five.txt", "12345");
    QDir().mkdir(path("folder"));
    QDir().mkdir(path("Work.lvtheme"));
    // Both folders are empty, so their extension alone has to mark them as packages.
    QDir().mkdir(path("Break.LumivexBreak"));
    EXPECT_EQ(zarvo_fileSizeAtPath(path("five.txt")), 5);
    // A missing file has size 0, the same as an empty one, so the size cannot serve as a test for
    // existence.
    EXPECT_EQ(zarvo_fileSizeAtPath(path("missing")), 0);
    const auto modified = zarvo_fileModificationDateAtPath(path("five.txt"));
    // Must be fatal, because the next line dereferences the date.
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->toQDateTime(), QFileInfo(path("five.txt")).lastModified().toUTC());
    EXPECT_FALSE(zarvo_fileModificationDateAtPath(path("missing")));
    // Creation dates are tested for absence alone: not every file system records them, so a file
    // that exists may have none.
    EXPECT_FALSE(zarvo_fileCreationDateAtPath(path("missing")));

    // isDirectory is the answer without a second argument or with false. notPackage is the answer
    // with true, which turns packages away: "Work.lvtheme" gives true, then false.
    const struct {
        const char* name;
        bool isDirectory, notPackage;
    } cases[] = {
        {"folder", true, true},
        {"five.txt", false, false},
        {"missing", false, false},
        {"Work.lvtheme", true, false},
        {"Break.LumivexBreak", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zarvo_isDirectoryAtPath(path(c.name)), c.isDirectory) << c.name;
        EXPECT_EQ(zarvo_isDirectoryAtURL(QUrl::fromLocalFile(path(c.name))), c.isDirectory) << c.name;
        EXPECT_EQ(zarvo_isDirectoryAtPath(path(c.name), false), c.isDirectory) << c.name;
        EXPECT_EQ(zarvo_isDirectoryAtPath(path(c.name), true), c.notPackage) << c.name;
    }
    // This URL has the path "/", which does exist as a folder, so looking at the path without
    // checking for a local file would wrongly answer true.
    EXPECT_FALSE(zarvo_isDirectoryAtURL(QUrl(QStringLiteral("https://example.com/"))));
}

// The new name differs in letter case alone, and deleteExisting is false, so the item must not
// count as an obstacle to itself. The listing is compared because it shows the exact spelling.
TEST_F(PathHelpersTest, RenamingOnlyTheLetterCase) {
    write("Readme.txt", "content");
    testkit::VirtualClock clock;
    QString error;
    EXPECT_TRUE(zarvo_renameItemAtPath(path("Readme.txt"), QStringLiteral("README.txt"), false, &error, clock));
    EXPECT_EQ(names(), QStringList{"README.txt"});
    EXPECT_EQ(read("README.txt"), QByteArray("content"));

    // Continues with the file renamed above, so it depends on the first rename having worked.
    EXPECT_TRUE(zarvo_renameItemAtURL(QUrl::fromLocalFile(path("README.txt")), QStringLiteral("readme.TXT"), false,
                                      &error, clock));
    EXPECT_EQ(names(), QStringList{"readme.TXT"});
}

TEST_F(PathHelpersTest, RenamingOntoATakenName) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        bool deleteExisting;
        bool succeeds;
        // Must follow the order of names(), capitals first.
        QStringList namesAfter;
        // Content found under the new name afterwards; "<missing>" is what read() answers when
        // nothing is there.
        QByteArray targetContent;
    } cases[] = {
        {"free name", "a.txt", "c.txt", false, true, {"b.txt", "c.txt"}, "A"},
        {"taken, kept", "a.txt", "b.txt", false, false, {"a.txt", "b.txt"}, "B"},
        {"taken, replaced", "a.txt", "b.txt", true, true, {"b.txt"}, "A"},
        // On this case-sensitive file system the other letter case is a different file: a failed
        // rename must not leave the item under its temporary name.
        {"other case taken, kept", "a.txt", "A.txt", false, false, {"A.txt", "a.txt", "b.txt"}, "other"},
        {"other case taken, replaced", "a.txt", "A.txt", true, true, {"A.txt", "b.txt"}, "A"},
        {"missing item", "none.txt", "c.txt", false, false, {"a.txt", "b.txt"}, "<missing>"},
    };
    for (const auto& c : cases) {
        // Each row starts from an emptied folder. QFile::remove suffices because the rows create
        // plain files and no folders.
        for (const QString& name : names()) QFile::remove(path(name));
        write("a.txt", "A");
        write("b.txt", "B");
        // Relies on a file system that tells letter cases apart; elsewhere this would overwrite
        // a.txt.
        if (QString::fromLatin1(c.to) == QStringLiteral("A.txt")) write("A.txt", "other");
        QString error;
        EXPECT_EQ(zarvo_renameItemAtPath(path(c.from), QString::fromLatin1(c.to), c.deleteExisting, &error), c.succeeds)
            << c.name;
        // Result and message must agree: a success with a message fails here, and so does a
        // failure without one. Declaring error inside the loop keeps one row's message out of the
        // next.
        EXPECT_EQ(error.isEmpty(), c.succeeds) << c.name << ": " << error.toStdString();
        EXPECT_EQ(names(), c.namesAfter) << c.name;
        EXPECT_EQ(read(QString::fromLatin1(c.to)), c.targetContent) << c.name;
    }
}

TEST_F(PathHelpersTest, ReplacingAFileByItsWorkingCopy) {
    // The usual save: the new version replaces the old, which stays under the working name.
    write("notes.txt", "old");
    // The working name has one extra character before the extension: "notes_.txt" belongs to
    // "notes.txt", and "first-.json" below to "first.json".
    write("notes_.txt", "new");
    // This is the name that the backup pattern "b~.txt" gives for notes_.txt. A leftover there
    // must not stop the swap, and the listing below requires it to be gone.
    write("notes_~.txt", "stale swap");
    QString error;
    EXPECT_TRUE(zarvo_renameWorkingFile(path("notes_.txt"), true, &error)) << error.toStdString();
    EXPECT_EQ(names(), (QStringList{"notes.txt", "notes_.txt"}));
    EXPECT_EQ(read("notes.txt"), QByteArray("new"));
    EXPECT_EQ(read("notes_.txt"), QByteArray("old"));

    // The first save: there is no final file yet.
    write("first-.json", "{}");
    EXPECT_TRUE(zarvo_renameWorkingFile(path("first-.json"), true));
    EXPECT_EQ(read("first.json"), QByteArray("{}"));
    EXPECT_FALSE(QFileInfo::exists(path("first-.json")));

    // A failed save drops the working copy and keeps the final file.
    EXPECT_TRUE(zarvo_renameWorkingFile(path("notes_.txt"), false));
    EXPECT_EQ(names(), (QStringList{"first.json", "notes.txt"}));
    EXPECT_EQ(read("notes.txt"), QByteArray("new"));

    EXPECT_FALSE(zarvo_renameWorkingFile(path("gone_.txt"), true, &error));
    EXPECT_FALSE(error.isEmpty());

    // A missing working copy leaves the final file where it is.
    error.clear();
    // Unlike gone_.txt, this name has a final file that could be lost if it were moved aside
    // before the working copy is found missing. The message from the failure above is cleared
    // first, or the next check would pass on old text.
    EXPECT_FALSE(zarvo_renameWorkingFile(path("notes_.txt"), true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(names(), (QStringList{"first.json", "notes.txt"}));
    EXPECT_EQ(read("notes.txt"), QByteArray("new"));
}

TEST_F(PathHelpersTest, RemovingWhatExists) {
    write("file.txt");
    write("folder/inner/deep.txt");
    // The link leads to a folder with content, so a recursive removal that followed it would
    // delete deep.txt.
    ASSERT_EQ(::symlink(QFile::encodeName(path("folder")).constData(), QFile::encodeName(path("link")).constData()), 0);
    // Absence counts as success, since the outcome asked for is already there.
    EXPECT_TRUE(zarvo_removeFileIfExistsAtPath(path("missing")));
    EXPECT_TRUE(zarvo_removeFileIfExistsAtPath(path("link")));  // the link goes, not what it points to
    EXPECT_TRUE(QFileInfo(path("folder/inner/deep.txt")).exists());
    EXPECT_TRUE(zarvo_removeFileIfExistsAtPath(path("file.txt")));
    EXPECT_TRUE(zarvo_removeFileIfExistsAtPath(path("folder")));
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(PathHelpersTest, CopiesWithASuffix) {
    write("b.txt", "one");
    QString error;
    // An empty suffix is refused because the copy would land on its own source.
    EXPECT_FALSE(zarvo_copyPath(path("b.txt"), QString(), false, &error));
    EXPECT_FALSE(zarvo_copyPath(path("missing.txt"), QStringLiteral(" copy"), false, &error));
    EXPECT_EQ(names(), QStringList{"b.txt"});

    EXPECT_TRUE(zarvo_copyPath(path("b.txt"), QStringLiteral(" copy"), false, &error));
    EXPECT_EQ(read("b copy.txt"), QByteArray("one"));

    // New content in the source shows which call wrote the copy: it still reads "one" after the
    // refusal and "two" once replacing is allowed.
    write("b.txt", "two");
    EXPECT_FALSE(zarvo_copyPath(path("b.txt"), QStringLiteral(" copy"), false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read("b copy.txt"), QByteArray("one"));
    EXPECT_TRUE(zarvo_copyPath(path("b.txt"), QStringLiteral(" copy"), true, &error));
    EXPECT_EQ(read("b copy.txt"), QByteArray("two"));

    // A package is a folder, so the copy has to include its content, while the suffix still goes
    // before ".lvtheme".
    write("Pack.lvtheme/Info.json", "{}");
    EXPECT_TRUE(zarvo_backupPath(path("Pack.lvtheme")));
    EXPECT_TRUE(zarvo_backupPath(path("Pack.lvtheme")));  // an older backup is replaced
    EXPECT_EQ(read("Pack backup.lvtheme/Info.json"), QByteArray("{}"));
}

TEST_F(PathHelpersTest, ListingFoldersInFileManagerOrder) {
    // Plain character order would put "file10" before "file2" and "Chime" before "a.aiff". The
    // expected lists need numbers compared by value and letter case ignored.
    for (const char* name : {"file10.mp3", "a.aiff", "b.MP3", "c.txt", "file2.mp3", ".hidden.mp3", "sub/d.mp3",
                             "sub/deeper/e.Aiff", "Chime.caf"})
        write(QString::fromLatin1(name));
    const QString folder = dir.path();
    const auto full = [&](const QStringList& entries) {
        QStringList result;
        for (const QString& entry : entries) result.append(folder + QLatin1Char('/') + entry);
        return result;
    };
    // Case is ignored on both sides: "AIFF" finds a.aiff and "mp3" finds b.MP3. Hidden files are
    // listed as well.
    EXPECT_EQ(zarvo_pathsWithExtensions({"AIFF", "mp3"}, folder, false),
              full({".hidden.mp3", "a.aiff", "b.MP3", "file2.mp3", "file10.mp3"}));
    EXPECT_EQ(zarvo_pathsWithExtensions({"AIFF", "mp3"}, folder, true),
              full({".hidden.mp3", "a.aiff", "b.MP3", "file2.mp3", "file10.mp3", "sub/d.mp3", "sub/deeper/e.Aiff"}));
    EXPECT_EQ(zarvo_pathsWithExtension(QStringLiteral("caf"), folder, false), full({"Chime.caf"}));
    // An empty extension filters nothing, so even the folder "sub" is in the answer.
    EXPECT_EQ(zarvo_pathsWithExtension(QString(), folder, false), zarvo_pathsAtPath(folder, false));
    EXPECT_EQ(zarvo_pathsAtPath(folder, false),
              full({".hidden.mp3", "a.aiff", "b.MP3", "c.txt", "Chime.caf", "file2.mp3", "file10.mp3", "sub"}));
    // A filename here means the whole name without its extension, in any letter case: "d" finds
    // sub/d.mp3 but not the folder sub/deeper.
    EXPECT_EQ(zarvo_pathsWithFilenames({"CHIME", "d"}, folder, true), full({"Chime.caf", "sub/d.mp3"}));
    // e.Aiff lies two levels down and this search stays at the top, so the answer is an empty
    // list.
    EXPECT_EQ(zarvo_pathsWithFilename(QStringLiteral("e"), folder, false), QStringList{});
    EXPECT_EQ(zarvo_pathsWithFilename(QString(), folder, false), zarvo_pathsAtPath(folder, false));

    // A missing folder and a plain file give no list at all, which callers can tell apart from an
    // empty one.
    EXPECT_FALSE(zarvo_pathsAtPath(path("missing"), false));
    EXPECT_FALSE(zarvo_pathsAtPath(path("c.txt"), false));

    // The folder is expanded before listing, and answers carry the expanded form.
    QDir().mkpath(QDir::homePath() + "/Sounds");
    QFile(QDir::homePath() + "/Sounds/x.wav").open(QIODevice::WriteOnly);
    // The trailing "/." must be gone from the answers. The exact comparison also needs x.wav to be
    // the one wav file directly in that folder.
    EXPECT_EQ(zarvo_pathsWithExtension(QStringLiteral("wav"), QStringLiteral("~/Sounds/."), false),
              QStringList{QDir::homePath() + "/Sounds/x.wav"});
}

}  // namespace
}  // namespace lumivex
