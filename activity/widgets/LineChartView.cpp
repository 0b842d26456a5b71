#include "activity/widgets/LineChartView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace lumivex {

namespace {

QColor halfwayToWhite(const QColor& color) {
    const QColor rgb = color.toRgb();
    return QColor::fromRgbF(rgb.redF() + (1 - rgb.redF()) * 0.5f, rgb.greenF() + (1 - rgb.greenF()) * 0.5f,
                            rgb.blueF() + (1 - rgb.blueF()) * 0.5f, rgb.alphaF());
}

const QColor& gradientLightEnd() {
    static const QColor color = QColor::fromRgbF(0.95998f, 0.95998f, 0.95998f, 1.0f);
    return color;
}

}  // namespace

// The scrolling part: fills, lines, dots and x labels.
class LineChartView::Plot final : public QWidget {
public:
    explicit Plot(LineChartView* chart) : QWidget(nullptr), chart_(chart) { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const auto& geometry = chart_->currentGeometry();
        if (!geometry) return;
        painter.setRenderHint(QPainter::Antialiasing);
        const QList<QColor>& colors = chart_->colors();
        const auto colorOf = [&](qsizetype i) { return i < colors.size() ? colors[i] : initialColor(); };
        // Later series' fills lie under the earlier ones.
        for (qsizetype i = geometry->points.size() - 1; i >= 0; --i) {
            const QList<QPointF>& points = geometry->points[i];
            if (points.isEmpty()) continue;
            QPainterPath fill(QPointF(points.first().x(), geometry->baseline));
            fill.lineTo(points.first());
            appendCurve(fill, points, geometry->segments[i]);
            fill.lineTo(points.last().x(), geometry->baseline);
            fill.closeSubpath();
            QLinearGradient gradient(QPointF(0, geometry->baseline), QPointF(0, 0));
            gradient.setColorAt(0, halfwayToWhite(colorOf(i)));
            gradient.setColorAt(1, gradientLightEnd());
            painter.fillPath(fill, gradient);
        }
        // A series that adds nothing lies on the one below it: drawn from the last series to the
        // first, the line and dots seen there are those of the area they bound, in its colour (and
        // the dot's tool tip, the first series' under the point, is the one seen).
        for (qsizetype i = geometry->points.size() - 1; i >= 0; --i) {
            const QList<QPointF>& points = geometry->points[i];
            if (points.isEmpty()) continue;
            QPainterPath line(points.first());
            appendCurve(line, points, geometry->segments[i]);
            painter.strokePath(line, QPen(colorOf(i), 1));
        }
        for (qsizetype i = geometry->points.size() - 1; i >= 0; --i) {
            for (const QPointF& p : geometry->points[i]) {
                QPainterPath diamond(QPointF(p.x() - 4, p.y()));
                diamond.lineTo(p.x(), p.y() - 4);
                diamond.lineTo(p.x() + 4, p.y());
                diamond.lineTo(p.x(), p.y() + 4);
                diamond.closeSubpath();
                painter.fillPath(diamond, colorOf(i));
            }
        }
        painter.setFont(chart_->xLabelFont());
        painter.setPen(textColor());
        const auto& entries = chart_->entries();
        // A label wider than its place still shows whole, centred under its point.
        for (qsizetype i = 0; entries && i < geometry->labelRects.size() && i < entries->size(); ++i)
            painter.drawText(geometry->labelRects[i], Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, (*entries)[i].label);
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            if (const auto text = chart_->tooltipAt(help->pos()))
                QToolTip::showText(help->globalPos(), *text, this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    static void appendCurve(QPainterPath& path, const QList<QPointF>& points, const QList<CurvedSegment>& segments) {
        for (qsizetype k = 1; k < points.size() && k - 1 < segments.size(); ++k)
            path.cubicTo(segments[k - 1].controlPoint1, segments[k - 1].controlPoint2, points[k]);
    }

    LineChartView* chart_;
};

// The guide lines and their labels: they stay put over the scrolling plot and let the mouse through.
class LineChartView::Grid final : public QWidget {
public:
    explicit Grid(LineChartView* chart) : QWidget(chart), chart_(chart) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& geometry = chart_->currentGeometry();
        if (!geometry) return;
        QPainter painter(this);
        painter.setFont(chart_->guideLabelFont());
        for (const Geometry::Guide& guide : geometry->guides) {
            QPen pen(textColor(), 0.5);
            if (guide.dashed) pen.setDashPattern({8, 8});  // 4 on, 4 off, in units of the 0.5 width
            painter.setPen(pen);
            painter.drawLine(QPointF(0, guide.y), QPointF(width(), guide.y));
            painter.setPen(textColor());
            painter.drawText(guide.labelRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, chart_->valueText(guide.value));
        }
    }

private:
    LineChartView* chart_;
};

// Totals stop at the ends of the 64-bit range instead of wrapping around to the other sign.
qint64 LineChartView::Entry::sum() const {
    return std::accumulate(values.begin(), values.end(), qint64(0), [](qint64 total, qint64 value) {
        qint64 result = 0;
        if (!__builtin_add_overflow(total, value, &result)) return result;
        return value > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    });
}

LineChartView::LineChartView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setWidgetResizable(false);
    plot_ = new Plot(this);
    plot_->setObjectName(QStringLiteral("mainView"));
    scrollArea_->setWidget(plot_);
    grid_ = new Grid(this);
    grid_->setObjectName(QStringLiteral("gridView"));
}

void LineChartView::setEntries(std::optional<QList<Entry>> entries) {
    entries_ = std::move(entries);
    drawChart();
}

void LineChartView::setColors(QList<QColor> colors) {
    colors_ = std::move(colors);
    drawChart();
}

void LineChartView::setValueLabelBlock(ValueLabel block) {
    valueLabelBlock_ = std::move(block);
    drawChart();
}

void LineChartView::setGuideSteps(QList<qint64> steps) {
    guideSteps_ = std::move(steps);
    drawChart();
}

QString LineChartView::valueText(qint64 value) const {
    if (valueLabelBlock_)
        if (const auto text = valueLabelBlock_(value)) return *text;
    return QString::number(value);
}

QList<QList<QPointF>> LineChartView::convertDataEntriesToPoints(const QList<Entry>& entries, double height) {
    if (entries.isEmpty() || entries.first().values.isEmpty()) return {QList<QPointF>()};
    const qsizetype series = entries.first().values.size();
    const qint64 maxTotal = std::max_element(entries.begin(), entries.end())->sum();
    const qint64 minTotal = std::min_element(entries.begin(), entries.end())->sum();
    const qint64 base = minTotal < 0 ? minTotal : 0;
    const double range = (static_cast<double>(maxTotal) - static_cast<double>(base)) * topHorizontalLine;
    QList<QList<QPointF>> lines(series);
    if (range == 0) return lines;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        double accumulated = 0;
        for (qsizetype j = 0; j < series; ++j) {
            const double value = j < entries[i].values.size() ? static_cast<double>(entries[i].values[j]) : 0.0;
            accumulated = accumulated + (height - height * (1 - (value - static_cast<double>(base)) / range));
            lines[j].append(QPointF(40 + pointGap * static_cast<double>(i), accumulated));
        }
    }
    return lines;
}

QList<LineChartView::CurvedSegment> LineChartView::controlPointsFrom(const QList<QPointF>& points) {
    QList<CurvedSegment> segments;
    for (qsizetype k = 1; k < points.size(); ++k) {
        const QPointF d = (points[k] - points[k - 1]) * 0.3;
        segments.append({points[k - 1] + d, points[k] - d});
    }
    for (qsizetype k = 1; k + 1 < points.size(); ++k) {
        const QPointF a = points[k];
        const QPointF m = segments[k - 1].controlPoint2;
        const QPointF n = segments[k].controlPoint1;
        segments[k].controlPoint1 = (n + (2 * a - m)) / 2;
        segments[k - 1].controlPoint2 = (m + (2 * a - n)) / 2;
    }
    return segments;
}

QList<qint64> LineChartView::guideValues(double low, double high, const QList<qint64>& steps) {
    QList<qint64> ladder;
    for (const qint64 step : steps)
        if (step > 0 && (ladder.isEmpty() || step > ladder.last())) ladder.append(step);
    for (qint64 power = 1;; power *= 10) {
        for (const qint64 factor : {1, 2, 5})
            if (ladder.isEmpty() || factor * power > ladder.last()) ladder.append(factor * power);
        // 5 × 10^18 is the last that 64 bits hold, and it spans more than they do.
        if (power > std::numeric_limits<qint64>::max() / 10) break;
    }
    for (const qint64 step : ladder) {
        const double first = std::ceil(low / static_cast<double>(step));
        const double last = std::floor(high / static_cast<double>(step));
        const double count = last - first + 1;
        if (count > maximumGuides && step != ladder.last()) continue;
        QList<qint64> values;
        for (int n = 0; n < std::min(count, double(maximumGuides)); ++n) {
            const double k = last - n;
            qint64 value = 0;
            // A multiple past the 64-bit range has no line.
            if (std::fabs(k) < 0x1p62 && !__builtin_mul_overflow(static_cast<qint64>(k), step, &value)) values.append(value);
        }
        return values;
    }
    return {};
}

std::optional<LineChartView::Geometry> LineChartView::geometry(const QList<Entry>& entries, const QSizeF& size,
                                                               const QList<qint64>& guideSteps) {
    if (entries.size() < 2) return std::nullopt;
    Geometry g;
    const double height = size.height();
    const double dataHeight = height - bottomSpace;
    g.plotWidth = pointGap * static_cast<double>(entries.size());
    g.baseline = dataHeight;
    g.dataPoints = convertDataEntriesToPoints(entries, dataHeight);
    // Upwards from the data area's bottom becomes downwards from the plot's top.
    const auto flip = [dataHeight](QPointF p) { return QPointF(p.x(), dataHeight - p.y()); };
    for (const QList<QPointF>& line : g.dataPoints) {
        QList<QPointF> points;
        QList<QRectF> tips;
        for (const QPointF& p : line) {
            points.append(flip(p));
            tips.append(QRectF(p.x() - 7, dataHeight - p.y() - 7, 14, 14));
        }
        QList<CurvedSegment> segments;
        for (const CurvedSegment& s : controlPointsFrom(line)) segments.append({flip(s.controlPoint1), flip(s.controlPoint2)});
        g.points.append(points);
        g.segments.append(segments);
        g.tooltipRects.append(tips);
    }
    // The guide lines stand at whole values on the very scale the points are placed on, each at the
    // height a point of its value has: a label names the line it is on. Worked out in doubles: the
    // top of the scale lies above the largest total, which may be the largest 64-bit integer.
    const qint64 maxTotal = std::max_element(entries.begin(), entries.end())->sum();
    const qint64 minTotal = std::min_element(entries.begin(), entries.end())->sum();
    const double base = static_cast<double>(minTotal < 0 ? minTotal : 0);
    const double range = (static_cast<double>(maxTotal) - base) * topHorizontalLine;
    const QList<qint64> values = guideValues(base, base + range, guideSteps);
    for (qsizetype i = 0; i < values.size(); ++i) {
        Geometry::Guide guide;
        guide.value = values[i];
        guide.y = range == 0 ? dataHeight : dataHeight - dataHeight * (static_cast<double>(values[i]) - base) / range;
        // The highest and the lowest lines are drawn whole, those between dashed.
        guide.dashed = i > 0 && i + 1 < values.size();
        guide.labelRect = QRectF(4, guide.y + 2, 50, 16);
        g.guides.append(guide);
    }
    // The x labels pass under the fixed bottom guide label as the plot scrolls: they start where
    // that label's 16 end, never beside it.
    for (qsizetype i = 0; i < entries.size(); ++i)
        g.labelRects.append(QRectF(pointGap * static_cast<double>(i) - 25 + 40, height - bottomSpace + 2 + 16, 50, 16));
    return g;
}

std::optional<QString> LineChartView::tooltipAt(const QPointF& plotPoint) const {
    if (!geometry_ || !entries_) return std::nullopt;
    for (qsizetype i = 0; i < geometry_->tooltipRects.size(); ++i)
        for (qsizetype k = 0; k < geometry_->tooltipRects[i].size(); ++k)
            if (geometry_->tooltipRects[i][k].contains(plotPoint) && k < entries_->size() && i < (*entries_)[k].values.size())
                return valueText((*entries_)[k].values[i]);
    return std::nullopt;
}

void LineChartView::drawChart() {
    scrollArea_->setGeometry(rect());
    grid_->setGeometry(rect());
    grid_->raise();
    if (!entries_ || entries_->size() < 2) {
        // Nothing to chart: what was drawn before goes too.
        geometry_.reset();
        plot_->resize(0, 0);
        plot_->update();
        grid_->update();
        return;
    }
    int plotWidth = plotWidthFor(*entries_);
    if (needScrollToEnd_ && isVisible()) {
        // Scrolled to its end, the plot's left edge would cut a label in two: a little more room
        // at the end moves that label wholly out of view.
        endSpace_ = 0;
        const QFontMetricsF metrics(xLabelFont());
        const double left = plotWidth - width();
        for (qsizetype i = 0; left > 0 && i < entries_->size(); ++i) {
            const double centre = 40 + pointGap * static_cast<double>(i);
            const double half = metrics.horizontalAdvance((*entries_)[i].label) / 2;
            if (centre - half < left && left < centre + half) endSpace_ = static_cast<int>(std::ceil(centre + half - left));
        }
    }
    plotWidth += endSpace_;
    const int scrollBar = plotWidth > width() ? scrollArea_->horizontalScrollBar()->sizeHint().height() : 0;
    geometry_ = geometry(*entries_, QSizeF(width(), std::max(0, height() - scrollBar)), guideSteps_);
    if (geometry_->points.size() > colors_.size())
        while (colors_.size() < geometry_->points.size()) colors_.append(initialColor());
    plot_->resize(plotWidth, std::max(0, height() - scrollBar));
    if (needScrollToEnd_ && isVisible()) {
        scrollArea_->horizontalScrollBar()->setValue(scrollArea_->horizontalScrollBar()->maximum());
        needScrollToEnd_ = false;
    }
    plot_->update();
    grid_->update();
}

QFont LineChartView::xLabelFont() const {
    QFont font = this->font();
    font.setPixelSize(11);
    return font;
}

QFont LineChartView::guideLabelFont() const {
    QFont font = this->font();
    font.setPixelSize(12);
    return font;
}

QSize LineChartView::minimumSizeHint() const {
    // Guide lines by whole steps lie more than a sixth of the data area apart (fewer than six
    // steps span it): a data area of 104, with this, keeps their 16-high labels apart.
    const int guides = static_cast<int>(topSpace + bottomSpace) + 4 * 16;
    return QSize(0, guides + scrollArea_->horizontalScrollBar()->sizeHint().height());
}

int LineChartView::plotWidthFor(const QList<Entry>& entries) const {
    // The last point is only 10 from the end of its 50: its label, centred under it, gets the
    // room it needs past that end, so the plot scrolled to its end shows it whole.
    const QFontMetricsF metrics(xLabelFont());
    double width = pointGap * static_cast<double>(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        width = std::max(width, 40 + pointGap * static_cast<double>(i) + metrics.horizontalAdvance(entries[i].label) / 2 + 4);
    return static_cast<int>(std::ceil(width));
}

void LineChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    drawChart();
}

void LineChartView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    drawChart();
}

}  // namespace lumivex
