/*
 * Moves and stretches hand-placed child widgets when their parent changes size. The mask is kept
 * as a dynamic property on the child, and setting a nonzero one makes the parent record its size
 * and report resizes to a shared event filter. resizeSubviews then compares the recorded size with
 * the present one, spreads the difference over the flexible parts and goes on into watched
 * children.
 */
#include "core/widgets/Autoresizing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QVariant>

#include <cmath>

namespace lumivex {

namespace {

const char* const maskProperty = "lumivex.autoresizingMask";
const char* const seenSizeProperty = "lumivex.autoresizingSize";

class ResizeWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched->isWidgetType()) resizeSubviews(static_cast<QWidget*>(watched));
        return false;
    }
};

ResizeWatcher* watcher() {
    static QPointer<ResizeWatcher> instance;
    if (!instance) instance = new ResizeWatcher(QCoreApplication::instance());
    return instance;
}

void watch(QWidget* parent) {
    // A recorded size marks the parent as already watched; recording again would drop a change its
    // children have not yet followed.
    if (!parent || parent->property(seenSizeProperty).isValid()) return;
    parent->setProperty(seenSizeProperty, parent->size());
    parent->installEventFilter(watcher());
}

// One axis: origin, extent and the parent's change; flexible parts share the change evenly.
void resizeAxis(double& origin, double& extent, double delta, bool flexibleLead, bool flexibleSize,
                bool flexibleTrail) {
    const int parts = int(flexibleLead) + int(flexibleSize) + int(flexibleTrail);
    if (parts == 0) return;
    // With mask 3 (left margin and width) and a parent 30 wider, origin and extent both gain 15. A
    // flexible trailing part takes its share only by raising the divisor.
    const double share = delta / parts;
    if (flexibleLead) origin += share;
    if (flexibleSize) extent = std::max(0.0, extent + share);
}

}  // namespace

quint32 autoresizingMask(const QWidget* widget) {
    return widget ? widget->property(maskProperty).toUInt() : 0;
}

void setAutoresizingMask(QWidget* widget, quint32 mask) {
    if (!widget) return;
    widget->setProperty(maskProperty, mask);
    // The parent is looked up now, so the widget must have its parent before this call.
    if (mask) watch(widget->parentWidget());
}

void resizeSubviews(QWidget* parent) {
    if (!parent) return;
    const QVariant seen = parent->property(seenSizeProperty);
    const QSize now = parent->size();
    if (seen.isValid() && seen.toSize() != now) {
        // Recorded before the children move, so a nested or repeated call at the same size finds
        // no difference and applies nothing twice.
        parent->setProperty(seenSizeProperty, now);
        const QSize old = seen.toSize();
        const double dw = now.width() - old.width();
        const double dh = now.height() - old.height();
        if (!parent->layout()) {
            for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const quint32 mask = autoresizingMask(child);
                if (!mask || child->isWindow()) continue;
                double x = child->x(), y = child->y(), w = child->width(), h = child->height();
                resizeAxis(x, w, dw, mask & FlexibleLeftMargin, mask & FlexibleWidth, mask & FlexibleRightMargin);
                resizeAxis(y, h, dh, mask & FlexibleTopMargin, mask & FlexibleHeight, mask & FlexibleBottomMargin);
                child->setGeometry(int(std::lround(x)), int(std::lround(y)), int(std::lround(w)),
                                   int(std::lround(h)));
            }
        }
    }
    // Qt holds back resize events of hidden widgets, so watched children are visited here as well;
    // one already handled through its event shows no difference.
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->property(seenSizeProperty).isValid()) resizeSubviews(child);
    }
}

}  // namespace lumivex
