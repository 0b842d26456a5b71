#include "settings-ui/SettingsStoryboard.h"

#include "activity/CalendarManager.h"
#include "platform/gui/QtScreens.h"
#include "settings-ui/AdvancedDetailController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/GeneralDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/ReleaseNotesDetailController.h"
#include "settings-ui/ShortcutsDetailController.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/controls/ControlsPageController.h"
#include "settings-ui/schedule/SchedulePageController.h"
#include "themes/ThemesManager.h"
#include "themes/editor/SystemThemeEditor.h"
#include "themes/page/ThemesPageController.h"
#include "themes/page/ThemesPageLibrary.h"

namespace lumivex {

std::shared_ptr<Storyboard> makeSettingsStoryboard(const SettingsServices& services) {
    auto storyboard = Storyboard::create(QStringLiteral("Settings"));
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
    storyboard->registerController(BreakDetailController::identifier(),
                                   [services] { return new BreakDetailController(services.context); });
    storyboard->registerController(NamePageController::identifier(),
                                   [services] { return new NamePageController(services.context); });
    storyboard->registerController(ThemesPageController::identifier(), [services] {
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
    storyboard->registerController(SchedulePageController::identifier(), [services] {
        return new SchedulePageController(services.context, services.scheduler, CalendarManager::shared());
    });
    storyboard->registerController(ControlsPageController::identifier(),
                                   [services] { return new ControlsPageController(services.context); });
    storyboard->registerController(ActionsPageController::identifier(), [services] {
        return new ActionsPageController(services.context, services.actionsPage);
    });
    return storyboard;
}

}  // namespace lumivex
