/*
 * Turns a dotted destination path into stored defaults and posted notifications. openDestination
 * first resolves the path to a sidebar item, and goes no further when there is none. It then
 * stores the page, asks for the item to be selected and last asks for the highlight, so whoever
 * reacts to a notification finds the page already written. The functions hold no state of their
 * own: what lasts is in the context's user defaults.
 */
#include "settings-ui/base/SettingsDestinationManager.h"

#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakState.h"
#include "platform/Log.h"
#include "settings-ui/base/SettingsContext.h"
#include "settings-ui/base/SettingsHost.h"

namespace lumivex {

namespace {

const QString breakPrefix = QStringLiteral("break.selected.");

// The object travels as a QString inside std::any. SettingsHighlighter casts it back to exactly
// that type and ignores anything else.
void post(const SettingsContext& context, const QString& name, const QString& object) {
    context.center->post(Notification{name, std::any(object), nullptr, {}});
}

}  // namespace

// The prefixes end in a dot, so "break.selected.info.overview" gives breakNamePage, while a bare
// "break.selected.info" falls through to the schedule page like any path not matched here.
QString SettingsDestinationManager::breakPageForPath(const QString& path) {
    if (path.startsWith(QStringLiteral("break.selected.displays."))) return QStringLiteral("breakThemesPage");
    if (path.startsWith(QStringLiteral("break.selected.controls."))) return QStringLiteral("breakAppearancePage");
    if (path.startsWith(QStringLiteral("break.selected.actions."))) return QStringLiteral("breakActionsPage");
    if (path.startsWith(QStringLiteral("break.selected.info.")) || path.startsWith(QStringLiteral("break.selected.local.")))
        return QStringLiteral("breakNamePage");
    return QStringLiteral("breakSchedulePage");
}

// False for paths that stand for a whole page. The last three are compared whole:
// "settings.activity.statistics" is not highlighted, but a longer path below it is.
bool SettingsDestinationManager::highlights(const QString& path) {
    if (path.startsWith(QStringLiteral("settings.rules.")) || path.endsWith(QStringLiteral(".page"))) return false;
    return path != QStringLiteral("break.selected.info.overview") && path != QStringLiteral("settings.activity.tracking") &&
           path != QStringLiteral("settings.activity.statistics");
}

std::optional<QString> SettingsDestinationManager::currentBreakItemIdentifier(const SettingsContext& context) {
    const auto breaks = context.host ? context.host->breaks() : std::vector<std::shared_ptr<BreakBridge>>();
    // The stored identifier counts only if a break in the list still carries it; otherwise the
    // latest start decides.
    if (const auto selected = context.defaults->stringForKey(selectedItemKey))
        for (const auto& item : breaks)
            if (item->info()->identifier() == *selected) return *selected;
    std::shared_ptr<BreakBridge> latest;
    // Only a strictly later start replaces the candidate: starts at 10, 30 and 30 pick the second
    // break.
    for (const auto& item : breaks)
        if (!latest || item->state()->lastStartedDate() > latest->state()->lastStartedDate()) latest = item;
    if (!latest) return std::nullopt;
    return latest->info()->identifier();
}

std::optional<QString> SettingsDestinationManager::sidebarItemIdentifier(const QString& path,
                                                                         const SettingsContext& context) {
    if (path.startsWith(breakPrefix)) return currentBreakItemIdentifier(context);
    if (path.startsWith(QStringLiteral("settings.activity."))) {
        // Statistics paths choose the statistics page, every other activity path the activity
        // page. The write happens here, so merely asking for the item changes the stored page.
        context.defaults->setObject(path.startsWith(QStringLiteral("settings.activity.statistics"))
                                        ? QStringLiteral("activityStatisticsPage")
                                        : QStringLiteral("activityActivityPage"),
                                    activityPageKey);
        return QStringLiteral("activityDetail");
    }
    if (path.startsWith(QStringLiteral("settings.options."))) return QStringLiteral("generalDetail");
    if (path.startsWith(QStringLiteral("settings.shortcuts."))) return QStringLiteral("shortcutsDetail");
    if (path.startsWith(QStringLiteral("settings.rules."))) return QStringLiteral("rulesDetail");
    if (path.startsWith(QStringLiteral("settings.advanced."))) return QStringLiteral("advancedDetail");
    return std::nullopt;
}

void SettingsDestinationManager::openDestination(const QString& path, const SettingsContext& context) {
    const auto item = sidebarItemIdentifier(path, context);
    // A break path also ends here when there are no breaks; nothing is stored or posted for it.
    if (!item) {
        log::line(QStringLiteral("Unknown Messages Settings destination: %1").arg(path));
        return;
    }
    if (path.startsWith(breakPrefix)) context.defaults->setObject(breakPageForPath(path), breakPageKey);
    post(context, selectSidebarItemNotification, *item);
    if (!highlights(path)) return;
    post(context, highlightDestinationNotification, path);
}

}  // namespace lumivex
