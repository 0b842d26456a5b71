#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace lumivex {

// The statistics chart: one x position per entry 50 apart, the series stacked as smoothed lines
// with gradient fills and diamond dots (each with a tool tip), five guide lines with value labels
// that stay in place while the plot scrolls, and a label under every x position. The first drawing
// with data scrolls to the right-hand end.
class LineChartView : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QList<qint64> values;
        QString label;

        qint64 sum() const;
        // Ordered by the sum of the values; equal when the values are.
        bool operator<(const Entry& other) const { return sum() < other.sum(); }
        bool operator==(const Entry& other) const { return values == other.values; }
    };
    using ValueLabel = std::function<std::optional<QString>(qint64 value)>;

    struct CurvedSegment {
        QPointF controlPoint1;
        QPointF controlPoint2;
    };

    // Everything drawn, in the chart's y-down coordinates (plot items in the plot's, which is as
    // high as the chart and scrolls; guide items in the chart's).
    struct Geometry {
        double plotWidth = 0;
        // The stacked points of each series as computed upwards from the data area's bottom.
        QList<QList<QPointF>> dataPoints;
        // The same points in the plot, with the control points of each segment.
        QList<QList<QPointF>> points;
        QList<QList<CurvedSegment>> segments;
        struct Guide {
            double y = 0;
            qint64 value = 0;
            QRectF labelRect;
            bool dashed = false;
        };
        // Highest first; a point of a guide's value lies on it.
        QList<Guide> guides;
        // The x labels' rectangles in the plot, one per entry.
        QList<QRectF> labelRects;
        // The bottom of the data area in the plot (the fills reach down to it).
        double baseline = 0;
        // Per series, the tool-tip square of each dot in the plot.
        QList<QList<QRectF>> tooltipRects;
    };

    static constexpr double pointGap = 50;
    static constexpr double topSpace = 40;
    static constexpr double bottomSpace = 40;
    static constexpr double topHorizontalLine = 1.1;
    // Guide lines at most: enough to read the scale by, few enough for their labels to keep apart.
    static constexpr int maximumGuides = 5;
    static QColor initialColor() { return QColor(65, 70, 77); }
    static QColor textColor() { return QColor(128, 128, 128); }

    explicit LineChartView(QWidget* parent = nullptr);

    const std::optional<QList<Entry>>& entries() const { return entries_; }
    void setEntries(std::optional<QList<Entry>> entries);
    const QList<QColor>& colors() const { return colors_; }
    void setColors(QList<QColor> colors);
    const ValueLabel& valueLabelBlock() const { return valueLabelBlock_; }
    void setValueLabelBlock(ValueLabel block);
    // The whole steps the guide lines may take, smallest first (durations step by what their labels
    // name exactly); past the last, or with none, steps of 1, 2 and 5 times a power of ten.
    const QList<qint64>& guideSteps() const { return guideSteps_; }
    void setGuideSteps(QList<qint64> steps);
    // "v" or the value label's text.
    QString valueText(qint64 value) const;

    // The stacked points of each series for a data area `height` high (one empty list when there
    // is nothing to place).
    static QList<QList<QPointF>> convertDataEntriesToPoints(const QList<Entry>& entries, double height);
    static QList<CurvedSegment> controlPointsFrom(const QList<QPointF>& points);
    // The guide lines' values, highest first: every multiple of the smallest step that leaves at
    // most `maximumGuides` of them between `low` and `high`.
    static QList<qint64> guideValues(double low, double high, const QList<qint64>& steps = {});
    // None with fewer than two entries: nothing is drawn.
    static std::optional<Geometry> geometry(const QList<Entry>& entries, const QSizeF& size,
                                            const QList<qint64>& guideSteps = {});

    const std::optional<Geometry>& currentGeometry() const { return geometry_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    QWidget* plotView() const { return plot_; }
    QWidget* gridView() const { return grid_; }
    // The x labels' and the guide lines' label fonts, and the plot's width: the entries' 50 each,
    // and room for the last label.
    QFont xLabelFont() const;
    QFont guideLabelFont() const;
    int plotWidthFor(const QList<Entry>& entries) const;
    // The tool tip of the dot under a point of the plot.
    std::optional<QString> tooltipAt(const QPointF& plotPoint) const;
    // High enough for the guide lines' labels to keep apart, with the scroll bar below.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Plot;
    class Grid;
    void drawChart();

    std::optional<QList<Entry>> entries_;
    QList<QColor> colors_{initialColor()};
    ValueLabel valueLabelBlock_;
    QList<qint64> guideSteps_;
    std::optional<Geometry> geometry_;
    bool needScrollToEnd_ = true;
    // Room past the last label, chosen when the plot first scrolls to its end.
    int endSpace_ = 0;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* plot_ = nullptr;
    QWidget* grid_ = nullptr;
};

}  // namespace lumivex
