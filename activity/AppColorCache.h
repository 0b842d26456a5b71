#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// The colour of an application's spans in the activity timeline: its icon's average colour, a
// little less saturated and a little brighter. Worked out once per application per run (also when
// no icon was found: that application stays light grey until the next launch). Main thread only.
class AppColorCache {
public:
    // The icon of an application by the file name recorded with its spans; a null image when none.
    using IconSource = std::function<QImage(const QString& filename)>;

    explicit AppColorCache(IconSource iconSource = desktopIconSource());

    // The program's cache, made on first use over the desktop's application entries.
    static std::shared_ptr<AppColorCache> shared();
    static void setShared(std::shared_ptr<AppColorCache> cache);

    // Never fails: at least light grey.
    QColor color(const QString& filename);

    // Icons from the desktop's application entries: the entry that starts the recorded executable.
    static IconSource desktopIconSource();

    // The mean of the image's pixels as 8-bit red, green and blue (premultiplied, as an area
    // average over the whole image sees them), with the given alpha. None for an empty image.
    static std::optional<QColor> averageColor(const QImage& image, double alpha);
    // Same hue; saturation and brightness moved and kept within 0...1; alpha -1 keeps the colour's own.
    static QColor adjusting(const QColor& color, double saturationChange, double brightnessChange, double alpha);

private:
    IconSource iconSource_;
    QHash<QString, QColor> colors_;
};

}  // namespace lumivex
