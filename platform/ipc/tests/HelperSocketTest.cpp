/*
 * Runs the folder checks of HelperSocket against real folders on disk. The fixture points
 * XDG_RUNTIME_DIR at a temporary folder for each test and puts the old value back, so cases can
 * prepare the lumivex folder in it before asking for the path. The last test unsets the variable
 * and works in /tmp itself.
 */
#include "platform/ipc/HelperSocket.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace lumivex;

namespace {

class HelperSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    // If the variable was unset before, it is left set but empty, which directory() treats the
    // same way.
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }

    QString folder() const { return runtime.filePath(QStringLiteral("lumivex")); }

    QTemporaryDir runtime;
    QByteArray saved;
};

}  // namespace

TEST_F(HelperSocketTest, CreatesAPrivateFolderInTheRuntimeFolder) {
    QString error;
    EXPECT_EQ(HelperSocket::path(&error), folder() + QStringLiteral("/break.sock")) << error.toStdString();
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The second program finds it as the first left it.
    EXPECT_EQ(HelperSocket::directory(&error), folder());
}

// Each case puts something unfit where the folder belongs, then expects no path and a reason that
// contains the given text.
TEST_F(HelperSocketTest, RefusesAFolderOthersCouldUse) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* why;
    };
    const Case cases[] = {
        {"open to the group", [](const QString& f) { QDir().mkdir(f); ::chmod(QFile::encodeName(f).constData(), 0770); },
         "has mode 0770"},
        {"a link", [this](const QString& f) { QDir().mkdir(runtime.filePath(QStringLiteral("elsewhere")));
                                              QFile::link(runtime.filePath(QStringLiteral("elsewhere")), f); },
         "is not a folder"},
        {"a file", [](const QString& f) { QFile file(f); (void)file.open(QIODevice::WriteOnly); }, "is not a folder"},
        {"someone else's", [](const QString& f) { QDir().mkdir(f); ::chmod(QFile::encodeName(f).constData(), 0700);
                                                  (void)::chown(QFile::encodeName(f).constData(), 65534, 65534); },
         "belongs to uid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Other users cannot change a folder's owner, so the folder would stay their own and be
        // accepted.
        if (std::string(c.name) == "someone else's" && ::getuid() != 0) continue;  // only root can give it away
        c.make(folder());
        QString error;
        EXPECT_FALSE(HelperSocket::path(&error));
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
        // Removes the file or the link itself, which fails on a real folder; the next line deals
        // with that. Each case needs the place empty, as its mkdir or link would otherwise fail.
        QFile::remove(folder());
        QDir(folder()).removeRecursively();
    }
}

TEST_F(HelperSocketTest, WithoutARuntimeFolderUsesOneOfOurOwnInTmp) {
    qunsetenv("XDG_RUNTIME_DIR");
    const QString expected = QStringLiteral("/tmp/lumivex-%1").arg(::getuid());
    // Noted before the call, which may create the folder: one that was there already is not
    // removed at the end.
    const bool existed = QFileInfo::exists(expected);
    QString error;
    const auto folder = HelperSocket::directory(&error);
    // The folder in /tmp may already exist in a state that is refused, so both outcomes count, as
    // long as the path or the reason names the expected place.
    if (folder) EXPECT_EQ(*folder, expected);
    else EXPECT_TRUE(error.contains(expected)) << error.toStdString();
    if (!existed) QDir().rmdir(expected);
}
