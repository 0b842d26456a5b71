/*
 * Checks how an application gets its colour: the pixels of its icon are averaged, the average is
 * shifted in saturation and brightness, and the cache keeps the answer for the executable's path.
 * The static steps are tested on their own first, then the whole path runs over desktop entries
 * and icons written to a temporary data folder.
 */
#include "activity/ActivityEntries.h"
#include "activity/AppColorCache.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ActivityColors = lumivex::ActivityColors;
using lumivex::AppColorCache;

namespace {

float saturation(const QColor& c) { return c.toHsv().hsvSaturationF(); }
float brightness(const QColor& c) { return c.toHsv().valueF(); }

// Four red and four blue pixels give 4 * 255 / 8 = 127.5 in both channels, rounded to 128. A null
// image has no average, so the result is unset.
TEST(AppColors, AverageIsTheMeanOfAllPixels) {
    QImage image(4, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, x < 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    const auto average = AppColorCache::averageColor(image, 1.0);
    ASSERT_TRUE(average);
    EXPECT_EQ(average->red(), 128);
    EXPECT_EQ(average->green(), 0);
    EXPECT_EQ(average->blue(), 128);
    EXPECT_EQ(average->alphaF(), 1.0f);
    EXPECT_FALSE(AppColorCache::averageColor(QImage(), 1.0));
}

// Saturation and brightness are shifted and held between 0 and 1: 0.5 - 0.2 = 0.3 and 0.6 + 0.2 =
// 0.8, while white stays at 0 and 1. A last argument of -1 keeps the alpha; 0.5 replaces it.
TEST(AppColors, AdjustingKeepsHueAndStaysInRange) {
    const QColor start = QColor::fromHsvF(0.25f, 0.5f, 0.6f, 0.7f);
    const QColor adjusted = AppColorCache::adjusting(start, -0.2, 0.2, -1);
    EXPECT_NEAR(adjusted.toHsv().hsvHueF(), 0.25, 1e-3);
    EXPECT_NEAR(saturation(adjusted), 0.3, 1e-3);
    EXPECT_NEAR(brightness(adjusted), 0.8, 1e-3);
    EXPECT_NEAR(adjusted.alphaF(), 0.7, 1e-3);

    const QColor white = AppColorCache::adjusting(Qt::white, -0.2, 0.2, -1);
    EXPECT_NEAR(saturation(white), 0.0, 1e-4);
    EXPECT_NEAR(brightness(white), 1.0, 1e-4);
    EXPECT_NEAR(AppColorCache::adjusting(Qt::red, 0, 0, 0.5).alphaF(), 0.5, 1e-4);
}

TEST(AppColors, ColourComesFromTheDesktopIconAndIsKeptForTheRun) {
    QTemporaryDir dir;
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.path() + "/none"));
    // The Exec line carries the path the cache is asked for later, and Icon names the picture
    // saved under the same name.
    const auto install = [&](const QString& name, const QColor& color) {
        QDir().mkpath(dir.path() + "/applications");
        QDir().mkpath(dir.path() + "/icons/hicolor/64x64/apps");
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(color);
        ASSERT_TRUE(icon.save(dir.path() + "/icons/hicolor/64x64/apps/" + name + ".png"));
        QFile entry(dir.path() + "/applications/" + name + ".desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=%1\nExec=/opt/%1/run\n").arg(name).toUtf8());
    };
    install("paint", QColor::fromHsvF(0.0f, 0.5f, 0.6f));

    AppColorCache cache;
    // The icon's saturation of 0.5 and brightness of 0.6 come back as 0.3 and 0.8, the same shift
    // as in the test above.
    const QColor paint = cache.color("/opt/paint/run");
    EXPECT_NEAR(paint.toHsv().hsvHueF(), 0.0, 1e-2);
    EXPECT_NEAR(saturation(paint), 0.3, 1e-2);
    EXPECT_NEAR(brightness(paint), 0.8, 1e-2);

    // Not installed at first: grey, and still grey once installed, until the next run.
    EXPECT_EQ(cache.color("/opt/late/run"), ActivityColors::lightGray());
    install("late", Qt::blue);
    EXPECT_EQ(cache.color("/opt/late/run"), ActivityColors::lightGray());
    EXPECT_NE(AppColorCache().color("/opt/late/run"), ActivityColors::lightGray());

    qputenv("XDG_DATA_HOME", savedHome);
    qputenv("XDG_DATA_DIRS", savedDirs);
}

}  // namespace
