/*
 * Adjusts widgets and graphics views: palette darkness, filling a parent, vertical autoresizing
 * masks, magnification and opacity. Mask adjustment and restoring share one walk through the
 * widget tree, and the saved list holds bare masks in walk order, so both calls need the same
 * tree. Magnification is set by undoing the current scale and then applying the new one. The
 * requested opacity is kept in a dynamic property on the widget, apart from the value an animation
 * is currently showing.
 */
#include "core/widgets/ViewHelpers.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QPalette>
#include <QPropertyAnimation>
#include <QTransform>
#include <QVariant>

#include <cmath>
#include <functional>

namespace lumivex {

namespace {

const char* const alphaProperty = "lumivex.alpha";
const QLatin1String alphaAnimationName("lumivex.alphaAnimation");

QList<QWidget*> childWidgets(QWidget* widget) {
    QList<QWidget*> children;
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Dialogs and other windows can be children too, but they are not placed inside the widget
        // and must not get masks.
        if (!child->isWindow()) children.append(child);
    }
    return children;
}

// The walk of the autoresizing helpers: the view, its children, then each ancestor and the
// ancestor's other children, up to the window. `visit` gets each widget, whether it is on the
// path up, and the position the children of that level are placed against.
void walkAround(QWidget* view, double position,
                const std::function<void(QWidget*, bool onPath, double position)>& visit) {
    QWidget* current = view;
    QWidget* cameFrom = nullptr;
    while (current) {
        visit(current, true, position);
        for (QWidget* child : childWidgets(current)) {
            // The child the walk came up from was visited one level earlier; visiting it again
            // would save its mask twice and shift the masks that follow.
            if (child != cameFrom) visit(child, false, position);
        }
        if (current->isWindow()) break;
        // The y of the widget just handled is in its parent's coordinates, so it can be compared
        // directly with the y of its siblings at the next level.
        position = current->y();
        cameFrom = current;
        current = current->parentWidget();
    }
}

}  // namespace

bool zarvo_isDark(const QWidget* view) {
    const QPalette& palette = view->palette();
    // A window colour of lightness 40 under text of lightness 220 counts as dark; equal values
    // count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void zarvo_addFullyConstrainedSubview(QWidget* view, QWidget* subview) {
    subview->setParent(view);
    zarvo_addFullSizeConstraintsForSubview(view, subview);
    // Changing the parent hides a widget, so it has to be shown again.
    subview->show();
}

void zarvo_addFullSizeConstraintsForSubview(QWidget* view, QWidget* subview) {
    // With the mask cleared, the subview's size is left to the layout.
    setAutoresizingMask(subview, 0);
    QLayout* layout = view->layout();
    if (!layout) {
        auto* grid = new QGridLayout(view);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        layout = grid;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // Widgets put into the same cell overlap and each fills it, so a new page can be added
        // while an old one is still there.
        grid->addWidget(subview, 0, 0);
    } else {
        layout->addWidget(subview);
    }
}

QList<quint32> zarvo_adjustAutoresizeMasks(QWidget* view) {
    return zarvo_adjustAutoresizingAroundPosition(view, view->y(), true);
}

QList<quint32> zarvo_adjustAutoresizingAroundPosition(QWidget* view, double position, bool stickPositionToTop) {
    Q_UNUSED(stickPositionToTop)
    QList<quint32> saved;
    walkAround(view, position, [&saved](QWidget* widget, bool onPath, double level) {
        const quint32 mask = autoresizingMask(widget);
        saved.append(mask);
        // Only the vertical bits are replaced; the horizontal behaviour stays as it was.
        quint32 adjusted = mask & ~verticalAutoresizingBits;
        if (onPath) {
            adjusted |= FlexibleHeight;
        } else {
            // Below the position: keep the distance to the bottom edge; above: to the top edge.
            adjusted |= widget->y() >= level ? FlexibleTopMargin : FlexibleBottomMargin;
        }
        setAutoresizingMask(widget, adjusted);
    });
    return saved;
}

void zarvo_restoreAutoresizeMasks(QWidget* view, const QList<quint32>& masks) {
    qsizetype next = 0;
    walkAround(view, 0, [&](QWidget* widget, bool, double) {
        // Masks are matched to widgets by order alone, so adding, removing or reordering widgets
        // since the adjustment would give masks to the wrong ones. Widgets beyond the end of the
        // list keep theirs. The position passed to the walk has no effect here.
        if (next < masks.size()) setAutoresizingMask(widget, masks[next++]);
    });
}

QSizeF zarvo_scale(const QGraphicsView* view) {
    const QTransform t = view->transform();
    return QSizeF(1.0 / t.m11(), 1.0 / t.m22());
}

void zarvo_resetScaling(QGraphicsView* view) {
    const QSizeF scale = zarvo_scale(view);
    // scale() multiplies the present transform, so applying the inverse gives 1: a view at 2 is
    // scaled by 0.5.
    view->scale(scale.width(), scale.height());
}

void zarvo_setScale(QGraphicsView* view, QSizeF size) {
    const auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
    // A zero or negative magnification could never be undone.
    if (!usable(size.width()) || !usable(size.height())) return;
    // Without the reset the factors would pile up: going from 2 to 3 would end at 6.
    zarvo_resetScaling(view);
    view->scale(size.width(), size.height());
}

double zarvo_scalePercent(const QGraphicsView* view) {
    return view->transform().m11() * 100.0;
}

void zarvo_setScalePercent(QGraphicsView* view, double percent) {
    // 150 percent becomes a factor of 1.5 both ways; zero, negative or non-finite percentages are
    // turned away by zarvo_setScale.
    zarvo_setScale(view, QSizeF(percent / 100.0, percent / 100.0));
    view->viewport()->update();
}

double viewAlpha(const QWidget* view) {
    const QVariant alpha = view->property(alphaProperty);
    // The stored value wins over what is on screen: during a fade from 1 to 0 the answer is 0 from
    // the start.
    if (alpha.isValid()) return alpha.toDouble();
    if (view->isWindow()) return view->windowOpacity();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void setViewAlpha(QWidget* view, double alpha, double animationDuration) {
    view->setProperty(alphaProperty, alpha);
    // A fade still running would go on writing the same opacity as the new one. Deleting it leaves
    // the opacity where it had got to, and the next fade starts from there.
    delete view->findChild<QPropertyAnimation*>(alphaAnimationName, Qt::FindDirectChildrenOnly);
    QObject* target = view;
    QByteArray property = "windowOpacity";
    if (!view->isWindow()) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(view);
            // A new QGraphicsOpacityEffect is not fully opaque by default, so without this a first
            // fade would begin with a jump.
            effect->setOpacity(1.0);
            // The widget holds one graphics effect at a time, so this deletes an effect of another
            // kind.
            view->setGraphicsEffect(effect);
        }
        target = effect;
        property = "opacity";
    }
    if (animationDuration <= 0.0) {
        target->setProperty(property.constData(), alpha);
        return;
    }
    // The view as parent and the object name below are what let the next call find and delete this
    // animation.
    auto* animation = new QPropertyAnimation(target, property, view);
    animation->setObjectName(alphaAnimationName);
    animation->setDuration(int(std::lround(animationDuration * 1000.0)));
    animation->setEndValue(alpha);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool zarvo_alphaOpaque(const QWidget* view) {
    // The exact comparison works because the stored value is returned unchanged; 0.99 is not
    // opaque, while a view still fading in to 1 already is.
    return viewAlpha(view) == 1.0;
}

void zarvo_setAlphaOpaque(QWidget* view, bool opaque) {
    setViewAlpha(view, opaque ? 1.0 : 0.0);
}

void zarvo_setAlphaOpaque(QWidget* view, bool opaque, bool animated) {
    setViewAlpha(view, opaque ? 1.0 : 0.0, animated ? defaultAnimationDuration : 0.0);
}

}  // namespace lumivex
