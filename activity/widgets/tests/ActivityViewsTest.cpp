#include "activity/ActivityEntries.h"
#include "activity/ActivityGroup.h"
#include "activity/tests/ActivityTestSupport.h"
#include "activity/widgets/ActivityView.h"
#include "activity/widgets/LineChartView.h"
#include "activity/widgets/tests/WidgetTestSupport.h"

#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumivex {
namespace {

using Entry = LineChartView::Entry;

Entry entry(QList<qint64> values, const char* label = "") { return {std::move(values), QString::fromUtf8(label)}; }

TEST(LineChartGeometry, PointsStackTheSeriesOnTheScaleOfTheLargestSum) {
    struct Case {
        const char* name;
        QList<Entry> entries;
        double height;
        QList<QList<QPointF>> expected;
    };
    const double h = 260;  // a 300 high chart less the 40 below the data
    const Case cases[] = {
        {"one series", {entry({1}), entry({3})}, 300, {{{40, h * 1 / 3.3}, {90, h * 3 / 3.3}}}},
        {"two series stacked", {entry({2, 1}), entry({1, 1})}, 300,
         {{{40, h * 2 / 3.3}, {90, h * 1 / 3.3}}, {{40, h * 3 / 3.3}, {90, h * 2 / 3.3}}}},
        {"all zero: nothing to place", {entry({0, 0}), entry({0, 0})}, 300, {{}, {}}},
        // The base is the smallest (negative) sum: it sits on the bottom.
        {"negative sums", {entry({-2}), entry({3})}, 300, {{{40, 0}, {90, h * 5 / 5.5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto geometry = LineChartView::geometry(c.entries, QSizeF(600, c.height));
        ASSERT_TRUE(geometry);
        ASSERT_EQ(geometry->dataPoints.size(), c.expected.size());
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            ASSERT_EQ(geometry->dataPoints[i].size(), c.expected[i].size());
            for (qsizetype k = 0; k < c.expected[i].size(); ++k) {
                EXPECT_DOUBLE_EQ(geometry->dataPoints[i][k].x(), c.expected[i][k].x());
                EXPECT_NEAR(geometry->dataPoints[i][k].y(), c.expected[i][k].y(), 1e-9);
                // Upwards from the data's bottom, 40 above the chart's bottom, in y-down.
                EXPECT_NEAR(geometry->points[i][k].y(), h - c.expected[i][k].y(), 1e-9);
            }
        }
        EXPECT_DOUBLE_EQ(geometry->plotWidth, 50.0 * c.entries.size());
        ASSERT_EQ(geometry->labelRects.size(), c.entries.size());
        EXPECT_DOUBLE_EQ(geometry->labelRects[0].center().x(), 40);
        EXPECT_DOUBLE_EQ(geometry->labelRects[1].center().x(), 90);
        EXPECT_DOUBLE_EQ(geometry->labelRects[0].bottom(), c.height - 6);
    }
    EXPECT_FALSE(LineChartView::geometry({entry({5})}, QSizeF(600, 300)));
}

// Each guide line stands at a whole value and a point of that value lies on it, so its label names
// it: with a largest value of 7 the lines are 6, 4, 2 and 0, never 7, 5, 3, 1 and 0 at heights
// between. Steps are 1, 2 or 5 times a power of ten, with at most five lines reaching from the
// bottom of the scale to within a step of its top.
TEST(LineChartGeometry, GuideLinesStandAtTheWholeValuesTheirLabelsName) {
    struct Case {
        qint64 smallest, largest;
        QList<qint64> values;  // when given
    };
    QList<Case> cases = {
        {0, 0, {0}},           {0, 1, {1, 0}},          {0, 2, {2, 1, 0}},        {0, 3, {3, 2, 1, 0}},
        {0, 4, {4, 3, 2, 1, 0}}, {0, 5, {4, 2, 0}},      {0, 7, {6, 4, 2, 0}},     {0, 10, {10, 5, 0}},
        {0, 40, {40, 30, 20, 10, 0}}, {-3, 5, {4, 2, 0, -2}},
        {0, 7654321, {}},      {-40, -2, {}},          {0, std::numeric_limits<qint64>::max(), {}},
    };
    for (qint64 largest = 1; largest <= 250; ++largest) cases.append({0, largest, {}});
    for (const double height : {300.0, 144.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 to %2, %3 high").arg(c.smallest).arg(c.largest).arg(height).toStdString());
            const QList<Entry> entries{entry({c.smallest}), entry({c.largest})};
            const auto geometry = LineChartView::geometry(entries, QSizeF(600, height));
            ASSERT_TRUE(geometry);
            QList<qint64> values;
            for (const auto& guide : geometry->guides) values.append(guide.value);
            if (!c.values.isEmpty()) {
                EXPECT_EQ(values, c.values);
            }
            SCOPED_TRACE(QStringLiteral("lines at %1").arg([&] {
                             QStringList texts;
                             for (const qint64 v : values) texts << QString::number(v);
                             return texts.join(QStringLiteral(", "));
                         }()).toStdString());
            ASSERT_FALSE(values.isEmpty());
            EXPECT_LE(values.size(), LineChartView::maximumGuides);
            const double base = std::min<double>(c.smallest, 0);
            const double top = base + (static_cast<double>(c.largest) - base) * 1.1;
            if (values.size() > 1) {
                const qint64 step = values[0] - values[1];
                qint64 power = 1;
                while (power <= step / 10) power *= 10;
                EXPECT_TRUE(step == power || step == 2 * power || step == 5 * power) << step;
                for (qsizetype i = 1; i < values.size(); ++i) EXPECT_EQ(values[i - 1] - values[i], step);
                EXPECT_LT(static_cast<double>(values.last()) - step, base) << "no line missing at the bottom";
                // Short of the top only where the next line would be past what 64 bits hold.
                EXPECT_GT(static_cast<double>(values.first()) + step, std::min(top, 0x1p63)) << "no line missing at the top";
            }
            for (qsizetype i = 0; i < geometry->guides.size(); ++i) {
                const auto& guide = geometry->guides[i];
                EXPECT_EQ(guide.dashed, i > 0 && i + 1 < geometry->guides.size());
                EXPECT_DOUBLE_EQ(guide.labelRect.top(), guide.y + 2);
                if (c.largest == c.smallest) {
                    EXPECT_DOUBLE_EQ(guide.y, geometry->baseline);
                    continue;
                }
                // Where a day of the guide's value would lie on the scale of the two days drawn.
                const QPointF low = geometry->points[0][0], high = geometry->points[0][1];
                const double at = low.y() + (high.y() - low.y()) * (static_cast<double>(guide.value) - c.smallest) /
                                                (static_cast<double>(c.largest) - c.smallest);
                EXPECT_NEAR(guide.y, at, 1e-6 * height) << guide.value;
            }
        }
    }
}

TEST(LineChartGeometry, ControlPointsSmoothTheCurve) {
    const auto geometry = LineChartView::geometry({entry({10}), entry({40}), entry({20})}, QSizeF(600, 300));
    ASSERT_TRUE(geometry);
    // At the inner point both handles lie on one line through it; the outer ones stay at 0.3.
    const auto& points = geometry->dataPoints[0];
    const auto segments = LineChartView::controlPointsFrom(points);
    ASSERT_EQ(segments.size(), 2);
    const QPointF in = points[1] - segments[0].controlPoint2;
    const QPointF out = segments[1].controlPoint1 - points[1];
    EXPECT_NEAR(in.x() * out.y() - in.y() * out.x(), 0, 1e-9);
    EXPECT_NEAR(segments[0].controlPoint1.x(), points[0].x() + 0.3 * 50, 1e-9);
    EXPECT_NEAR(segments[1].controlPoint2.x(), points[2].x() - 0.3 * 50, 1e-9);
    // Tool-tip squares: 14 wide, around each dot.
    EXPECT_EQ(geometry->tooltipRects[0][1].center(), geometry->points[0][1]);
    EXPECT_DOUBLE_EQ(geometry->tooltipRects[0][1].width(), 14);
}

TEST(LineChartWidget, ScrollsToItsEndOnceFillsColoursAndClearsUnderTwoEntries) {
    LineChartView chart;
    chart.resize(600, 300);
    chart.show();
    QList<Entry> many;
    for (int i = 0; i < 40; ++i) many.append(entry({i % 7, 2, 1}, "1 Jan"));
    chart.setEntries(many);
    // 50 for each entry, and room past the end for the last label, centred 10 before it, and 4 more.
    const double lastLabel = QFontMetricsF(chart.xLabelFont()).horizontalAdvance(QStringLiteral("1 Jan"));
    EXPECT_EQ(chart.plotView()->width(), int(std::ceil(40 + 50 * 39 + lastLabel / 2 + 4)));
    QScrollBar* bar = chart.scrollArea()->horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Three series and one colour: the initial colour fills in.
    EXPECT_EQ(chart.colors(), (QList<QColor>{LineChartView::initialColor(), LineChartView::initialColor(),
                                             LineChartView::initialColor()}));
    EXPECT_EQ(chart.tooltipAt(chart.currentGeometry()->points[1][0]), QStringLiteral("2"));
    chart.setValueLabelBlock([](qint64 v) { return std::optional<QString>(QStringLiteral("v%1").arg(v)); });
    EXPECT_EQ(chart.tooltipAt(chart.currentGeometry()->points[2][0]), QStringLiteral("v1"));
    testkit::keepScreenshot(chart, QStringLiteral("statistics-chart"));

    bar->setValue(0);
    many.append(entry({1, 1, 1}));
    chart.setEntries(many);
    EXPECT_EQ(bar->value(), 0);

    chart.setEntries(QList<Entry>{entry({3, 3, 3})});
    EXPECT_FALSE(chart.currentGeometry());
    EXPECT_EQ(chart.plotView()->width(), 0);
}

// Where a series above adds nothing, its line lies on the line below it: the line and dots seen
// there are those of the series whose area they bound, in that series' colour.
TEST(LineChartWidget, EachAreaIsBoundedByItsOwnSeriesColour) {
    const QColor green = QColor::fromRgbF(0.256f, 0.734f, 0.299f), red = QColor::fromRgbF(0.8f, 0.1f, 0.1f);
    LineChartView chart;
    chart.resize(600, 300);
    chart.show();
    // The first series is level over the first four days, where the second adds nothing.
    chart.setEntries(QList<Entry>{entry({5, 0}), entry({5, 0}), entry({5, 0}), entry({5, 0}), entry({3, 4}), entry({5, 0})});
    chart.setColors({green, red});
    const auto& geometry = chart.currentGeometry();
    ASSERT_TRUE(geometry);
    const QImage image = chart.grab().toImage();
    const auto at = [&](QPointF plotPoint) {
        return image.pixelColor(chart.plotView()->mapTo(&chart, plotPoint.toPoint()));
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const QPointF dot = geometry->points[0][k];
        ASSERT_EQ(dot, geometry->points[1][k]);
        EXPECT_EQ(at(dot).rgb(), green.rgb()) << "the dot of the first series";
        // The line between two dots: the darkest pixel across it is the line's own.
        if (k == 3) continue;
        QColor line = Qt::white;
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = at(QPointF(dot.x() + 25, dot.y() + dy));
            if (c.lightness() < line.lightness()) line = c;
        }
        EXPECT_GT(line.green(), line.red()) << "the line over the first area is green, not red: " << line.name().toStdString();
    }
    // Where the second series adds something its own line and dot bound it.
    EXPECT_EQ(at(geometry->points[1][4]).rgb(), red.rgb());
    EXPECT_EQ(at(geometry->points[0][4]).rgb(), green.rgb());
}

// At its smallest the chart keeps every label apart: the guide lines' labels stay in place while
// the date labels scroll under them, so no label may overlap another at any scroll position.
TEST(LineChartWidget, LabelsNeverOverlapAtTheSmallestSizeWhereverItScrolls) {
    LineChartView chart;
    chart.resize(320, chart.minimumSizeHint().height());
    chart.show();
    QList<Entry> days;
    for (int day = 1; day <= 14; ++day) {
        const QByteArray label = QByteArray::number(day) + " Dec";
        days.append(entry({3700 * day, 3700}, label.constData()));
    }
    chart.setValueLabelBlock([](qint64 v) { return std::optional<QString>(v == 0 ? QStringLiteral("0 sec") : QStringLiteral("%1 hours").arg(v / 3600)); });
    chart.setEntries(days);
    const auto& geometry = chart.currentGeometry();
    ASSERT_TRUE(geometry);
    // The text each label draws, in the chart (guide labels) or in the plot (date labels).
    const QFontMetricsF guideMetrics(chart.guideLabelFont());
    QList<QRectF> guides;
    for (const auto& guide : geometry->guides)
        guides.append(guideMetrics.boundingRect(guide.labelRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                                                chart.valueText(guide.value)));
    const QFontMetricsF dateMetrics(chart.xLabelFont());
    QList<QRectF> dates;
    for (qsizetype i = 0; i < days.size(); ++i)
        dates.append(dateMetrics.boundingRect(geometry->labelRects[i], Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                                              days[i].label));
    ASSERT_GE(guides.size(), 2);
    EXPECT_EQ(chart.valueText(geometry->guides.last().value), QStringLiteral("0 sec"));
    for (qsizetype i = 0; i < guides.size(); ++i) {
        EXPECT_GE(guides[i].top(), 0);
        for (qsizetype j = i + 1; j < guides.size(); ++j)
            EXPECT_FALSE(guides[i].intersects(guides[j])) << "guide labels " << i << " and " << j;
    }
    for (qsizetype i = 0; i + 1 < dates.size(); ++i) EXPECT_FALSE(dates[i].intersects(dates[i + 1])) << "date label " << i;
    for (const QRectF& date : dates) EXPECT_LE(date.bottom(), chart.plotView()->height());
    QScrollBar* bar = chart.scrollArea()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget* viewport = chart.scrollArea()->viewport();
    for (int at = 0; at <= bar->maximum(); ++at) {
        bar->setValue(at);
        for (qsizetype i = 0; i < dates.size(); ++i) {
            const QRectF shown = dates[i].translated(chart.plotView()->mapTo(&chart, QPoint(0, 0)));
            if (!shown.intersects(QRectF(viewport->geometry()))) continue;
            for (qsizetype g = 0; g < guides.size(); ++g)
                ASSERT_FALSE(shown.intersects(guides[g]))
                    << days[i].label.toStdString() << " under " << chart.valueText(geometry->guides[g].value).toStdString()
                    << " scrolled to " << at;
        }
    }
    testkit::keepScreenshot(chart, QStringLiteral("statistics-chart-smallest"));
}

class TimelineSpans : public ::testing::Test {
protected:
    CalendarContext::Pin pin{activitytest::zone};
    Date at(int hour, int minute) const { return activitytest::local(2025, 3, 5, hour, minute); }
    template <typename T>
    ActivityEntryPtr span(T made, int fromHour, int fromMinute, double minutes) {
        auto entry = std::make_shared<T>(std::move(made));
        entry->setDateRange({at(fromHour, fromMinute), minutes * 60});
        return entry;
    }
};

TEST_F(TimelineSpans, SpansSitSideBySideInProportionWithOneTooltipEach) {
    const auto app = [&](int h, int m, double minutes) {
        return span(AppActivity(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), at(h, m)), h, m, minutes);
    };
    const auto idle = [&](int h, int m, double minutes) { return span(IdleActivity(at(h, m)), h, m, minutes); };
    struct Case {
        const char* name;
        ActivityGroup group;
        QList<double> widths;
    };
    const Case cases[] = {
        {"half an hour each fills the width", ActivityGroup({at(9, 0), 3600}, {app(9, 0, 30), idle(9, 30, 30)}), {300, 300}},
        {"five minutes of a quarter hour", ActivityGroup({at(9, 0), 900}, {idle(9, 5, 5)}), {200}},
        {"zero durations draw nothing", ActivityGroup({at(9, 0), 900}, {idle(9, 5, 0)}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spans = ActivityView::spans(c.group, QSizeF(600, 40));
        ASSERT_EQ(spans.size(), c.widths.size());
        double x = 0;
        for (qsizetype i = 0; i < spans.size(); ++i) {
            EXPECT_NEAR(spans[i].area.left(), x, 1e-9);
            EXPECT_NEAR(spans[i].area.width(), c.widths[i], 1e-9);
            EXPECT_EQ(spans[i].fill, spans[i].area.adjusted(2, 1, -2, -1));
            EXPECT_FALSE(spans[i].tooltip.isEmpty());
            if (spans[i].iconRect) {
                EXPECT_EQ(*spans[i].iconRect, QRectF(x + 10, 40 - 4 - 32, 32, 32));
            }
            x += c.widths[i];
        }
    }
    // The view keeps one tool tip per span painted, also after painting again.
    ActivityView view;
    view.resize(600, 40);
    view.setActivityGroup(std::make_shared<ActivityGroup>(cases[0].group));
    view.grab();
    view.grab();
    EXPECT_EQ(view.tooltips().size(), 2);
    EXPECT_EQ(ActivityView::tooltipAt(cases[0].group, QSizeF(600, 40), QPointF(450, 20)), view.tooltips().value(1));
}

// A span that groups several entries names the time from the first of them to the end of the last,
// however short their summed duration: three breaks, and applications gathered under "Others".
TEST_F(TimelineSpans, ATooltipNamesTheTimeFromTheFirstEntryItGroupsToTheLast) {
    const auto at = [&](int h, int m, int s) { return this->at(h, m).addingTimeInterval(s); };
    ActivityEntryList entries;
    for (const Date start : {at(12, 33, 12), at(12, 38, 39), at(12, 41, 39)}) {
        auto gamma = std::make_shared<BreakActivity>(QStringLiteral("G"), QStringLiteral("Gamma"), QColor(Qt::red), start);
        gamma->setDateRange({start, 20});
        entries.push_back(gamma);
    }
    auto work = std::make_shared<AppActivity>(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), at(12, 0, 0));
    work->setDateRange({at(12, 0, 0), 30 * 60});
    entries.push_back(work);
    for (const auto& [name, start] : {std::pair{"Mail", at(12, 5, 0)}, std::pair{"Chat", at(12, 50, 10)}}) {
        auto app = std::make_shared<AppActivity>(QString::fromLatin1(name), QString::fromLatin1(name), start);
        app->setDateRange({start, 40});
        entries.push_back(app);
    }
    const ActivityGroup group({at(12, 0, 0), 3600}, entries);
    QStringList tooltips;
    for (const auto& span : ActivityView::spans(group, QSizeF(600, 40))) tooltips << span.tooltip;
    EXPECT_TRUE(tooltips.contains(QStringLiteral("Gamma break\n3 times\n1 minute\nBetween 12:33 PM and 12:41 PM")))
        << tooltips.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(tooltips.contains(QStringLiteral("Chat, Mail\nAbout 1 minute\nBetween 12:05 PM and 12:50 PM")))
        << tooltips.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
}  // namespace lumivex
