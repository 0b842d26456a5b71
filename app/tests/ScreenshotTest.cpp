// Used by the end-to-end scripts: saves what the X display shows right now.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(Screenshot, SavesTheScreen) {
    const QString path = qEnvironmentVariable("LUMIVEX_SCREENSHOT");
    if (path.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "no display to grab";
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(path));
    // Something is drawn: the screen is not one colour.
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 7)
        for (int x = 0; x < image.width() && !varied; x += 7) varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied);
}

}  // namespace
