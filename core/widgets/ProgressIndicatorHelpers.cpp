/*
 * Makes the bar transparent before it is shown, so that it does not flash up before fading in.
 */
#include "core/widgets/ProgressIndicatorHelpers.h"

#include "core/widgets/ViewHelpers.h"

namespace lumivex {

void zarvo_startAnimationWithFadeInDuration(QProgressBar* indicator, double seconds) {
    setViewAlpha(indicator, 0.0);
    indicator->show();
    setViewAlpha(indicator, 1.0, seconds);
}

}  // namespace lumivex
