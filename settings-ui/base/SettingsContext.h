#pragma once

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ReducedMotion.h"
#include "platform/UserDefaults.h"
#include "settings-ui/base/DelayedCall.h"

#include <memory>

namespace lumivex {

class SettingsHighlighter;
class SettingsHost;

// What every pane and page of the settings window works with, made once by the program (and by
// each test): the application's face, the main queue that runs every delayed step, the clock, the
// user defaults, the notification centre, the highlighter and the saves waiting for their delay.
struct SettingsContext {
    SettingsHost* host = nullptr;
    std::shared_ptr<MainQueue> queue;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<NotificationCenter> center;
    std::shared_ptr<ReducedMotion> reducedMotion = std::make_shared<FixedReducedMotion>();
    std::shared_ptr<PendingSaves> saves;
    std::shared_ptr<SettingsHighlighter> highlighter;

    // Fills the saves and the highlighter from the rest.
    static std::shared_ptr<SettingsContext> make(SettingsHost* host, std::shared_ptr<MainQueue> queue,
                                                 std::shared_ptr<Clock> clock, std::shared_ptr<UserDefaults> defaults,
                                                 std::shared_ptr<NotificationCenter> center,
                                                 std::shared_ptr<ReducedMotion> reducedMotion = nullptr);
};

}  // namespace lumivex
