/*
 * Wires up the one context shared by the settings window, in two steps: the given services are
 * stored first, then the pending saves and the highlighter are built from the stored copies.
 */
#include "settings-ui/base/SettingsContext.h"

#include "settings-ui/base/SettingsHighlighter.h"

namespace lumivex {

std::shared_ptr<SettingsContext> SettingsContext::make(SettingsHost* host, std::shared_ptr<MainQueue> queue,
                                                       std::shared_ptr<Clock> clock,
                                                       std::shared_ptr<UserDefaults> defaults,
                                                       std::shared_ptr<NotificationCenter> center,
                                                       std::shared_ptr<ReducedMotion> reducedMotion) {
    auto context = std::make_shared<SettingsContext>();
    context->host = host;
    context->queue = std::move(queue);
    context->clock = std::move(clock);
    context->defaults = std::move(defaults);
    context->center = std::move(center);
    // A null argument keeps the FixedReducedMotion default, so the highlighter below gets an
    // object either way.
    if (reducedMotion) context->reducedMotion = std::move(reducedMotion);
    // Reads context->queue, since the parameter was moved from above.
    context->saves = std::make_shared<PendingSaves>(context->queue);
    context->highlighter = std::make_shared<SettingsHighlighter>(context->queue, context->center, context->reducedMotion);
    return context;
}

}  // namespace lumivex
