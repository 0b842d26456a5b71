/*
 * Implements a controller that owns one lazily made view and a list of child controllers, and that
 * can swap one child's view for another's. Ownership of children runs through QObject parents,
 * while parent_ and children_ record the controller tree; adding and removing a child must update
 * both. Views also live in the widget tree, where a parent widget may delete them first, so they
 * are held in guarded pointers that turn null. A transition works on two existing children and
 * leaves their place in the controller tree as it is.
 */
#include "core/widgets/ViewController.h"

#include <QDebug>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <cmath>
#include <stdexcept>

namespace lumivex {

void removeViewFromSuperview(QWidget* view) {
    if (!view) return;
    QWidget* superview = view->parentWidget();
    if (!superview) return;
    if (QLayout* layout = superview->layout()) layout->removeWidget(view);
    view->hide();
    // From here no parent widget will delete the view, so whoever owns it has to; for a
    // controller's view that is the controller, whose view_ still points to it.
    view->setParent(nullptr);
}

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController() {
    // The view may already be gone with a parent widget that was deleted first.
    delete view_.data();
}

QWidget* ViewController::view() {
    if (!view_) {
        // view_ is set before viewDidLoad runs, so an override can call view() without loading
        // again. If the view was deleted together with a parent widget, view_ is null and the next
        // call makes a new view and runs viewDidLoad again.
        view_ = loadView();
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(QWidget* view) {
    // Setting the present view again must stop here, or the next line would delete the view being
    // set. A null view deletes the old one, and the next view() call loads afresh.
    if (view_ == view) return;
    delete view_.data();
    view_ = view;
}

QWidget* ViewController::loadView() {
    return new QWidget;
}

QList<ViewController*> ViewController::childViewControllers() const {
    QList<ViewController*> children;
    for (const auto& child : children_) {
        // A child deleted elsewhere leaves a null entry in children_, which is skipped here.
        if (child) children.append(child);
    }
    return children;
}

void ViewController::addChildViewController(ViewController* child) {
    if (!child || child == this || child->parent_ == this) return;
    // Leaving the earlier parent comes first, since it clears parent_ and the QObject parent that
    // the next lines set. Appending keeps children in the order they were added.
    child->removeFromParentViewController();
    child->setParent(this);
    child->parent_ = this;
    children_.append(child);
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    // The entry is taken out while parent_ still leads to the old parent; clearing parent_ first
    // would lose the way to its list.
    parent_->children_.removeAll(QPointer<ViewController>(this));
    parent_ = nullptr;
    setParent(nullptr);
}

void ViewController::transitionFromViewController(ViewController* from, ViewController* to,
                                                  TransitionOptions options, const std::function<void()>& completion) {
    if (!from || !to || from->parent_ != this || to->parent_ != this)
        throw std::invalid_argument("transitionFromViewController: both controllers must be children of " +
                                    description(this).toStdString());
    QWidget* fromView = from->view();
    QWidget* toView = to->view();
    QWidget* host = fromView->parentWidget() ? fromView->parentWidget() : view();
    // The frame is in the host's coordinates: the old view's own place when it has a parent
    // widget, otherwise the whole of this controller's view.
    const QRect frame = fromView->parentWidget() ? fromView->geometry() : host->rect();
    // Both views are placed by hand while they move; the caller lays the new one out afterwards.
    if (QLayout* layout = host->layout()) layout->removeWidget(fromView);
    toView->setParent(host);

    // A slide ends later, and the old view may be deleted by then. The guarded pointer is then
    // null, which removeViewFromSuperview accepts, and the completion still runs.
    QPointer<QWidget> leaving = fromView;
    const auto finish = [leaving, completion] {
        removeViewFromSuperview(leaving);
        if (completion) completion();
    };
    if (options == TransitionOptions::None) {
        toView->setGeometry(frame);
        toView->show();
        finish();
        return;
    }
    // For a frame 400 wide at x 0, SlideLeft gives a shift of 400: the new view goes from 400 to 0
    // and the old one from 0 to -400. SlideRight gives -400 and mirrors both moves.
    const int shift = options == TransitionOptions::SlideLeft ? frame.width() : -frame.width();
    fromView->setGeometry(frame);
    toView->setGeometry(frame.translated(shift, 0));
    toView->show();
    toView->raise();
    auto* group = new QParallelAnimationGroup(this);
    const int duration = int(std::lround(transitionDuration * 1000.0));
    for (auto [widget, end] : {std::pair{fromView, frame.topLeft() - QPoint(shift, 0)},
                               std::pair{toView, frame.topLeft()}}) {
        // No start value is set, so the slide begins at the widget's current position; both views
        // must be in place before the group starts.
        auto* slide = new QPropertyAnimation(widget, "pos", group);
        slide->setDuration(duration);
        slide->setEndValue(end);
        slide->setEasingCurve(QEasingCurve::InOutCubic);
        group->addAnimation(slide);
    }
    // With this controller as the context, the completion is not called once the controller has
    // been destroyed.
    connect(group, &QAbstractAnimation::finished, this, finish);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QString ViewController::description(const QObject* controller) {
    if (!controller) return QStringLiteral("(null)");
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, which completes the text
    // before it is returned.
    QDebug(&text).nospace().noquote() << controller;
    return text;
}

}  // namespace lumivex
