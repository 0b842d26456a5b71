#include "platform/Installation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace Installation = lumivex::Installation;
using Installation::ProgramKind;

namespace {

// An installed tree under "prefix", a build tree with its source data, a folder for the variable,
// and folders that look like one of them but are not.
struct Trees {
    QTemporaryDir dir;
    Trees() {
        for (const char* folder : {"prefix/bin", "prefix/libexec/lumivex", "prefix/share/lumivex", "prefix/xbin",
                                   "build/bin", "build/app", "build-other/bin", "source/resources", "env",
                                   "loose/bin", "loose/libexec/lumivex"})
            QDir().mkpath(path(folder));
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    Installation::Layout layout(const QString& executableFolder, const QString& environment) const {
        return {path(executableFolder), path("build"), path("source/resources"), "bin", "libexec/lumivex",
                "share/lumivex", environment};
    }
};

TEST(Installation, DataAndProgramsAreFoundInstalledThenInTheBuildFolderThenByTheVariable) {
    const Trees trees;
    const QString env = trees.path("env");
    struct Case {
        const char* running;      // the running program's folder
        QString environment;      // LUMIVEX_DATA_DIR
        const char* data;         // "" for none
        const char* command;      // where lumivex is looked for
        const char* helper;       // where lumivex-break is looked for
    };
    const Case cases[] = {
        // Installed: the variable does not redirect it, from either of its two folders.
        {"prefix/bin", env, "prefix/share/lumivex", "prefix/bin/lumivex", "prefix/libexec/lumivex/lumivex-break"},
        {"prefix/libexec/lumivex", env, "prefix/share/lumivex", "prefix/bin/lumivex",
         "prefix/libexec/lumivex/lumivex-break"},
        // The build folder's programs and test programs use the source tree's data, even with the variable.
        {"build/bin", env, "source/resources", "build/bin/lumivex", "build/bin/lumivex-break"},
        {"build/app", {}, "source/resources", "build/app/lumivex", "build/app/lumivex-break"},
        // A folder whose name only starts like the build folder's is outside it.
        {"build-other/bin", {}, "", "build-other/bin/lumivex", "build-other/bin/lumivex-break"},
        // A bin/ with no shared data beside it is no installation: the programs lie together.
        {"loose/bin", env, "env", "loose/bin/lumivex", "loose/bin/lumivex-break"},
        {"loose/libexec/lumivex", {}, "", "loose/libexec/lumivex/lumivex", "loose/libexec/lumivex/lumivex-break"},
        // Whole folder names only: "xbin" is not "bin".
        {"prefix/xbin", {}, "", "prefix/xbin/lumivex", "prefix/xbin/lumivex-break"},
        // The variable must name an existing folder by its absolute path.
        {"loose/bin", "env", "", "loose/bin/lumivex", "loose/bin/lumivex-break"},
        {"loose/bin", trees.path("missing"), "", "loose/bin/lumivex", "loose/bin/lumivex-break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " with \"" + c.environment.toStdString() + "\"");
        const auto layout = trees.layout(c.running, c.environment);
        EXPECT_EQ(Installation::sharedDataPath(layout), *c.data ? trees.path(c.data) : QString());
        EXPECT_EQ(Installation::programPath("lumivex", ProgramKind::command, layout), trees.path(c.command));
        EXPECT_EQ(Installation::programPath("lumivex-break", ProgramKind::helper, layout), trees.path(c.helper));
    }
}

TEST(Installation, ATestProgramInTheBuildFolderFindsTheShippedSoundsAndScripts) {
    const QString data = Installation::sharedDataPath();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_TRUE(QFileInfo(data + "/Sounds").isDir());
    EXPECT_TRUE(QFileInfo(data + "/Scripts").isDir());
    EXPECT_EQ(Installation::programPath("lumivex-break", ProgramKind::helper),
              QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).path() + "/lumivex-break");
}

}  // namespace
