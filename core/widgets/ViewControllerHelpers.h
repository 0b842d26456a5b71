#pragma once
// View-controller helpers: the window controller, the last child, and swapping the child shown
// inside the controller's view.

#include "core/widgets/ViewController.h"

#include <functional>

namespace lumivex {

// The window that holds the controller's view (a window plays its own controller in Qt);
// nullptr while the view is in no window.
QWidget* zarvo_windowController(ViewController* controller);
ViewController* zarvo_lastChildViewController(const ViewController* controller);

// Swaps the child shown in the receiver's view:
// - no new controller: the old one's view and the old one leave (no completion);
// - both: the new one becomes a child and replaces the old one (sliding when asked); when that is
//   done the old one leaves, the new view fills the receiver's view and the completion runs;
// - no old controller: the new one becomes a child, its view fills the receiver's view at once
//   and the completion runs.
// Exceptions of the transition (std::invalid_argument) reach the caller.
void zarvo_transitionSubviewFromViewController(ViewController* receiver, ViewController* fromViewController,
                                               ViewController* toViewController, TransitionOptions options,
                                               const std::function<void()>& completionHandler);

}  // namespace lumivex
