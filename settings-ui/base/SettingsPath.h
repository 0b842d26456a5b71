/*
 * Supplies the dotted strings that SettingsDestinationManager::openDestination takes, so callers
 * share one spelling of each. The first segment splits them in two: "break.selected" paths are
 * about whichever break is current, and "settings" paths about one fixed sidebar item. The segment
 * after that narrows the path to a page or pane, and the last one to a spot on it. Every function
 * builds its string anew and nothing is stored, so the class has no state and no order of calls. A
 * new path needs its function here and its entry in all(), which the tests compare with a fixed
 * count.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace lumivex {

// The destination paths: one dotted name per place in the settings window that can be opened and
// pointed out.
class SettingsPath {
public:
    // No break is named in the path: opening it picks the selected break, else the last started,
    // else the first. This one opens breakNamePage without asking for a highlight, as it stands
    // for the page as a whole.
    static QString breakInfoOverview() { return QStringLiteral("break.selected.info.overview"); }
    static QString breakInfoSidebarStatus() { return QStringLiteral("break.selected.info.sidebarStatus"); }
    static QString breakInfoSidebarManage() { return QStringLiteral("break.selected.info.sidebarManage"); }
    static QString breakInfoLabelAsPie() { return QStringLiteral("break.selected.info.labelAsPie"); }
    // The schedule paths open breakSchedulePage. The destinations test expects the same page for a
    // section nobody defined, such as "break.selected.whatever.thing", so a misspelled section
    // opens the wrong page instead of being logged.
    static QString breakScheduleKind() { return QStringLiteral("break.selected.schedule.kind"); }
    static QString breakScheduleAdjustment() { return QStringLiteral("break.selected.schedule.adjustment"); }
    static QString breakScheduleAvailability() { return QStringLiteral("break.selected.schedule.availability"); }
    static QString breakScheduleWeekdays() { return QStringLiteral("break.selected.schedule.weekdays"); }
    static QString breakScheduleIdle() { return QStringLiteral("break.selected.schedule.idle"); }
    static QString breakScheduleIdleReset() { return QStringLiteral("break.selected.schedule.resetWhenIdle"); }
    // The function's name is shorter than the string's last segment here, so search for the string
    // itself when looking for its uses.
    static QString breakSchedulePriorityReset() { return QStringLiteral("break.selected.schedule.resetWhenFinishingHigherPriority"); }
    static QString breakSchedulePrioritySkip() { return QStringLiteral("break.selected.schedule.skipForHigherPriority"); }
    static QString breakScheduleDue() { return QStringLiteral("break.selected.schedule.due"); }
    static QString breakScheduleBasics() { return QStringLiteral("break.selected.schedule.basics"); }
    static QString breakScheduleNatural() { return QStringLiteral("break.selected.schedule.natural"); }
    // The page stored for the controls section is breakAppearancePage, so section and page names
    // do not always match.
    static QString breakControlsShowDeferCounters() { return QStringLiteral("break.selected.controls.showDeferCounters"); }
    static QString breakControlsLimitPostpone() { return QStringLiteral("break.selected.controls.limitPostpone"); }
    static QString breakControlsLimitSkip() { return QStringLiteral("break.selected.controls.limitSkip"); }
    static QString breakControlsDeferDelay() { return QStringLiteral("break.selected.controls.deferDelay"); }
    static QString breakControlsShareToHealthKit() { return QStringLiteral("break.selected.controls.shareToHealthKit"); }
    static QString breakControlsPanelVisibility() { return QStringLiteral("break.selected.controls.panelVisibility"); }
    static QString breakControlsShowEndWhenDone() { return QStringLiteral("break.selected.controls.showEndWhenDone"); }
    static QString breakControlsPostponeSkip() { return QStringLiteral("break.selected.controls.postponeSkip"); }
    static QString breakControlsGuardrails() { return QStringLiteral("break.selected.controls.guardrails"); }
    static QString breakControlsEnding() { return QStringLiteral("break.selected.controls.ending"); }
    // This is a section of its own, yet it opens breakNamePage as the info paths do, and with a
    // highlight.
    static QString breakLocalStartShortcut() { return QStringLiteral("break.selected.local.startShortcut"); }
    static QString breakDisplaysRotation() { return QStringLiteral("break.selected.displays.rotation"); }
    static QString breakDisplaysTheme() { return QStringLiteral("break.selected.displays.theme"); }
    static QString breakDisplaysPresentation() { return QStringLiteral("break.selected.displays.presentation"); }
    // The string needs a last segment of its own, "multiple", where the function's name has none.
    static QString breakActions() { return QStringLiteral("break.selected.actions.multiple"); }
    static QString breakActionsTiming() { return QStringLiteral("break.selected.actions.timing"); }
    static QString breakActionsBuiltIn() { return QStringLiteral("break.selected.actions.builtIn"); }
    static QString breakActionsAutomation() { return QStringLiteral("break.selected.actions.automation"); }
    // Both activity paths choose a page of activityDetail and ask for no highlight: tracking
    // stores activityActivityPage, statistics stores activityStatisticsPage.
    static QString settingsActivityTracking() { return QStringLiteral("settings.activity.tracking"); }
    static QString settingsActivityStatistics() { return QStringLiteral("settings.activity.statistics"); }
    // Being listed here does not make a path one that can be opened: the destinations test expects
    // this one to be logged as unknown and to select nothing.
    static QString settingsMessagesSuppression() { return QStringLiteral("settings.messages.suppression"); }
    static QString settingsOptionsShowDockIcon() { return QStringLiteral("settings.options.showDockIcon"); }
    static QString settingsOptionsShowStatusMenu() { return QStringLiteral("settings.options.showStatusMenu"); }
    static QString settingsOptionsLogin() { return QStringLiteral("settings.options.login"); }
    static QString settingsOptionsPresence() { return QStringLiteral("settings.options.presence"); }
    static QString settingsOptionsStatus() { return QStringLiteral("settings.options.status"); }
    static QString settingsShortcutsAny() { return QStringLiteral("settings.shortcuts.any"); }
    // The two "items" paths carry a segment that their function names leave out. The calendar one
    // selects rulesDetail without a highlight.
    static QString settingsRulesCalendar() { return QStringLiteral("settings.rules.items.calendar"); }
    static QString settingsRulesIsNotAndIdle() { return QStringLiteral("settings.rules.items.isNotAndIdle"); }
    static QString settingsRulesBasics() { return QStringLiteral("settings.rules.basics"); }
    static QString settingsRulesContext() { return QStringLiteral("settings.rules.context"); }
    static QString settingsRulesAutomation() { return QStringLiteral("settings.rules.automation"); }
    static QString settingsAdvancedHidePause() { return QStringLiteral("settings.advanced.hidePause"); }
    static QString settingsAdvancedHideCommands() { return QStringLiteral("settings.advanced.hideCommands"); }
    static QString settingsAdvancedTermination() { return QStringLiteral("settings.advanced.termination"); }
    static QString settingsAdvancedNaturalBreaks() { return QStringLiteral("settings.advanced.naturalBreaks"); }
    static QString settingsAdvancedRestraints() { return QStringLiteral("settings.advanced.restraints"); }
    static QString settingsAdvancedWindow() { return QStringLiteral("settings.advanced.window"); }

    // Every path above, in this order.
    static QStringList all();
};

}  // namespace lumivex
