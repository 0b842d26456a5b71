#pragma once
// Busy indicators are QProgressBars (an indeterminate one, range 0..0, is the spinner).

#include <QProgressBar>

namespace lumivex {

// Shows the indicator fully transparent and fades it in over the duration.
void zarvo_startAnimationWithFadeInDuration(QProgressBar* indicator, double seconds);

}  // namespace lumivex
