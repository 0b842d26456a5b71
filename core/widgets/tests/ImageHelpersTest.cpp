/*
 * Checks the image functions by painting small images of known colours and reading back single
 * pixels, so the expected values can be worked out by hand. Each test builds its images with the
 * small makers at the top, and reads pixels once its own painter on that image has ended.
 * Half-transparent results are compared with a tolerance, opaque ones exactly.
 */
#include "core/widgets/ImageHelpers.h"
#include "WidgetPrinters.h"

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Red on top, blue at the bottom.
QImage twoBands(int width, int height) {
    QImage image = filled(QSize(width, height), Qt::blue);
    QPainter painter(&image);
    // Integer halves: a height of 10 gives red rows 0 to 4, a height of 4 gives red rows 0 and 1.
    painter.fillRect(0, 0, width, height / 2, Qt::red);
    return image;
}

}  // namespace

TEST(ImageHelpers, DrawingFlippedMirrorsWithinTheRectangleOnly) {
    QImage canvas = filled(QSize(40, 40), Qt::white);
    QPainter painter(&canvas);
    painter.setPen(Qt::green);
    const QTransform before = painter.transform();
    zarvo_drawFlippedInRect(twoBands(10, 10), painter, QRectF(5, 20, 10, 10), QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(painter.transform(), before);
    EXPECT_EQ(painter.opacity(), 1.0);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
    painter.end();
    // The target covers rows 20 to 29, so the flip puts blue in 20 to 24 and red in 25 to 29. A
    // flip about the whole canvas would land in rows 10 to 19, which the white pixel at row 18
    // rules out.
    EXPECT_EQ(canvas.pixelColor(7, 21), QColor(Qt::blue));  // the bottom band is now at the top
    EXPECT_EQ(canvas.pixelColor(7, 28), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(7, 18), QColor(Qt::white));  // nothing outside
    EXPECT_EQ(canvas.pixelColor(16, 25), QColor(Qt::white));

    QImage faded = filled(QSize(10, 10), Qt::white);
    QPainter fadedPainter(&faded);
    zarvo_drawFlippedInRect(filled(QSize(4, 4), Qt::black), fadedPainter, QRectF(0, 0, 10, 10),
                            QPainter::CompositionMode_SourceOver, 0.5);
    fadedPainter.end();
    EXPECT_NEAR(faded.pixelColor(5, 5).red(), 128, 2);
}

TEST(ImageHelpers, BadgeGoesToTheBottomRightCorner) {
    QImage icon = filled(QSize(32, 32), Qt::white);
    const QImage untouched = icon;
    zarvo_applyBadge(icon, std::nullopt, 1.0, 0.5);
    EXPECT_EQ(icon, untouched);

    zarvo_applyBadge(icon, filled(QSize(4, 4), Qt::red), 1.0, 0.25);  // drawn 8 x 8
    // A quarter of 32 is 8, so the badge fills 24 to 31 both ways: 24 is its first red pixel and
    // 23 is still white.
    EXPECT_EQ(icon.pixelColor(28, 28), QColor(Qt::red));
    EXPECT_EQ(icon.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(icon.pixelColor(23, 28), QColor(Qt::white));
    EXPECT_EQ(icon.pixelColor(28, 23), QColor(Qt::white));
    EXPECT_EQ(icon.pixelColor(28, 2), QColor(Qt::white));

    QImage half = filled(QSize(10, 10), Qt::white);
    zarvo_applyBadge(half, filled(QSize(10, 10), Qt::black), 0.5, 1.0);
    EXPECT_NEAR(half.pixelColor(5, 5).red(), 128, 2);
}

TEST(ImageHelpers, TintingKeepsTheShapeWithSourceAtop) {
    QImage shape = filled(QSize(10, 10), Qt::transparent);
    {
        QPainter painter(&shape);
        painter.fillRect(0, 0, 5, 10, Qt::black);
    }
    const QImage tinted = zarvo_tintedImageWithColor(shape, Qt::green);
    EXPECT_EQ(tinted.size(), shape.size());
    EXPECT_EQ(tinted.pixelColor(2, 5), QColor(Qt::green));
    EXPECT_EQ(tinted.pixelColor(7, 5).alpha(), 0);  // outside the shape stays clear

    // SourceOver ignores the alpha of shape, so the transparent right half is filled too.
    const QImage covered = zarvo_tintedImageWithColor(shape, Qt::green, QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(covered.pixelColor(7, 5), QColor(Qt::green));
}

TEST(ImageHelpers, PNGRoundTrip) {
    const QImage image = twoBands(6, 4);
    const QByteArray png = zarvo_PNGRepresentation(image);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage back = QImage::fromData(png, "PNG");
    EXPECT_EQ(back.size(), QSize(6, 4));
    // PNG is lossless, so the colours must come back exactly.
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(0, 3), QColor(Qt::blue));
    EXPECT_TRUE(zarvo_PNGRepresentation(QImage()).isEmpty());
}
