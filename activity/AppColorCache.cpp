/*
 * Gives each executable a display colour drawn from its icon and remembers it by file name. On a
 * first request the icon source supplies an image, its pixels are averaged into one colour, and
 * that colour is made paler and brighter. Without a usable image the result is a light grey.
 */
#include "activity/AppColorCache.h"

#include "activity/ActivityEntries.h"
#include "platform/DesktopEntries.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

std::shared_ptr<AppColorCache>& sharedCache() {
    static std::shared_ptr<AppColorCache> cache;
    return cache;
}

}  // namespace

AppColorCache::AppColorCache(IconSource iconSource) : iconSource_(std::move(iconSource)) {}

std::shared_ptr<AppColorCache> AppColorCache::shared() {
    auto& cache = sharedCache();
    if (!cache) cache = std::make_shared<AppColorCache>();
    return cache;
}

// Setting null drops the current cache, and the next shared() call creates a new one.
void AppColorCache::setShared(std::shared_ptr<AppColorCache> cache) { sharedCache() = std::move(cache); }

QColor AppColorCache::color(const QString& filename) {
    if (const auto found = colors_.constFind(filename); found != colors_.constEnd()) return *found;
    QColor result = ActivityColors::lightGray();
    const QImage icon = iconSource_ ? iconSource_(filename) : QImage();
    if (const auto average = averageColor(icon, 1.0)) result = adjusting(*average, -0.2, 0.2, -1);
    // The grey fallback is stored as well, so a file without an icon is not looked up again.
    colors_.insert(filename, result);
    return result;
}

AppColorCache::IconSource AppColorCache::desktopIconSource() {
    return [](const QString& filename) {
        const auto entry = DesktopEntries::forExecutable(filename);
        if (!entry) return QImage();
        const QString path = DesktopEntries::iconPath(entry->icon);
        return path.isEmpty() ? QImage() : QImage(path);
    };
}

std::optional<QColor> AppColorCache::averageColor(const QImage& image, double alpha) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    // Premultiplied channels are already scaled by alpha, so transparent pixels add nothing to the
    // sums yet still count in the divisor. An icon half opaque white and half clear averages
    // 127.5, rounds to 128 and gives about 0.502 per channel.
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            for (int c = 0; c < 3; ++c) sums[c] += row[x * 4 + c];
    }
    const double count = static_cast<double>(pixels.width()) * pixels.height();
    // Rendered to one 8-bit pixel, then read back as fractions of 255.
    const auto component = [&](int c) { return std::clamp(std::round(sums[c] / count), 0.0, 255.0) / 255.0; };
    return QColor::fromRgbF(static_cast<float>(component(0)), static_cast<float>(component(1)),
                            static_cast<float>(component(2)), static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

// The changes are added to the HSV fractions, not multiplied, and an alpha of exactly -1 keeps the
// colour's own. With changes of -0.2 and 0.2, saturation 0.5 becomes 0.3 and brightness 0.9 stops
// at 1.
QColor AppColorCache::adjusting(const QColor& color, double saturationChange, double brightnessChange, double alpha) {
    float hue = 0, saturation = 0, brightness = 0, ownAlpha = 0;
    color.toHsv().getHsvF(&hue, &saturation, &brightness, &ownAlpha);
    const auto moved = [](double value, double change) {
        const double result = value + change;
        return result > 1 ? 1.0 : result <= 0 ? 0.0 : result;
    };
    // A grey has no hue of its own; keep it at 0 rather than Qt's "undefined" -1.
    return QColor::fromHsvF(std::max(hue, 0.0f), static_cast<float>(moved(saturation, saturationChange)),
                            static_cast<float>(moved(brightness, brightnessChange)),
                            alpha == -1 ? ownAlpha : static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

}  // namespace lumivex
