// Opening destination paths: the item selected, the page stored, the highlight asked for, the break
// chosen, and the unknown paths logged with nothing done.
#include "model/break/BreakInfo.h"
#include "model/break/BreakState.h"
#include "platform/testing/LogCapture.h"
#include "settings-ui/base/SettingsDestinationManager.h"
#include "settings-ui/base/SettingsPath.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::LogCapture;
using testkit::SettingsTestContext;

// Writes down both kinds of notification as "name object" lines in the order they arrive. The
// observers capture this object's address, so it must stay where it was made; create it before the
// call under test.
struct Posted {
    explicit Posted(SettingsTestContext& t) {
        for (const QString& name : {SettingsDestinationManager::selectSidebarItemNotification,
                                    SettingsDestinationManager::highlightDestinationNotification})
            observers.push_back(t.center->addObserver(name, [this, name](const Notification& n) {
                // The cast throws if a notification carries anything but a QString, so a changed
                // type fails the test instead of passing unseen.
                lines.append(name + QLatin1Char(' ') + std::any_cast<QString>(n.object));
            }));
    }
    QStringList lines;
    // Held for as long as the lines are collected.
    std::vector<Subscription> observers;
};

// One path and all that opening it should leave behind. An empty page means that nothing is stored
// under that page's key.
struct Case {
    const char* path;
    const char* item;  // selected sidebar item ("B" for the break)
    const char* breakPage;
    const char* activityPage;
    bool highlight;
};

// Holds one or more paths for each section, and also two that the path table lacks:
// "settings.options.page", which selects its item without a highlight, and an invented break
// section, which falls to the schedule page.
TEST(Destinations, eachPathLeadsToItsItemAndPageAndHighlightsWhereItShould) {
    const Case cases[] = {
        {"settings.activity.statistics", "activityDetail", "", "activityStatisticsPage", false},
        {"settings.activity.tracking", "activityDetail", "", "activityActivityPage", false},
        {"settings.rules.items.calendar", "rulesDetail", "", "", false},
        {"settings.options.page", "generalDetail", "", "", false},
        {"settings.options.login", "generalDetail", "", "", true},
        {"settings.shortcuts.any", "shortcutsDetail", "", "", true},
        {"settings.advanced.window", "advancedDetail", "", "", true},
        {"break.selected.local.startShortcut", "B", "breakNamePage", "", true},
        {"break.selected.info.overview", "B", "breakNamePage", "", false},
        {"break.selected.displays.theme", "B", "breakThemesPage", "", true},
        {"break.selected.controls.ending", "B", "breakAppearancePage", "", true},
        {"break.selected.actions.timing", "B", "breakActionsPage", "", true},
        {"break.selected.schedule.kind", "B", "breakSchedulePage", "", true},
        {"break.selected.whatever.thing", "B", "breakSchedulePage", "", true},
    };
    for (const Case& c : cases) {
        // A new context for every case, so that a page stored by one path cannot pass for the
        // result of the next.
        SettingsTestContext t;
        const auto b = t.host.addBreak(QStringLiteral("B"));
        Posted posted(t);
        SettingsDestinationManager::openDestination(QLatin1String(c.path), *t.context);
        // A break's identifier is made at run time, so the table writes "B" for it and the real
        // one is put in here.
        const QString item = QLatin1String(c.item) == QStringLiteral("B") ? b->info()->identifier() : QLatin1String(c.item);
        // The whole list is compared, so the selection must come first, the highlight second, and
        // nothing else may be posted.
        QStringList expected{SettingsDestinationManager::selectSidebarItemNotification + QLatin1Char(' ') + item};
        if (c.highlight)
            expected.append(SettingsDestinationManager::highlightDestinationNotification + QLatin1Char(' ') +
                            QLatin1String(c.path));
        EXPECT_EQ(posted.lines, expected) << c.path;
        // A missing key is read as an empty string, which equals the empty page in the table.
        EXPECT_EQ(t.defaults->stringForKey(QStringLiteral("breakPage")).value_or(QString()), QLatin1String(c.breakPage))
            << c.path;
        EXPECT_EQ(t.defaults->stringForKey(QStringLiteral("activityPage")).value_or(QString()),
                  QLatin1String(c.activityPage))
            << c.path;
    }
}

// Three ways to fail: a path that the table lists but that cannot be opened, a path that means
// nothing, and a good break path with no break in the host.
TEST(Destinations, unknownPathsAndBreakPathsWithoutBreaksAreLoggedAndDoNothing) {
    for (const char* path : {"settings.messages.suppression", "nothing.at.all", "break.selected.info.overview"}) {
        SettingsTestContext t;
        LogCapture logs;
        Posted posted(t);
        SettingsDestinationManager::openDestination(QLatin1String(path), *t.context);
        EXPECT_TRUE(posted.lines.isEmpty()) << path;
        // Checks the key itself and not a fallback, so even an empty string stored there would
        // fail.
        EXPECT_FALSE(t.defaults->stringForKey(QStringLiteral("breakPage"))) << path;
        // The same message is expected for all three paths, though only the first is about
        // messages.
        EXPECT_TRUE(logs.contains(QStringLiteral("Unknown Messages Settings destination: %1").arg(QLatin1String(path))));
    }
}

TEST(Destinations, theCurrentBreakIsTheSelectedOneElseTheLastStartedElseTheFirst) {
    SettingsTestContext t;
    const auto a = t.host.addBreak(QStringLiteral("A"));
    const auto b = t.host.addBreak(QStringLiteral("B"));
    EXPECT_EQ(SettingsDestinationManager::currentBreakItemIdentifier(*t.context), a->info()->identifier())
        << "never started: the first";
    // The selected item is now a pane and not a break, so the choice must pass on to the start
    // dates.
    t.defaults->setObject(QStringLiteral("generalDetail"), QStringLiteral("sidebarSelectedItemIdentifier"));
    // Only B has a start date, a day before the clock's now, so it wins although A comes first in
    // the list.
    b->state()->setLastStartedDate(t.clock->now().addingTimeInterval(-86400));
    EXPECT_EQ(SettingsDestinationManager::currentBreakItemIdentifier(*t.context), b->info()->identifier());
    // A is selected now and wins over B's start date, which is still set.
    t.defaults->setObject(a->info()->identifier(), QStringLiteral("sidebarSelectedItemIdentifier"));
    EXPECT_EQ(SettingsDestinationManager::currentBreakItemIdentifier(*t.context), a->info()->identifier());
}

TEST(Destinations, thePathTableHoldsDistinctDottedPaths) {
    const QStringList paths = SettingsPath::all();
    // Change this number whenever a path is added or removed; it catches a path that has its
    // function but was left out of all().
    EXPECT_EQ(paths.size(), 53);
    // A set drops duplicates, so two functions returning the same string would make it smaller
    // than the list.
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), paths.size());
    EXPECT_EQ(SettingsPath::breakScheduleIdleReset(), QStringLiteral("break.selected.schedule.resetWhenIdle"));
}

}  // namespace
}  // namespace lumivex
