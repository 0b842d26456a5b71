#pragma once

#include "platform/BundleInfo.h"
#include "platform/TimerFactory.h"
#include "settings-ui/base/SettingsContext.h"
#include "themes/content/WebDocumentView.h"

#include <functional>
#include <memory>

class QWidget;

namespace lumivex {

class AnalyticsConsent;
struct ActionsPageServices;
class HotKeys;
class Scheduler;
class SidebarMessages;
class Storyboard;
class WebPage;

// What the settings window, its sidebar and its panes are built with. The neighbours at the end
// are optional: a missing one is skipped.
struct SettingsServices {
    std::shared_ptr<SettingsContext> context;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<TimerFactory> timers;
    BundleInfo info;
    std::shared_ptr<HotKeys> hotKeys;
    std::shared_ptr<SidebarMessages> messages;
    std::shared_ptr<AnalyticsConsent> analytics;
    // Makes the release notes' web page inside the parent (the web engine is loaded only then);
    // none where no web engine can be had.
    std::function<WebPage*(QWidget* parent)> makeWebPage;
    // Makes the web view of a blog article (from the same module); none where no web engine can be had.
    WebDocumentViewFactory makeDocumentView;
    // The actions, scripts and shortcuts the Actions page works with; none takes the shared ones.
    std::shared_ptr<ActionsPageServices> actionsPage;
};

}  // namespace lumivex
