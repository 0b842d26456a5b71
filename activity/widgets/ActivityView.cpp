/*
 * Turns a group's entries into side-by-side spans, draws them, and answers tool tips from the same
 * layout. Positions are worked out in spans() alone: paint() and tooltipAt() each call it afresh,
 * so they agree only when given the same size. Setting a group just stores it and schedules a
 * repaint, and the kept tool tip texts change at the next paintEvent().
 */
#include "activity/widgets/ActivityView.h"

#include "activity/ActivityEntries.h"
#include "rules/AppIconCache.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

#include <algorithm>

namespace lumivex {

ActivityView::ActivityView(QWidget* parent) : QWidget(parent) {
    // Qt does not erase an opaque widget first, so paint() must cover the whole rectangle; it
    // fills the background even when there is no group.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(40);
}

void ActivityView::setActivityGroup(std::shared_ptr<ActivityGroup> group) {
    activityGroup_ = std::move(group);
    update();
}

QList<ActivitySpan> ActivityView::spans(const ActivityGroup& group, const QSizeF& size) {
    QList<ActivitySpan> result;
    const double width = size.width();
    const double height = size.height();
    // The larger of the two durations fills the width. With a total of 90 s in a range of 120 s
    // and a width of 300, entries of 60 s and 30 s get 150 and 75, and the last 75 stay empty.
    double span = std::max(group.totalDuration(), group.dateRange().duration);
    if (span <= 1) span = 1;
    double x = 0;
    double w = 0;
    for (const ActivityEntryPtr& entry : group.activity()) {
        const double duration = entry->dateRange().duration;
        if (duration <= 0) continue;
        // Moves past the span laid out last; a skipped entry leaves both x and w alone, so it
        // makes no gap.
        x += w;
        w = width * duration / span;
        ActivitySpan drawn;
        drawn.area = QRectF(x, 0, w, height);
        drawn.fill = drawn.area.adjusted(2, 1, -2, -1);
        drawn.color = entry->color();
        drawn.tooltip = entry->tooltip();
        if (const auto* app = dynamic_cast<const AppActivity*>(entry.get())) {
            drawn.appFilename = app->filename();
            drawn.iconRect = QRectF(x + 10, height - 4 - 32, 32, 32);
        }
        result.append(drawn);
    }
    return result;
}

ActivityView::IconSource ActivityView::appIcons() {
    return [](const QString& filename) { return AppIconCache::shared().icon(filename); };
}

QList<ActivitySpan> ActivityView::paint(QPainter& painter, const QRectF& bounds, const ActivityGroup* group,
                                        const IconSource& icons) {
    painter.fillRect(bounds, QPalette().color(QPalette::Base));
    if (!group) return {};
    const QList<ActivitySpan> drawn = spans(*group, bounds.size());
    painter.save();
    painter.translate(bounds.topLeft());
    for (const ActivitySpan& span : drawn) painter.fillRect(span.fill, span.color);
    // Icons over every span, so a narrow span's icon is not covered by the next span's colour.
    for (const ActivitySpan& span : drawn) {
        if (!span.iconRect || !icons) continue;
        if (const auto icon = icons(span.appFilename)) icon->paint(&painter, span.iconRect->toRect());
    }
    painter.restore();
    return drawn;
}

std::optional<QString> ActivityView::tooltipAt(const ActivityGroup& group, const QSizeF& size, const QPointF& point) {
    // Neighbouring areas share an edge, and contains() counts edges as inside, so a point on the
    // border gets the left span's text.
    for (const ActivitySpan& span : spans(group, size))
        if (span.area.contains(point)) return span.tooltip;
    return std::nullopt;
}

void ActivityView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    tooltips_.clear();
    for (const ActivitySpan& span : paint(painter, rect(), activityGroup_.get())) tooltips_.append(span.tooltip);
}

bool ActivityView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto text = activityGroup_ ? tooltipAt(*activityGroup_, size(), help->pos()) : std::nullopt;
        if (text)
            QToolTip::showText(help->globalPos(), *text, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace lumivex
