// The window icon: sizes every X server takes, and not sent again when it shows the same picture.
#include "app/WindowIcon.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

const QString appIconPath = QStringLiteral(LUMIVEX_RESOURCES "/icons/AppIcon.png");

TEST(WindowIcon, theSizesDesktopsDrawInOneRequestAnyXServerTakes) {
    const QIcon icon = windowIconFrom(QImage(appIconPath));
    QList<int> sides;
    for (const QSize& size : icon.availableSizes()) sides << size.width();
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, (QList<int>{16, 22, 24, 32, 48, 64, 128}));
    // 65535 words (256 KiB) is the longest request of a server without big requests.
    EXPECT_LE(windowIconWords(icon), 65535);
    EXPECT_GT(windowIconWords(icon), 128 * 128);
}

TEST(WindowIcon, theSamePictureIsNotSentAgain) {
    setApplicationWindowIcon(windowIconFrom(QImage(appIconPath)));
    const qint64 set = QApplication::windowIcon().cacheKey();
    // What the program puts back at quit: the same picture, read again.
    setApplicationWindowIcon(QIcon(appIconPath));
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), set);
    QImage other(64, 64, QImage::Format_ARGB32);
    other.fill(Qt::red);
    setApplicationWindowIcon(QIcon(QPixmap::fromImage(other)));
    EXPECT_NE(QApplication::windowIcon().cacheKey(), set);
    setApplicationWindowIcon(QIcon());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

}  // namespace
}  // namespace lumivex
