#include "themes/editor/ThumbnailImage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

QImage decoded(const std::variant<QByteArray, ThemeFeedback>& result) {
    const auto* bytes = std::get_if<QByteArray>(&result);
    return bytes ? QImage::fromData(*bytes, "PNG") : QImage();
}

TEST(ThumbnailImage, DrawsTheSnapshotOverGreyAtTheStoredSize) {
    QImage transparent(1600, 900, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    {
        QPainter painter(&transparent);
        painter.fillRect(800, 0, 800, 900, Qt::red);  // the right half only
    }
    const QImage stored = decoded(thumbnailPNGData(transparent));
    ASSERT_EQ(stored.size(), QSize(800, 450));
    EXPECT_EQ(stored.pixelColor(0, 0), QColor(0x4D, 0x4D, 0x4D));
    EXPECT_EQ(stored.pixelColor(799, 449), QColor(Qt::red));
    EXPECT_EQ(stored.pixelColor(10, 440).alpha(), 255);

    // A snapshot of any size is scaled into the whole frame; none leaves the grey.
    QImage small(16, 9, QImage::Format_RGB32);
    small.fill(Qt::blue);
    EXPECT_EQ(decoded(thumbnailPNGData(small)).pixelColor(400, 225), QColor(Qt::blue));
    EXPECT_EQ(decoded(thumbnailPNGData(QImage())).pixelColor(400, 225), QColor(0x4D, 0x4D, 0x4D));
    // Or over the background it is given.
    EXPECT_EQ(decoded(thumbnailPNGData(transparent, QColor(10, 20, 30))).pixelColor(0, 0), QColor(10, 20, 30));
}

}  // namespace
}  // namespace lumivex
