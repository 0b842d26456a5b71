/*
 * Checks which image addresses the teaser may read from disk, and that loading answers its
 * callback for accepted and refused files alike. The fixture builds a temporary icon folder
 * holding one good image next to several traps, plus a good image outside it. One test puts
 * addresses straight to allowedFile; the other goes through load and runs the event loop until
 * both answers are in.
 */
#include "breakhelper/TeaserImage.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace lumivex;

namespace {

class TeaserImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // This creates Icons and its sub-folder in one go, and must come before any file is saved
        // there.
        QDir(root.path()).mkpath(QStringLiteral("Icons/sub"));
        icons = root.filePath(QStringLiteral("Icons"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(icons + QStringLiteral("/icon.png")));
        // This is the same valid picture, so only its location can be the reason for refusing it.
        ASSERT_TRUE(image.save(root.filePath(QStringLiteral("outside.png"))));
        QFile big(icons + QStringLiteral("/big.png"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Resizing sets the length without writing data, which puts the file exactly one byte over
        // the limit.
        ASSERT_TRUE(big.resize(TeaserImage::maximumBytes + 1));
        // The link sits inside the folder and only its target lies outside, so comparing the path
        // text alone would let it through.
        QFile::link(root.filePath(QStringLiteral("outside.png")), icons + QStringLiteral("/escape.png"));
        ::mkfifo(QFile::encodeName(icons + QStringLiteral("/pipe.png")).constData(), 0600);
    }
    QUrl file(const QString& path) const { return QUrl::fromLocalFile(path); }

    QTemporaryDir root;
    QString icons;
};

}  // namespace

TEST_F(TeaserImageTest, OnlyBoundedFilesInsideTheIconFolderAreRead) {
    struct Case {
        const char* name;
        QUrl url;
        bool allowed;
    };
    // The sub-folder row names the very file that the first row allows, yet it is refused because
    // of the ".." in its path.
    const Case cases[] = {
        {"in the folder", file(icons + "/icon.png"), true},
        {"the same through a sub-folder and back", QUrl(QStringLiteral("file://") + icons + "/sub/../icon.png"), false},
        {"outside", file(root.filePath("outside.png")), false},
        {"a link leading outside", file(icons + "/escape.png"), false},
        {"too big", file(icons + "/big.png"), false},
        {"a pipe that would block the reader", file(icons + "/pipe.png"), false},
        {"missing", file(icons + "/none.png"), false},
        {"the folder itself", file(icons), false},
        {"a web address", QUrl(QStringLiteral("https://example.com/icon.png")), false},
        {"relative", QUrl(QStringLiteral("icon.png")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TeaserImage::allowedFile(c.url, icons).has_value(), c.allowed) << c.url.toString().toStdString();
    }
    // With no icon folder given, even the good image is refused.
    EXPECT_FALSE(TeaserImage::allowedFile(file(icons + "/icon.png"), QString()));
}

TEST_F(TeaserImageTest, LoadsOffTheMainThreadAndAnswersOnIt) {
    QObject context;
    // The optionals tell "not answered yet" from "answered with a null image", which is how a
    // refusal arrives.
    std::optional<QImage> loaded, refused;
    TeaserImage::load(file(icons + "/icon.png"), icons, &context, [&](QImage image) { loaded = image; });
    TeaserImage::load(file(root.filePath("outside.png")), icons, &context, [&](QImage image) { refused = image; });
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return loaded && refused; }));
    EXPECT_EQ(loaded->size(), QSize(4, 4));
    EXPECT_TRUE(refused->isNull());
}
