#pragma once

#include "actions/ActionServices.h"
#include "activity/ActivityServices.h"
#include "analytics/AnalyticsServices.h"
#include "messages/MessageServices.h"
#include "platform/Clock.h"
#include "platform/IdleSource.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/RandomSource.h"
#include "platform/TimerFactory.h"
#include "platform/UuidSource.h"
#include "platform/Workspace.h"
#include "rules/RulesServices.h"
#include "scheduler/AppServices.h"
#include "scheduler/BreakStarter.h"
#include "settings-ui/SettingsUiServices.h"
#include "themes/ThemeServices.h"

#include <functional>
#include <memory>

namespace lumivex {

class BreakManager;
class SettingsBridge;
class SettingsManager;

// Everything the scheduler reads or calls, injected by the program at launch (and by tests).
// The first block is required. A neighbour left empty is skipped where the scheduler would call it,
// so the scheduler runs before every subsystem exists.
struct SchedulerServices {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<TimerFactory> timers;
    std::shared_ptr<NotificationCenter> notifications;
    std::shared_ptr<SettingsManager> settingsManager;
    std::shared_ptr<BreakManager> breakManager;
    std::shared_ptr<RandomSource> random;
    std::shared_ptr<UuidSource> uuids;

    std::shared_ptr<IdleSource> idleSource;
    std::shared_ptr<Workspace> workspace;
    // Makes the rule evaluator over the loaded settings, once, during prepare.
    std::function<std::shared_ptr<RulesService>(const std::shared_ptr<SettingsBridge>&)> makeRules;
    std::shared_ptr<ActivityService> activity;
    std::shared_ptr<StatisticsRecorder> statistics;
    std::shared_ptr<CalendarService> calendar;
    std::shared_ptr<FocusSource> focus;
    std::shared_ptr<MindfulSessionService> health;
    std::shared_ptr<MessageService> messages;
    std::shared_ptr<ThemeLibrary> themes;
    std::shared_ptr<AnalyticsService> analytics;
    std::shared_ptr<ActionsService> actions;
    std::shared_ptr<AppShell> app;
    std::shared_ptr<SettingsWindowServices> settingsWindow;
    std::shared_ptr<BreakStarter> starter;
};

}  // namespace lumivex
