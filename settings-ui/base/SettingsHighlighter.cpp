/*
 * Runs the timed attention for one destination path at a time and keeps the overlay in step with
 * it. Panes register targets by path; a notification or a direct call starts a sequence of wait,
 * reveal, pulse, fade and end on the main queue. updateOverlays derives the overlay afresh from
 * the registered targets and the current attention path, so every change to either is followed by
 * a call to it. Delayed steps check the generation before acting, which lets a newer start or an
 * end cancel them.
 */
#include "settings-ui/base/SettingsHighlighter.h"

#include "settings-ui/base/SettingsDestinationManager.h"
#include "settings-ui/base/SettingsHighlightOverlay.h"

#include <QAccessible>
#include <QMainWindow>
#include <QScrollArea>

namespace lumivex {

SettingsHighlighter::SettingsHighlighter(std::shared_ptr<MainQueue> queue, std::shared_ptr<NotificationCenter> center,
                                         std::shared_ptr<ReducedMotion> reducedMotion)
    : queue_(std::move(queue)), reducedMotion_(std::move(reducedMotion)) {
    if (center)
        observer_ = center->addObserver(SettingsDestinationManager::highlightDestinationNotification,
                                        [this](const Notification& notification) {
                                            // Anything but a path is not for us.
                                            if (const auto* path = std::any_cast<QString>(&notification.object))
                                                showMessageAttention(*path);
                                        });
}

// The overlay is a child of the window's content, not of this object, so it is deleted here. If
// the window went first, the QPointer is null and the delete does nothing.
SettingsHighlighter::~SettingsHighlighter() {
    ++generation_;
    delete overlay_.data();
}

bool SettingsHighlighter::isShown(const QWidget* widget) { return widget && widget->isVisible(); }

// Controls at (10, 10) sized 100 x 20 and (10, 40) sized 60 x 20 unite to (10, 10) sized 100 x 50.
// Visibility is judged relative to the view, so a hidden view still has a rectangle. The view must
// be an ancestor of its controls for mapTo to work.
std::optional<QRectF> SettingsHighlighter::rectOf(const Target& target) const {
    if (!target.byControls) return target.rect;
    std::optional<QRectF> united;
    for (const auto& control : target.controls) {
        if (!control || !target.view || !control->isVisibleTo(target.view)) continue;
        const QRectF rect(control->mapTo(target.view, QPoint(0, 0)), QSizeF(control->size()));
        united = united ? united->united(rect) : rect;
    }
    return united;
}

std::optional<QRectF> SettingsHighlighter::targetRect(const QString& path) const {
    const auto it = targets_.find(path);
    if (it == targets_.end() || !it->view) return std::nullopt;
    return rectOf(*it);
}

// Replaces an earlier target of the same path. If the path has the attention now, its outline
// appears or moves at once, without a new pulse.
void SettingsHighlighter::registerTargetInView(QWidget* view, const QRectF& rect, const QString& path) {
    Target target;
    target.view = view;
    target.rect = rect;
    targets_.insert(path, target);
    updateOverlays(false);
}

void SettingsHighlighter::registerTargetInView(QWidget* view, const QList<QWidget*>& controls, const QString& path) {
    Target target;
    target.view = view;
    target.byControls = true;
    bool anyShown = false;
    // The controls themselves are kept, so a pane laid out again is followed.
    for (QWidget* control : controls) {
        if (!control) continue;
        target.controls.append(control);
        anyShown = anyShown || control->isVisibleTo(view);
    }
    if (!anyShown) targets_.remove(path);
    else targets_.insert(path, target);
    updateOverlays(false);
}

void SettingsHighlighter::unregisterTargetInView(QWidget* view, const QString& path) {
    const auto it = targets_.find(path);
    // The null test keeps a null argument from matching a target whose view has been destroyed.
    if (it != targets_.end() && it->view && it->view == view) targets_.erase(it);
    updateOverlays(false);
}

void SettingsHighlighter::endAttention() {
    ++generation_;
    messageAttentionPath_.reset();
    updateOverlays(false);
}

void SettingsHighlighter::clearAttentionInView(QWidget*) { endAttention(); }

void SettingsHighlighter::clearMessageAttention() { endAttention(); }

void SettingsHighlighter::showMessageAttention(const QString& path) { startAttention(path); }

// Counted from the call, the reveal comes at 0.25 s, the fade at 8.05 s and the end at 30.25 s;
// with reduced motion the steady outline ends at 30.25 s too.
void SettingsHighlighter::startAttention(const QString& path) {
    messageAttentionPath_ = path;
    const quint64 generation = ++generation_;
    QPointer<SettingsHighlighter> self = this;
    const auto current = [self, generation, path] {
        // The generation is needed beside the path: starting the same path again must also disable
        // the older steps. The self test comes first because a step may run after this object is
        // gone.
        return self && self->generation_ == generation && self->messageAttentionPath_ == path;
    };
    const auto finish = [self, current] {
        if (!current()) return;
        self->messageAttentionPath_.reset();
        self->updateOverlays(false);
    };
    queue_->asyncAfter(revealDelay, [self, current, finish, path] {
        if (!current()) return;
        self->revealTarget(path, true);
        if (self->reducedMotion_ && self->reducedMotion_->shouldReduceMotion()) {
            self->queue_->asyncAfter(steadySeconds, finish);
            return;
        }
        self->queue_->asyncAfter(pulseSeconds, [self, current, finish] {
            if (!current()) return;
            // There is no overlay while the path has no shown target. The sequence still runs on,
            // so a pane registering before its end gets an outline.
            if (self->overlay_) self->overlay_->startFade(fadeSeconds);
            self->queue_->asyncAfter(fadeSeconds, finish);
        });
    });
}

void SettingsHighlighter::revealTarget(const QString& path, bool animate) {
    const auto it = targets_.find(path);
    if (it == targets_.end() || !it->view) return;
    QWidget* view = it->view;
    if (const auto rect = rectOf(*it)) {
        for (QWidget* parent = view->parentWidget(); parent; parent = parent->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(parent);
            // Only the innermost scroll area whose content holds the view is scrolled.
            if (!area || !area->widget() || !area->widget()->isAncestorOf(view)) continue;
            const QRect inContent(view->mapTo(area->widget(), rect->topLeft().toPoint()), rect->size().toSize());
            // ensureVisible takes a point and margins, so the centre and half the size cover the
            // rectangle, plus the 4 and 3 by which the outline is widened. A 100 x 20 rectangle
            // gives margins of 54 and 13.
            area->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2 + 4,
                                inContent.height() / 2 + 3);
            break;
        }
    }
    // Comes after the scrolling, because the overlay's rectangle is taken from where the view now
    // stands on the screen.
    updateOverlays(animate);
    // Assistive technologies hear of it; Qt has no announcement event, an alert carries the text.
    ++announcements_;
    if (overlay_) {
        QAccessibleEvent alert(overlay_.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void SettingsHighlighter::updateOverlays(bool animate) {
    // Targets with destroyed views go first, so the pointer taken into the hash below is not upset
    // by an erase.
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (!it->view) it = targets_.erase(it);
        else ++it;
    }
    const Target* target = nullptr;
    if (messageAttentionPath_) {
        const auto it = targets_.constFind(*messageAttentionPath_);
        if (it != targets_.cend() && isShown(it->view)) target = &*it;
    }
    const auto removeOverlay = [this] {
        delete overlay_.data();
        overlay_.clear();
    };
    if (!target) return removeOverlay();
    QWidget* window = target->view->window();
    auto* main = qobject_cast<QMainWindow*>(window);
    QWidget* content = main && main->centralWidget() ? main->centralWidget() : window;
    if (!content) return removeOverlay();
    // An overlay belongs to one window; when the target is in another, a new one is made there.
    if (!overlay_ || overlay_->window() != window) {
        removeOverlay();
        overlay_ = new SettingsHighlightOverlay(content);
    }
    overlay_->raise();
    QList<QRectF> rectangles;
    if (const auto rect = rectOf(*target)) {
        // The target's view is no ancestor of the overlay: go through the screen.
        const QPointF origin = overlay_->mapFromGlobal(target->view->mapToGlobal(QPoint(0, 0)));
        // A rectangle at (10, 10) sized 100 x 20 in a view at (200, 50) becomes (206, 57) sized
        // 108 x 26.
        rectangles.append(rect->translated(origin).adjusted(-4.0, -3.0, 4.0, 3.0));
    }
    bool pulse = false;
    // Without animate, a running pulse or fade carries on over the new rectangles. With it, the
    // old animations must stop first, or they would keep overwriting the opacity.
    if (animate) {
        pulse = !(reducedMotion_ && reducedMotion_->shouldReduceMotion());
        overlay_->stopAnimations();
        overlay_->setOutlineOpacity(1.0);
    }
    overlay_->setRectangles(rectangles);
    // A child added to a window already on screen stays hidden until it is shown explicitly. With
    // no rectangle the overlay is kept but hidden.
    overlay_->setVisible(!rectangles.isEmpty());
    if (pulse) overlay_->startPulse();
}

}  // namespace lumivex
