/*
 * Builds the storyboard that maps each settings pane or page identifier to a factory for its
 * controller. Making the storyboard creates no pane: the shared managers are looked up, the page
 * services filled in and the callbacks connected inside a factory, when it runs. Each factory
 * holds its own copy of the services, so what they point to lives at least as long as the factory
 * does. The Rules pane also gets a script browser, whose additions pass through a filter on the
 * file name.
 */
#include "settings-ui/SettingsStoryboard.h"

#include "actions/ScriptsManager.h"
#include "actions/widgets/ScriptBrowserController.h"
#include "activity/ActivityManager.h"
#include "activity/ActivityRecorder.h"
#include "activity/CalendarManager.h"
#include "activity/StatisticsManager.h"
#include "messages/MessagesManager.h"
#include "messages/pane/MessagesDetailController.h"
#include "platform/gui/QtScreens.h"
#include "settings-ui/AdvancedDetailController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/GeneralDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/ReleaseNotesDetailController.h"
#include "settings-ui/ShortcutsDetailController.h"
#include "rules/widgets/RulesDetailController.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/actions/ActionsPageServices.h"
#include "settings-ui/activity/ActivityDetailController.h"
#include "settings-ui/activity/ActivityPageController.h"
#include "settings-ui/activity/StatisticsPageController.h"
#include "settings-ui/controls/ControlsPageController.h"
#include "settings-ui/schedule/SchedulePageController.h"
#include "themes/ThemesManager.h"
#include "themes/editor/SystemThemeEditor.h"
#include "themes/page/ThemesPageController.h"
#include "themes/page/ThemesPageLibrary.h"

#include <QPointer>

namespace lumivex {

// Wraps the pane's callback in a check of the prefix, which is case-sensitive and stays on the
// name: "Rules/a.js" reaches add whole, while "Actions/a.js" or "rules/a.js" gives false without a
// call. An empty add gives false too, where calling it would throw.
std::function<bool(const QString&)> rulesScriptBrowserAdd(std::function<bool(const QString&)> add) {
    // A name outside "Rules/" is no rule script: it is refused, and the browser stays open.
    return [add = std::move(add)](const QString& filename) {
        return filename.startsWith(QLatin1String("Rules/")) && add && add(filename);
    };
}

std::shared_ptr<Storyboard> makeSettingsStoryboard(const SettingsServices& services) {
    auto storyboard = Storyboard::create(QStringLiteral("Settings"));
    // The services are captured by value because a factory may run after the caller's reference
    // has gone; changes made later to the caller's struct do not reach the panes.
    storyboard->registerController(GeneralDetailController::identifier(),
                                   [services] { return new GeneralDetailController(services); });
    storyboard->registerController(ShortcutsDetailController::identifier(),
                                   [services] { return new ShortcutsDetailController(services); });
    storyboard->registerController(AdvancedDetailController::identifier(),
                                   [services] { return new AdvancedDetailController(services); });
    storyboard->registerController(ReleaseNotesDetailController::identifier(),
                                   [services] { return new ReleaseNotesDetailController(services); });
    // The updater's pane exists only where there is an updater.
    storyboard->registerController(UpdateDetailController::identifier(),
                                   [services] { return new UpdateDetailController(services); });
    // The panes above take the whole services. From here on each factory picks out the parts its
    // controller's constructor takes, so a pane that comes to need another service must be handed
    // it here.
    storyboard->registerController(BreakDetailController::identifier(),
                                   [services] { return new BreakDetailController(services.context); });
    storyboard->registerController(NamePageController::identifier(),
                                   [services] { return new NamePageController(services.context, services.hotKeys); });
    storyboard->registerController(ThemesPageController::identifier(), [services] {
        // Filled in anew for each page. The library is set only if there is a themes manager, and
        // the editor only with both a scheduler, which gives the themes directory, and a context,
        // which gives the clock, defaults and notification centre; otherwise those fields keep
        // their defaults.
        ThemesPageServices page;
        page.scheduler = services.scheduler;
        if (auto manager = ThemesManager::shared()) page.library = std::make_shared<ManagedThemesLibrary>(manager);
        page.screens = std::make_shared<QtScreens>();
        // The editor answers through the window's notification centre, which the page observes.
        if (services.scheduler && services.context)
            page.editor = sharedThemeEditor(services.scheduler->themesDirectoryURL().toLocalFile(), services.context->clock,
                                            services.context->defaults, services.context->center, services.info);
        return new ThemesPageController(services.context, page);
    });
    // The calendar manager is asked for when the page is made, not when it is registered, so the
    // page gets whichever one is shared at that moment.
    storyboard->registerController(SchedulePageController::identifier(), [services] {
        return new SchedulePageController(services.context, services.scheduler, CalendarManager::shared());
    });
    storyboard->registerController(ControlsPageController::identifier(),
                                   [services] { return new ControlsPageController(services.context); });
    storyboard->registerController(ActionsPageController::identifier(), [services] {
        return new ActionsPageController(services.context, services.actionsPage);
    });
    storyboard->registerController(ActivityDetailController::identifier(),
                                   [services] { return new ActivityDetailController(services.context); });
    // The pages inside Activity are registered under constants of ActivityDetailController, not
    // under an identifier() of their own classes.
    storyboard->registerController(ActivityDetailController::activityPage, [services] {
        return new ActivityPageController(services.context, ActivityRecorder::shared(), ActivityManager::shared());
    });
    storyboard->registerController(ActivityDetailController::statisticsPage, [services] {
        // A context without a host is allowed and gives the page an empty address; the context
        // itself must exist, as it is dereferenced unchecked.
        const QString site = services.context->host ? services.context->host->makerSiteAddress() : QString();
        return new StatisticsPageController(services.context, StatisticsManager::shared(), site);
    });
    storyboard->registerController(ActivityDetailController::logPage,
                                   [services] { return new ChangesPageController(services.context); });
    storyboard->registerController(RulesDetailController::identifier(), [services] {
        // Fetched once for each pane, so the pane and the browser opened from it work on the same
        // scripts.
        const auto scripts = ScriptsManager::rules();
        auto* pane = new RulesDetailController(services.context, CalendarManager::shared(), scripts);
        // The opener is handed to the pane and passes a callback on to the browser, either of
        // which may be called once the pane is gone. The QPointer then reads as null and the list
        // of installed names comes back empty, where a plain pointer would dangle.
        QPointer<RulesDetailController> weakPane = pane;
        // Without a scripts manager the opener does nothing: no browser is made and add is never
        // called.
        pane->setScriptBrowserOpener([scripts, weakPane](QWidget* parent, std::function<bool(const QString&)> add) {
            if (!scripts) return;
            auto* browser = ScriptBrowserController::makeSheetController(
                ScriptCatalogKind::rules, scripts,
                [weakPane] { return weakPane ? weakPane->installedScriptNames() : QStringList(); }, std::nullopt,
                rulesScriptBrowserAdd(std::move(add)));
            browser->beginSheet(parent, {});
        });
        // Both the services and the function inside them may be absent; the pane is then left
        // without a script editor being set.
        if (services.actionsPage && services.actionsPage->openForEditing)
            pane->setScriptEditor(services.actionsPage->openForEditing);
        return pane;
    });
    // The Messages pane works on the engine the sidebar counts from.
    storyboard->registerController(MessagesDetailController::identifier(), [services] {
        MessagesPaneServices pane;
        // The cast succeeds only if the sidebar's messages object is itself a MessagesManager, and
        // the pane then shares that very object. A null pointer or another implementation gives
        // null, and the shared manager takes its place.
        pane.manager = std::dynamic_pointer_cast<MessagesManager>(services.messages);
        if (!pane.manager) pane.manager = MessagesManager::shared();
        // Timers handed in with the services come first; the system's are used only where none
        // were given.
        pane.timers = services.timers ? services.timers : TimerFactory::system();
        // Passed on as it is, so it may be empty where no web engine can be had.
        pane.makeDocumentView = services.makeDocumentView;
        return new MessagesDetailController(services.context, pane);
    });
    return storyboard;
}

}  // namespace lumivex
