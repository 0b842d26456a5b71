#include "platform/AtomicFile.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace lumivex {
namespace {

// What may stand where a file of ours should be. None of them may block the read, nor be read
// into memory whole: each is refused with why.
TEST(FilesTest, OnlyRegularFilesOfASaneSizeAreRead) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const auto encoded = [](const QString& path) { return QFile::encodeName(path); };

    // A file of that size, holding "{}\n" or sparse.
    const auto file = [&](const char* name, qint64 size) {
        QFile file(at(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}\n");
        ASSERT_TRUE(file.resize(size));
    };
    file("plain.json", 3);
    file("sparse.json", 2LL * 1024 * 1024 * 1024);
    file("just-too-large.json", Files::maximumSize + 1);
    ASSERT_EQ(::mkfifo(encoded(at("fifo.json")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero.json")));
    ASSERT_TRUE(QFile::link(at("fifo.json"), at("link-to-fifo.json")));
    ASSERT_TRUE(QFile::link(at("plain.json"), at("link-to-plain.json")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));

    struct Case {
        const char* name;
        const char* reason;  // empty: read
    } cases[] = {{"plain.json", ""},
                 {"link-to-plain.json", ""},
                 {"fifo.json", "not a regular file"},
                 {"link-to-fifo.json", "not a regular file"},
                 {"zero.json", "not a regular file"},
                 {"folder.json", "not a regular file"},
                 {"sparse.json", "larger than 64 MiB"},
                 {"just-too-large.json", "larger than 64 MiB"},
                 {"missing.json", "No such file or directory"}};
    for (const Case& c : cases) {
        QString error;
        const auto bytes = Files::readAll(at(c.name), &error);
        if (!*c.reason) {
            EXPECT_EQ(bytes, QByteArray("{}\n")) << c.name;
            continue;
        }
        EXPECT_FALSE(bytes) << c.name;
        EXPECT_TRUE(error.startsWith(QStringLiteral("FileReadError: %1: %2").arg(at(c.name), QString::fromLatin1(c.reason))))
            << error.toStdString();
    }
    // A copy reads the same way.
    EXPECT_TRUE(AtomicFile::copy(at("sparse.json"), at("copy.json")));
    EXPECT_FALSE(QFile::exists(at("copy.json")));
}

}  // namespace
}  // namespace lumivex
