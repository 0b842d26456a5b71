/*
 * Exercises the bridge layer that exposes the settings document as plain values such as integer
 * codes, list indexes, optionals and URLs. A test usually writes through a group bridge, then
 * reads both the typed value in the document and the value the bridge gives back, so both
 * directions of a mapping are checked. The document is the shared state: the group bridges handed
 * out by one SettingsBridge act on it, and change tracking and observers belong to it. Several
 * tests depend on call order, because a save baseline or an observer has to be in place before the
 * edit it should catch.
 */
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Other.h"
#include "model/settings/SettingsActivity.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsChanges.h"
#include "model/settings/SettingsOptions.h"
#include "model/settings/SettingsOther.h"
#include "model/settings/SettingsShortcuts.h"
#include "model/settings/SettingsStatistics.h"
#include "model/settings/SettingsSynced.h"
#include "model/settings/Shortcuts.h"
#include "model/settings/Statistics.h"
#include "model/settings/Synced.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using lumivex::Settings;
using lumivex::SettingsActivity;
using lumivex::SettingsBridge;
using lumivex::ShortcutInfo;
using lumivex::ShortcutInfoBridge;
using Options = Settings::Options;

namespace {

// Nothing else keeps a pointer to the new Settings, so tests reach it through bridge->document()
// to compare the stored side with the bridge side.
std::shared_ptr<SettingsBridge> newBridge() { return std::make_shared<SettingsBridge>(std::make_shared<Settings>()); }

}  // namespace

// Codes 1 to 4 map to the four cases, and a code outside that range is stored as postpone. Writing
// 5 therefore reads back as 1, not as 5 and not as the former value.
TEST(SettingsBridges, StatisticsCodes) {
    auto bridge = newBridge();
    auto statistics = bridge->statistics();
    EXPECT_EQ(statistics->show(), 3);
    EXPECT_EQ(statistics->showTitle(), QStringLiteral("Done"));
    // code written -> stored case, code read back, title
    const std::tuple<qint64, Settings::Statistics::Show, qint64, const char*> cases[] = {
        {1, Settings::Statistics::Show::postpone, 1, "Postpone"}, {2, Settings::Statistics::Show::skip, 2, "Skip"},
        {3, Settings::Statistics::Show::done, 3, "Done"},          {4, Settings::Statistics::Show::duration, 4, "Duration"},
        {0, Settings::Statistics::Show::postpone, 1, "Postpone"},  {5, Settings::Statistics::Show::postpone, 1, "Postpone"},
        {-1, Settings::Statistics::Show::postpone, 1, "Postpone"},
    };
    for (const auto& [code, stored, readBack, title] : cases) {
        // Starts from duration so that a fallback to postpone is a visible change. Without it,
        // code 5 would follow code 0 with postpone already stored, and a setter that ignored bad
        // codes would pass.
        statistics->setShow(4);
        statistics->setShow(code);
        EXPECT_EQ(bridge->document()->statistics()->show(), stored) << code;
        EXPECT_EQ(statistics->show(), readBack) << code;
        EXPECT_EQ(statistics->showTitle(), QLatin1String(title)) << code;
    }
    statistics->setBreakIdentifier(QStringLiteral("B"));
    EXPECT_EQ(bridge->document()->statistics()->breakIdentifier(), QStringLiteral("B"));
    // The identifier is optional: nullopt removes the "B" stored just before, which differs from
    // storing an empty string.
    statistics->setBreakIdentifier(std::nullopt);
    EXPECT_FALSE(statistics->breakIdentifier());
}

TEST(SettingsBridges, ActivityScaleIndexes) {
    auto bridge = newBridge();
    auto activity = bridge->activity();
    EXPECT_EQ(SettingsActivity::scaleCount(), 11);
    EXPECT_EQ(activity->scale(), 6);
    const char* descriptions[] = {"1 day",      "12 hours",  "6 hours",   "2 hours",  "1 hour", "30 minutes",
                                  "15 minutes", "10 minutes", "5 minutes", "1 minute", "all"};
    // Indexes run from the coarsest scale to the finest, so 0 is one day and 10 is all entries.
    // The descriptions array must keep the same order as the scale list.
    for (qint64 index = 0; index < 11; ++index) {
        activity->setScale(index);
        EXPECT_EQ(activity->scale(), index);
        EXPECT_EQ(activity->scaleDescription(), QLatin1String(descriptions[index]));
        EXPECT_EQ(activity->isScale1Day(), index == 0);
        EXPECT_EQ(activity->isScale12Hours(), index == 1);
    }
    // The loop ended with index 10, so the stored case is the last one, entries.
    EXPECT_EQ(bridge->document()->activity()->scale(), Settings::Activity::Scale::entries);
    for (qint64 outside : {11, -1, 1000}) {
        // Index 10 is set first to tell the fallback from clamping or ignoring: either of those
        // would leave 10 after writing 11, while the expected result is 0.
        activity->setScale(10);
        activity->setScale(outside);
        EXPECT_EQ(activity->scale(), 0) << outside;
    }
    // Activity counts as enabled when breaks, apps or both are tracked; the third value in a row
    // is the logical or of the first two.
    const std::tuple<bool, bool, bool> flags[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& [breaks, apps, enabled] : flags) {
        activity->setTrackBreaks(breaks);
        activity->setTrackApps(apps);
        EXPECT_EQ(activity->enabled(), enabled);
        EXPECT_EQ(bridge->document()->activity()->trackApps(), apps);
    }
}

TEST(SettingsBridges, OptionsCodes) {
    auto bridge = newBridge();
    auto options = bridge->options();
    // These are the codes a new document gives before any setter has run.
    EXPECT_EQ(options->statusIcon(), 5);
    EXPECT_EQ(options->statusTitle(), 3);
    EXPECT_EQ(options->sidebarFormat(), 1);

    // Every icon code round-trips to its case; codes between them fall back to none.
    for (std::size_t i = 0; i < Options::statusIconCodes.size(); ++i) {
        options->setStatusIcon(Options::statusIconCodes[i]);
        // The case's numeric value is its position in statusIconCodes, while the code is the
        // element at that position. Adding or moving a case in the enum therefore needs the same
        // change in the table.
        EXPECT_EQ(static_cast<std::size_t>(bridge->document()->options()->statusIcon()), i);
        EXPECT_EQ(options->statusIcon(), Options::statusIconCodes[i]);
    }
    // Icon codes have gaps, so a range check would not be enough: 22 is valid, but 7 and 28 are
    // not and end as none with code 0.
    const std::tuple<qint64, Options::StatusIcon, qint64> icons[] = {
        {22, Options::StatusIcon::systemTree, 22}, {7, Options::StatusIcon::none, 0},
        {28, Options::StatusIcon::none, 0},        {-5, Options::StatusIcon::none, 0},
        {36, Options::StatusIcon::none, 0},
    };
    for (const auto& [code, stored, readBack] : icons) {
        // Begins at a valid code other than 0, so that a rejected code has to change the stored
        // icon to none.
        options->setStatusIcon(5);
        options->setStatusIcon(code);
        EXPECT_EQ(bridge->document()->options()->statusIcon(), stored) << code;
        EXPECT_EQ(options->statusIcon(), readBack) << code;
    }

    // Title codes have gaps too: 5 and 13 are accepted, while 6 and 14 become none.
    const std::tuple<qint64, Options::StatusTitle, qint64> titles[] = {
        {0, Options::StatusTitle::none, 0},
        {1, Options::StatusTitle::briefCountdown, 1},
        {5, Options::StatusTitle::finishTime, 5},
        {6, Options::StatusTitle::none, 0},
        {10, Options::StatusTitle::duration, 10},
        {13, Options::StatusTitle::lastDoneTime, 13},
        {14, Options::StatusTitle::none, 0},
        {15, Options::StatusTitle::none, 0},
        {-1, Options::StatusTitle::none, 0},
    };
    for (const auto& [code, stored, readBack] : titles) {
        options->setStatusTitle(3);
        options->setStatusTitle(code);
        EXPECT_EQ(bridge->document()->options()->statusTitle(), stored) << code;
        EXPECT_EQ(options->statusTitle(), readBack) << code;
    }
    // A stored lastDoneDuration has no code: it reads as 0, no title, like none.
    bridge->document()->options()->setStatusTitle(Options::StatusTitle::lastDoneDuration);
    EXPECT_EQ(options->statusTitle(), 0);

    // Here the fallback is absolute, code 0, although a new document starts with relative, code 1.
    // Falling back and returning to the default are different things for this option.
    const std::tuple<qint64, Options::SidebarFormat, qint64> formats[] = {
        {0, Options::SidebarFormat::absolute, 0},
        {1, Options::SidebarFormat::relative, 1},
        {5, Options::SidebarFormat::absolute, 0},
        {-1, Options::SidebarFormat::absolute, 0},
    };
    for (const auto& [code, stored, readBack] : formats) {
        options->setSidebarFormat(1);
        options->setSidebarFormat(code);
        EXPECT_EQ(bridge->document()->options()->sidebarFormat(), stored) << code;
        EXPECT_EQ(options->sidebarFormat(), readBack) << code;
    }
    options->setStatusOnlyLong(true);
    options->setShowDockIcon(false);
    EXPECT_TRUE(bridge->document()->options()->statusOnlyLong());
    EXPECT_FALSE(options->showDockIcon());
}

TEST(SettingsBridges, AdvancedDetectorCodesAndIdleSeconds) {
    using IdleDetector = Settings::Advanced::IdleDetector;
    auto bridge = newBridge();
    auto advanced = bridge->advanced();
    EXPECT_EQ(advanced->idleDetector(), 3);
    EXPECT_EQ(advanced->idleDetectorDescription(), QStringLiteral("preparing"));
    // Unknown detector codes end as pendingSetup, code 3, and not as off. Writing 7 thus reads
    // back as 3 with the text "preparing".
    const std::tuple<qint64, IdleDetector, qint64, const char*> cases[] = {
        {0, IdleDetector::off, 0, "off"},
        {1, IdleDetector::eventSource, 1, "event source"},
        {2, IdleDetector::eventMonitor, 2, "event monitor"},
        {3, IdleDetector::pendingSetup, 3, "preparing"},
        {7, IdleDetector::pendingSetup, 3, "preparing"},
        {-1, IdleDetector::pendingSetup, 3, "preparing"},
    };
    for (const auto& [code, stored, readBack, text] : cases) {
        // Moves away from pendingSetup, which is both the initial value and the fallback, so that
        // the fallback can be told from a write that did nothing.
        advanced->setIdleDetector(1);
        advanced->setIdleDetector(code);
        EXPECT_EQ(bridge->document()->advanced()->idleDetector(), stored) << code;
        EXPECT_EQ(advanced->idleDetector(), readBack) << code;
        EXPECT_EQ(advanced->idleDetectorDescription(), QLatin1String(text)) << code;
    }
    // The first threshold equals the stored seconds and the second is twice that: 45 gives 45.0
    // and 90.0. Negative input is not clamped, so -5 gives -5.0 and -10.0.
    const std::tuple<qint64, double, double> seconds[] = {{45, 45.0, 90.0}, {0, 0.0, 0.0}, {-5, -5.0, -10.0}};
    for (const auto& [value, becoming, officially] : seconds) {
        advanced->setIdleSeconds(value);
        EXPECT_EQ(advanced->idleSeconds(), value);
        EXPECT_EQ(advanced->becomingIdleSeconds(), becoming);
        EXPECT_EQ(advanced->officiallyIdleSeconds(), officially);
    }
    advanced->setShareAnalytics(true);
    advanced->setHideDelete(true);
    EXPECT_TRUE(bridge->document()->advanced()->shareAnalytics());
    EXPECT_TRUE(bridge->document()->advanced()->hideDelete());
}

TEST(SettingsBridges, BridgesFollowTheDocumentNotTheGroup) {
    auto bridge = newBridge();
    auto document = bridge->document();
    // Taken before the bridge and the group are swapped; the later steps need this early wrapper
    // to show that it is not tied to the group it first saw.
    auto activityBridge = bridge->activity();

    // Replacing a held bridge leaves the document alone.
    auto otherBridge = std::make_shared<SettingsActivity>(std::make_shared<Settings>());
    // The replacement bridge wraps a Settings of its own, so its edit lands there and trackApps in
    // this document stays false.
    bridge->setActivity(otherBridge);
    EXPECT_EQ(bridge->activity(), otherBridge);
    otherBridge->setTrackApps(true);
    EXPECT_FALSE(document->activity()->trackApps());

    // A group replaced in the document is followed at once, and edits reach its observers.
    auto replacement = std::make_shared<Settings::Activity>();
    document->setActivity(replacement);
    QStringList heard;
    // The callback writes into heard by reference. Since heard is declared before token, it is
    // destroyed after it.
    auto token = replacement->observe([&](const QString& property) { heard << property; });
    // The wrapper is older than the replacement group, yet the edit must arrive there. A bridge
    // that cached its group pointer would write to the detached group and the observer would hear
    // nothing.
    activityBridge->setTrackBreaks(true);
    EXPECT_TRUE(replacement->trackBreaks());
    EXPECT_EQ(heard, QStringList{"trackBreaks"});

    // Setting a flag to its value notifies nobody.
    auto changes = document->changes();
    QStringList heardChanges;
    auto changesToken = changes->observe([&](const QString& property) { heardChanges << property; });
    // logChanges is false in a new document, so this write changes nothing and must stay silent;
    // the next one flips the flag and gives exactly one notice.
    bridge->changes()->setLogChanges(false);
    EXPECT_TRUE(heardChanges.isEmpty());
    bridge->changes()->setLogChanges(true);
    EXPECT_EQ(heardChanges, QStringList{"logChanges"});

    bridge->synced()->setBreakPriorities({"X", "Y"});
    EXPECT_EQ(document->synced()->breakPriorities(), (QStringList{"X", "Y"}));
}

TEST(SettingsBridges, ChangeStateAnswersForTheWholeDocument) {
    auto bridge = newBridge();
    auto document = bridge->document();
    // Makes the current JSON the saved baseline. A new document has none and would report changes
    // before any edit.
    document->setLastSavedJSON(*document->json());
    EXPECT_FALSE(bridge->hasChanges());
    EXPECT_FALSE(bridge->options()->hasChanges());
    bridge->advanced()->setHideQuit(true);
    // Must be asked before hasChanges(), because that call is what records that changes were seen.
    // The edit was made through the advanced bridge, the question goes to the options bridge, and
    // the root bridge then reports the flag as set: the state is held once per document.
    EXPECT_FALSE(bridge->options()->haveSeenChanges());
    EXPECT_TRUE(bridge->options()->hasChanges());
    EXPECT_TRUE(bridge->haveSeenChanges());
    EXPECT_EQ(bridge->json(), document->json());
    EXPECT_EQ(bridge->stats(), document->statsText());
}

TEST(SettingsBridges, ShortcutBridgesWrapTheStoredObjects) {
    auto bridge = newBridge();
    auto document = bridge->document();
    auto shortcuts = bridge->shortcuts();
    // Stored before the baseline is taken and before the observer is added, so this setup counts
    // neither as a change nor as a notice.
    document->shortcuts()->setSkip(std::make_shared<ShortcutInfo>(49, 1048576));
    document->setLastSavedJSON(*document->json());
    QStringList heard;
    auto token = document->shortcuts()->observe([&](const QString& property) { heard << property; });

    auto skip = shortcuts->skip();
    EXPECT_EQ(skip->shortcut(), document->shortcuts()->skip());
    // Empties the stored object in place. No property of the shortcuts group is assigned, so its
    // observer stays silent, yet the document differs from the saved JSON and reports changes.
    skip->reset();
    EXPECT_TRUE(document->shortcuts()->skip()->isEmpty());
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(document->hasChanges());

    ShortcutInfoBridge stop(12, 256);
    // Assigning through the group does notify, and it stores the very object that stop wraps. That
    // sharing is why the later setKeyCode(13) on stop is visible through the shortcuts bridge.
    shortcuts->setStopSound(stop);
    EXPECT_EQ(document->shortcuts()->stopSound(), stop.shortcut());
    EXPECT_EQ(heard, QStringList{"stopSound"});
    stop.setKeyCode(13);
    EXPECT_EQ(shortcuts->stopSound()->keyCode(), 13);
}

TEST(SettingsBridges, OtherBridgeStoresFolders) {
    // Supplies a folder that really exists and is removed when the object goes out of scope; the
    // bookmark checks depend on whether the path exists.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    auto bridge = newBridge();
    auto other = bridge->other();
    other->setScriptsURL(QUrl::fromLocalFile(root.path()));
    EXPECT_EQ(other->scriptsURL(), QUrl::fromLocalFile(root.path()));
    EXPECT_EQ(other->scriptsBookmark(), bridge->document()->other()->scriptsBookmark());
    // This path is never created. Setting it drops the earlier bookmark instead of keeping the old
    // folder.
    other->setScriptsURL(QUrl::fromLocalFile(root.filePath("missing")));
    EXPECT_FALSE(other->scriptsBookmark());
    // Bytes given as a bookmark are stored as they come, without having to name a folder. They
    // also give the following nullopt something to clear.
    other->setScriptsBookmark(QByteArray("raw"));
    EXPECT_EQ(bridge->document()->other()->scriptsBookmark(), QByteArray("raw"));
    other->setScriptsURL(std::nullopt);
    EXPECT_FALSE(other->scriptsURL());
    EXPECT_FALSE(other->scriptsBookmark());
}

TEST(SettingsBridges, DecodeFromJSONNeverFails) {
    // Covers text that is not JSON, a format newer than the supported one, and empty input. In
    // these cases the result is a usable bridge over a new document, not an exception or a null
    // pointer.
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray(R"({"format":2,"version":1})"), QByteArray()}) {
        auto bridge = SettingsBridge::decodeFromJSON(bad);
        ASSERT_TRUE(bridge);
        // Version 0 marks a document that was not loaded; the valid JSON further down gives 1.
        EXPECT_EQ(bridge->document()->loadedVersion(), 0);
        EXPECT_EQ(bridge->synced()->document(), bridge->document());
    }
    Settings source;
    source.changes()->setLogChanges(true);
    auto bridge = SettingsBridge::decodeFromJSON(*source.json());
    EXPECT_EQ(bridge->document()->loadedVersion(), 1);
    EXPECT_TRUE(bridge->changes()->logChanges());
    // Decoding takes the JSON it read as the saved baseline, so a document written in full by
    // Settings itself has no changes right after loading.
    EXPECT_FALSE(bridge->hasChanges());
}
