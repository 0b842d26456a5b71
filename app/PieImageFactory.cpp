#include "app/PieImageFactory.h"

#include "model/break/Break.h"
#include "model/break/Info.h"
#include "model/break/State.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lumivex {

namespace {

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

PieImageFactory& PieImageFactory::shared() {
    static PieImageFactory factory;
    return factory;
}

QColor PieImageFactory::labelColor(const ColorComponents& label) {
    return QColor::fromHsvF(float(clamp01(label.hue())), float(clamp01(label.saturation())),
                            float(clamp01(label.brightness())), float(clamp01(label.alpha())));
}

QColor PieImageFactory::lighterLabelColor(const ColorComponents& label) {
    return QColor::fromHsvF(float(clamp01(label.hue())), float(clamp01(label.saturation() - 0.2)),
                            float(clamp01(label.brightness() + 0.2)), float(clamp01(label.alpha())));
}

QImage PieImageFactory::imageFor(const Break& breakModel, qreal devicePixelRatio) const {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int pixels = qRound(side * ratio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    const auto& label = breakModel.info()->label();
    const QColor color = labelColor(label);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2-point line on the 14-point oval reaches the image's edge: the disc fills all 16 points.
    painter.setPen(QPen(color, 2.0));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, 14, 14));

    const auto& counts = *breakModel.state()->counts();
    const qint64 total = counts.todayDone + counts.todaySkip + counts.todayPostpone;
    if (total < 1 || !breakModel.info()->labelAsPie()) return image;

    const QRectF sectorBounds(2, 2, 12, 12);
    const QColor fills[3] = {color, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f), lighterLabelColor(label)};
    const qint64 shares[3] = {counts.todayDone, counts.todaySkip, counts.todayPostpone};
    painter.setPen(Qt::NoPen);
    double start = 90.0;
    for (int i = 0; i < 3; ++i) {
        const double span = double(shares[i]) / double(total) * 360.0;
        if (span <= 0) continue;
        QPainterPath sector(sectorBounds.center());
        // Qt's angles run counterclockwise from three o'clock, as the label's do.
        sector.arcTo(sectorBounds, start, span);
        sector.closeSubpath();
        painter.fillPath(sector, fills[i]);
        start += span;
    }
    return image;
}

}  // namespace lumivex
