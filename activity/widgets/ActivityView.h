#pragma once

#include "activity/ActivityGroup.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace lumivex {

// One coloured span of a group's timeline, in the widget's y-down coordinates.
struct ActivitySpan {
    // The whole span: its tool tip answers here.
    QRectF area;
    // What is filled: the area inset by 2 left and right, 1 top and bottom.
    QRectF fill;
    QColor color;
    QString tooltip;
    // An application's icon, 32 square, 10 from the span's left and 4 above the bottom.
    std::optional<QRectF> iconRect;
    QString appFilename;
};

// The timeline of one activity group: its entries side by side from the left, each as wide as its
// share of the group's time, zero durations left out. The outline's group cells paint with the
// same code, so thousands of rows need no widget each.
class ActivityView : public QWidget {
    Q_OBJECT
public:
    using IconSource = std::function<std::optional<QIcon>(const QString& appFilename)>;

    explicit ActivityView(QWidget* parent = nullptr);

    const std::shared_ptr<ActivityGroup>& activityGroup() const { return activityGroup_; }
    void setActivityGroup(std::shared_ptr<ActivityGroup> group);
    // The tool tips of the last painting, one per span.
    const QStringList& tooltips() const { return tooltips_; }

    static QList<ActivitySpan> spans(const ActivityGroup& group, const QSizeF& size);
    // Paints the background and the spans into the rectangle; answers the spans painted.
    static QList<ActivitySpan> paint(QPainter& painter, const QRectF& bounds, const ActivityGroup* group,
                                     const IconSource& icons = appIcons());
    // The tool tip of the span under the point (relative to the rectangle's origin), or none.
    static std::optional<QString> tooltipAt(const ActivityGroup& group, const QSizeF& size, const QPointF& point);
    // Icons of applications from their desktop entries.
    static IconSource appIcons();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::shared_ptr<ActivityGroup> activityGroup_;
    QStringList tooltips_;
};

}  // namespace lumivex
