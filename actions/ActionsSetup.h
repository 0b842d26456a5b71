#pragma once

#include "actions/ActionsHost.h"
#include "actions/ActionsManager.h"
#include "actions/ScriptsFolderPrompts.h"
#include "actions/ScriptsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/TimerFactory.h"
#include "platform/UserDefaults.h"
#include "platform/media/OutputVolume.h"
#include "platform/ScriptRunner.h"
#include "platform/media/SoundPlayer.h"
#include "platform/media/SpeechSynthesizer.h"
#include "platform/media/UserNotifications.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// Everything break actions are built from; the program fills it at launch from its own services
// and the desktop's (the *::system() implementations), tests from doubles.
struct ActionsEnvironment {
    std::shared_ptr<ActionsHost> host;
    std::shared_ptr<ScriptsFolderPrompts> prompts;
    std::shared_ptr<NotificationCenter> center;
    std::shared_ptr<MainQueue> queue;
    std::shared_ptr<TimerFactory> timers;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<SoundPlayer> soundPlayer;
    std::shared_ptr<SpeechSynthesizer> speech;
    std::shared_ptr<OutputVolume> outputVolume;
    std::shared_ptr<UserNotifications> notifications;
    std::shared_ptr<ScriptRunner> scriptRunner;
    ScriptsDownloader::Options downloads;
    // The program's resources (shipped catalogs, default script documents).
    QString resourceFolder;
    // The application-group folder: catalog caches and the "Shortcuts" folder of user commands.
    std::function<std::optional<QString>()> groupFolder;
};

class ShortcutsService;
class SpeechActionPerformer;

struct Actions {
    std::shared_ptr<ActionsManager> manager;
    std::shared_ptr<ScriptsManager> scripts;
    std::shared_ptr<ScriptsManager> ruleScripts;
    // What the settings' Actions page lists: the user's commands and the voices.
    std::shared_ptr<ShortcutsService> shortcuts;
    std::function<std::optional<QString>()> shortcutsFolder;
    std::shared_ptr<SpeechActionPerformer> speech;
};

// Builds the performers, the two scripts managers and the manager over them. The caller makes
// them the shared instances (ActionsManager::setShared, ScriptsManager::setShared).
Actions makeActions(const ActionsEnvironment& environment);

}  // namespace lumivex
