/*
 * Wires the performers, the scripts managers and the actions manager together from one set of
 * services. Parts that others need are built first, and performers that must act on the same
 * sound, scripts or commands receive the same object. Nothing is registered as shared here.
 */
#include "actions/ActionsSetup.h"

#include "actions/FlashScreenActionPerformer.h"
#include "actions/NotificationActionPerformer.h"
#include "actions/ScriptActionHandoff.h"
#include "actions/ScriptActionPerformer.h"
#include "actions/ShortcutActionPerformer.h"
#include "actions/SoundActionPerformer.h"
#include "actions/SoundVolumeActionPerformer.h"
#include "actions/SpeechActionPerformer.h"

namespace lumivex {

Actions makeActions(const ActionsEnvironment& e) {
    // Both catalogs get the same services but a downloader each, so only the kind and the
    // downloader differ between them.
    const auto makeScripts = [&](ScriptCatalogKind kind) {
        ScriptsManager::Services services;
        services.host = e.host;
        services.prompts = e.prompts;
        services.defaults = e.defaults;
        services.clock = e.clock;
        services.center = e.center;
        services.downloader = std::make_shared<ScriptsDownloader>(e.downloads);
        services.resourceFolder = e.resourceFolder;
        services.groupFolder = e.groupFolder;
        return std::make_shared<ScriptsManager>(kind, std::move(services));
    };
    Actions actions;
    actions.scripts = makeScripts(ScriptCatalogKind::actions);
    actions.ruleScripts = makeScripts(ScriptCatalogKind::rules);

    ActionsManager::Performers p;
    p.sound = std::make_shared<SoundActionPerformer>(e.soundPlayer, e.center, e.timers, e.queue, e.clock);
    // Fading works on the sound performer itself, so the sound must be built first and be the same
    // object the manager uses.
    p.fade = std::make_shared<FadeActionPerformer>(p.sound);
    actions.speech = std::make_shared<SpeechActionPerformer>(e.speech, e.center);
    p.speech = actions.speech;
    p.flashScreen = std::make_shared<FlashScreenActionPerformer>(e.host, e.timers);
    p.notification = std::make_shared<NotificationActionPerformer>(e.notifications, e.soundPlayer);
    // The script performer and the manager's standalone preview share these handoffs, and both
    // work with the actions catalog, not the rules one.
    p.scriptHandoffs = std::make_shared<ScriptActionHandoffs>(
        actions.scripts, ScriptActionHandoffs::runnerExecutor(e.scriptRunner, ScriptActionPerformer::scriptTimeLimit));
    p.script = std::make_shared<ScriptActionPerformer>(actions.scripts, p.scriptHandoffs, e.scriptRunner, e.host);
    const auto groupFolder = e.groupFolder;
    // Holds its own copy of the function, since the result may outlive the environment. The group
    // folder is asked for on each call, and without one there is no shortcuts folder.
    actions.shortcutsFolder = [groupFolder]() -> std::optional<QString> {
        const auto group = groupFolder ? groupFolder() : std::nullopt;
        if (!group) return std::nullopt;
        return *group + QStringLiteral("/Shortcuts");
    };
    actions.shortcuts = std::make_shared<ShortcutsService>(actions.shortcutsFolder, e.scriptRunner);
    p.shortcut = std::make_shared<ShortcutActionPerformer>(actions.shortcuts);
    p.soundVolume = std::make_shared<SoundVolumeActionPerformer>(e.outputVolume, e.center, e.timers, e.clock);
    // Comes last, because the performers are moved away here.
    actions.manager = std::make_shared<ActionsManager>(std::move(p), e.center, e.clock, e.queue);
    return actions;
}

}  // namespace lumivex
