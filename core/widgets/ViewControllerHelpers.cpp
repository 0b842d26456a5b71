/*
 * Finds a controller's window and its last child, and swaps the child controller shown in a
 * receiver's view. The swap keeps two trees in step: the controllers' parent and child links, and
 * the widgets inside the receiver's view. The new controller joins before its view moves, and the
 * old one leaves after its view is gone, which for a slide happens after the call has returned.
 */
#include "core/widgets/ViewControllerHelpers.h"

#include "core/widgets/ViewHelpers.h"

namespace lumivex {

QWidget* zarvo_windowController(ViewController* controller) {
    if (!controller) return nullptr;
    // Asking for the view loads it when there is none yet, so this lookup can create a widget.
    QWidget* view = controller->view();
    // A widget without a parent is its own window(), so a detached view that isn't shown has to be
    // ruled out here.
    if (!view->parentWidget() && !view->isVisible()) return nullptr;
    return view->window();
}

ViewController* zarvo_lastChildViewController(const ViewController* controller) {
    const QList<ViewController*> children = controller->childViewControllers();
    return children.isEmpty() ? nullptr : children.constLast();
}

void zarvo_transitionSubviewFromViewController(ViewController* receiver, ViewController* fromViewController,
                                               ViewController* toViewController, TransitionOptions options,
                                               const std::function<void()>& completionHandler) {
    if (!toViewController) {
        if (fromViewController) {
            // The check keeps a view from being created merely to be removed.
            if (fromViewController->isViewLoaded()) removeViewFromSuperview(fromViewController->view());
            fromViewController->removeFromParentViewController();
        }
        return;
    }
    // This must come before the transition, which throws unless both controllers are children of
    // the receiver; the old one is expected to be a child already.
    receiver->addChildViewController(toViewController);
    if (!fromViewController) {
        zarvo_addFullyConstrainedSubview(receiver->view(), toViewController->view());
        if (completionHandler) completionHandler();
        return;
    }
    // A slide finishes after this function returns, and any of the three controllers may be
    // deleted meanwhile, so the callback holds guarded pointers and tests them.
    QPointer<ViewController> self = receiver, from = fromViewController, to = toViewController;
    receiver->transitionFromViewController(fromViewController, toViewController, options,
                                           [self, from, to, completionHandler] {
                                               if (from) from->removeFromParentViewController();
                                               // The layout takes over after the movement; during a
                                               // slide it would set the view's position against the
                                               // animation.
                                               if (self && to) zarvo_addFullSizeConstraintsForSubview(self->view(), to->view());
                                               if (completionHandler) completionHandler();
                                           });
}

}  // namespace lumivex
