/*
 * Checks the bridge objects that stand between callers and a shared Break: one for the whole break
 * and others for its info, schedule, controls, local part, run state, displays and actions. A test
 * usually builds a Break, wraps it, acts on one side and looks at the other. Pointer comparisons
 * tell whether both sides share an object, and value comparisons tell whether something crossed as
 * a copy. A notification recorder is attached after the set-up, so it holds what the tested calls
 * caused. The statistics function is process-wide state, which is why a scope guard installs and
 * clears it.
 */
#include "model/break/Action.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakControls.h"
#include "model/break/BreakDisplay.h"
#include "model/break/BreakFadeAction.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakLocal.h"
#include "model/break/BreakSchedule.h"
#include "model/break/BreakSoundAction.h"
#include "model/break/BreakSpeechAction.h"
#include "model/break/BreakState.h"
#include "model/break/BreakStatsHook.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/State.h"
#include "model/tests/ActionTestValues.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using lumivex::AbstractJSON;
using lumivex::Break;
using lumivex::BreakAction;
using lumivex::BreakBridge;
using lumivex::BreakDisplay;
using lumivex::BreakInfo;
using lumivex::BreakLocal;
using lumivex::BreakState;
using lumivex::BreakStatsHook;
using lumivex::ColorComponents;
using lumivex::ColorComponentsBridge;
using lumivex::Date;
using lumivex::Interval;
using lumivex::ShortcutInfo;
using lumivex::ShortcutInfoBridge;

namespace {

using ActionKind = Break::Action::Kind;
using Stage = Break::Action::Stage;

// The kind has no default here, so a call with a name alone, or a name and a stage, goes to the
// testkit overload, which makes speech actions. The using declaration below brings both into one
// overload set.
std::shared_ptr<Break::Action> action(const QString& identifier, ActionKind kind,
                                      Stage stage = Stage::afterStart) {
    // A fresh zero-second interval is made for each action, so two actions do not share one and a
    // change to one offset stays with its action.
    return Break::Action::make(kind, identifier, std::make_shared<Interval>(0, Interval::Units::second), stage);
}

using lumivex::testkit::action;
using lumivex::testkit::identifiers;

// Bridges and plain actions can be compared with the same expected list through this overload.
// Order and duplicates are kept, since the tests depend on both.
QStringList identifiers(const BreakBridge::ActionBridges& bridges) {
    QStringList result;
    for (const auto& b : bridges) result.append(b->identifier());
    return result;
}

using NotificationLog = lumivex::testkit::NotificationRecorder;

// Installs a statistics function while it lives.
class ScopedStatsHook {
public:
    // The function goes into a process-wide slot, so while the guard lives it answers for every
    // bridge, not just the one under test.
    explicit ScopedStatsHook(BreakStatsHook::Function function) { BreakStatsHook::install(std::move(function)); }
    // Clears the slot and does not bring back an earlier function. Guards must therefore not be
    // nested: after the inner one ends, the outer one would have nothing installed.
    ~ScopedStatsHook() { BreakStatsHook::install(nullptr); }
};

}  // namespace

// Part bridges keep hold of the break, not of the part they were first made for. That is what lets
// a caller hold on to a bridge while the model swaps the part beneath it.
TEST(BreakBridge, PartBridgesWrapTheSameBreakAndFollowReplacedParts) {
    auto model = std::make_shared<Break>();
    // One action of each of three kinds, in a fixed order, because the casts below go by position.
    model->setActions({action("A", ActionKind::fade), action("B", ActionKind::sound), action("C", ActionKind::speech)});
    BreakBridge bridge(model);
    EXPECT_EQ(bridge.document(), model);
    EXPECT_EQ(bridge.info()->breakModel(), model);
    EXPECT_EQ(bridge.schedule()->breakModel(), model);
    EXPECT_EQ(bridge.controls()->breakModel(), model);
    EXPECT_EQ(bridge.local()->breakModel(), model);
    EXPECT_EQ(bridge.state()->breakModel(), model);

    // Action bridges of the kinds' classes, around the break's own action objects.
    ASSERT_EQ(bridge.actions().size(), 3u);
    // The cast succeeds only if the bridge was built as the class for its action's kind. A plain
    // base-class bridge would give null here.
    EXPECT_NE(std::dynamic_pointer_cast<lumivex::BreakFadeAction>(bridge.actions()[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<lumivex::BreakSoundAction>(bridge.actions()[1]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<lumivex::BreakSpeechAction>(bridge.actions()[2]), nullptr);
    // Compares pointers, not contents: edits through a bridge must reach the very action the break
    // holds. The size assertion above keeps the indexes in range.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(bridge.actions()[i]->action(), model->actions()[i]);

    // A part replaced in the break is what the existing bridge works on.
    const auto info = bridge.info();
    // The info bridge was fetched before this replacement, so a write that lands in the new part
    // proves that the part is looked up through the break at the time of the call.
    auto replacement = std::make_shared<Break::Info>();
    model->setInfo(replacement);
    info->setName("Stretch");
    EXPECT_EQ(replacement->name(), "Stretch");
    EXPECT_EQ(info->identifier(), replacement->identifier());

    // hasChanges of any part bridge is the whole break's.
    model->setLastSavedJSON(*model->json());
    // The break's present JSON was just stored as its last saved one, so nothing differs,
    // whichever part is asked.
    EXPECT_FALSE(bridge.schedule()->hasChanges());
    EXPECT_FALSE(bridge.state()->hasChanges());
    // The change is made in the controls, but the questions go to the local and state bridges.
    // They can answer true only by comparing the whole break.
    model->controls()->setShowSkip(false);
    EXPECT_TRUE(bridge.local()->hasChanges());
    EXPECT_TRUE(bridge.state()->haveSeenChanges());
    EXPECT_TRUE(bridge.hasChanges());

    // Setters of the bridge keep other bridges; the model is untouched.
    const auto otherInfo = std::make_shared<BreakInfo>(std::make_shared<Break>());
    // This replaces the bridge object held for the info and goes no further. The bridge put in
    // belongs to a different break, and the model must still have its own info afterwards.
    bridge.setInfo(otherInfo);
    EXPECT_EQ(bridge.info(), otherInfo);
    EXPECT_EQ(model->info(), replacement);
}

// Two lifetimes are told apart here: display and remaining-action bridges are built anew on every
// call, while the action bridges are collected once, when the BreakBridge is made. Callers may
// compare the wrapped objects of the former, but not the bridges themselves.
TEST(BreakBridge, DisplaysAndRemainingActionsAreMadeFreshActionsAreASnapshot) {
    auto model = std::make_shared<Break>();
    BreakBridge bridge(model);
    const auto first = bridge.displays();
    const auto second = bridge.displays();
    ASSERT_EQ(first.size(), 2u);
    // Two calls give different bridges around one and the same display, so pointer equality of
    // display bridges says nothing about the display.
    EXPECT_NE(first[0], second[0]);
    EXPECT_EQ(first[0]->display(), second[0]->display());
    EXPECT_EQ(first[1]->display(), model->displays()[1]);
    EXPECT_EQ(bridge.themeDisplay()->display(), model->displays()[0]);
    EXPECT_EQ(bridge.otherDisplay()->display(), model->displays()[1]);

    // With the second entry gone, the other display has nothing to wrap and must come back as null
    // instead of reading past the end. Emptying the list below does the same to the theme display.
    model->setDisplays({model->displays()[0]});
    EXPECT_EQ(bridge.themeDisplay()->display(), model->displays()[0]);
    EXPECT_EQ(bridge.otherDisplay(), nullptr);
    model->setDisplays({});
    EXPECT_EQ(bridge.themeDisplay(), nullptr);

    // An action added through the model shows in the remaining actions, not in the snapshot.
    auto added = action("NEW");
    // Goes straight to the model and past the bridge, whose action list was taken while the break
    // was still empty.
    model->addAction(added);
    model->resetRemainingActions();
    // Actions started by a button are left out when the remaining actions are refilled. The model
    // then has two actions, but one remaining.
    model->addAction(action("BUTTON", ActionKind::speech, Stage::whenButtonClicked));
    model->resetRemainingActions();
    EXPECT_TRUE(bridge.actions().empty());
    const auto remaining = bridge.remainingActions();
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining[0]->action(), added);
    EXPECT_NE(bridge.remainingActions()[0], remaining[0]);
    // A new bridge over the same break collects its actions again and finds both NEW and BUTTON.
    EXPECT_EQ(BreakBridge(model).actions().size(), 2u);
}

// Bridge decoding has no error path for its callers: unusable input gives a default break instead
// of an exception or null. The second half shows that setState shares a run state instead of
// copying it.
TEST(BreakBridge, DecodingNeverFailsAndSetStateSharesTheRunState) {
    auto saved = std::make_shared<Break>();
    saved->info()->setName("Walk");
    const auto decoded = BreakBridge::decodeFromJSON(*saved->json());
    EXPECT_EQ(decoded->info()->name(), "Walk");
    // The incoming bytes are remembered exactly as received, which is what later change detection
    // compares against.
    EXPECT_EQ(decoded->document()->lastSavedJSON(), *saved->json());

    // Takes valid JSON and removes one key, so the missing format is the sole reason this input
    // cannot be used.
    QJsonObject withoutFormat = QJsonDocument::fromJson(*saved->json()).object();
    withoutFormat.remove("format");
    // Four different failures: a format that is too new, text that is no JSON, a JSON array
    // instead of an object, and an object without its format. Each must end in a break named
    // "Untitled".
    for (const QByteArray& bad : {QByteArray(R"({"format":2,"version":1,"info":{}})"), QByteArray("nonsense"),
                                  QByteArray("[]"), QJsonDocument(withoutFormat).toJson()}) {
        const auto bridge = BreakBridge::decodeFromJSON(bad);
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(bridge->info()->name(), "Untitled");
    }
    EXPECT_EQ(BreakBridge::makeBreak()->info()->name(), "Untitled");
    EXPECT_EQ(BreakBridge::rescheduledNotification(), "breakRescheduledNotification");

    BreakBridge mine(std::make_shared<Break>());
    BreakBridge other(std::make_shared<Break>());
    const auto before = mine.state();
    // Passes the state object from the other break into this one, so from here on two breaks share
    // one run state.
    mine.setState(*other.state());
    EXPECT_EQ(mine.document()->state(), other.document()->state());
    // The bridge is a new one, neither the former bridge nor the one passed in. It has to belong
    // to this break, because part bridges find their part through the break they hold.
    EXPECT_NE(mine.state(), before);
    EXPECT_NE(mine.state(), other.state());
    EXPECT_EQ(mine.state()->breakModel(), mine.document());
    // Written through one break and read through the other, which works only because the run state
    // is shared.
    mine.state()->setStatusString("shared");
    EXPECT_EQ(other.state()->statusString(), "shared");

    EXPECT_EQ(*mine.json(), *mine.document()->json());
}

TEST(BreakBridge, StatsComeFromTheAnalyticsWhenInstalled) {
    BreakBridge bridge(std::make_shared<Break>());
    bridge.document()->info()->setName("Micro");
    // Guards the starting point: a function left installed by another test would make the empty
    // result below fail for a confusing reason.
    EXPECT_FALSE(BreakStatsHook::isInstalled());
    EXPECT_EQ(bridge.stats(), "");
    {
        // The answer is built from the break that is passed in: "Micro" has five letters, so "N5"
        // shows that the function received this bridge's break. The inner braces end the guard
        // before the last check.
        ScopedStatsHook hook([](const Break& b) { return QStringLiteral("N%1").arg(b.info()->name().size()); });
        EXPECT_EQ(bridge.stats(), "N5");
    }
    EXPECT_EQ(bridge.stats(), "");
}

// The bridge keeps its own list of action bridges beside the model's list of actions, so a move
// has to be carried out in both. The remaining actions belong to a run already prepared and must
// not follow.
TEST(BreakBridge, MovingActionsKeepsBridgesAndModelInStep) {
    struct Case {
        QStringList moved;
        // A position in the list as it stands before the moved actions are taken out; a value
        // outside the list means the end.
        qint64 index;
        QStringList expected;
    };
    // With A, B, C, moving A to 2 puts it before C, which gives B, A, C. Moving C and A to 1 puts
    // them before B in the order given, so C, A, B. Both -1 and 9 append.
    const Case cases[] = {
        {{"C"}, 0, {"C", "A", "B"}},      {{"A"}, 3, {"B", "C", "A"}},  {{"A"}, 2, {"B", "A", "C"}},
        {{"A"}, -1, {"B", "C", "A"}},     {{"A"}, 9, {"B", "C", "A"}},  {{"C", "A"}, 1, {"C", "A", "B"}},
        {{"A", "B"}, 3, {"C", "A", "B"}}, {{"B"}, 1, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        auto model = std::make_shared<Break>();
        model->setActions({action("A"), action("B"), action("C")});
        BreakBridge bridge(model);
        BreakBridge::ActionBridges moved;
        // The outer loop runs over the wanted names, so the bridges are gathered in the order of
        // the case and not in list order. The case that moves C before A depends on it.
        for (const QString& id : c.moved)
            for (const auto& b : bridge.actions())
                if (b->identifier() == id) moved.push_back(b);
        const auto remaining = identifiers(model->remainingActions());
        bridge.moveActions(moved, c.index);
        EXPECT_EQ(identifiers(bridge.actions()), c.expected) << c.moved.join(",").toStdString() << " to " << c.index;
        EXPECT_EQ(identifiers(model->actions()), c.expected) << c.moved.join(",").toStdString() << " to " << c.index;
        EXPECT_EQ(identifiers(model->remainingActions()), remaining);
    }

    // A bridge that is not in the list is inserted all the same.
    auto model = std::make_shared<Break>();
    model->setActions({action("A"), action("B")});
    BreakBridge bridge(model);
    // This bridge was made for the model but its action was not added, so there is nothing to take
    // out and the move turns into an insertion at 1.
    auto outsider = BreakAction::makeBridge(model, action("X"));
    bridge.moveActions({outsider}, 1);
    EXPECT_EQ(identifiers(bridge.actions()), (QStringList{"A", "X", "B"}));
    EXPECT_EQ(identifiers(model->actions()), (QStringList{"A", "X", "B"}));
}

// Editing the action list and editing the remaining actions are separate operations. Changes to
// the first reach the second only through an explicit reset.
TEST(BreakBridge, AddingAndRemovingActionsLeavesTheRemainingActions) {
    auto model = std::make_shared<Break>();
    // B is there twice on purpose, as two different objects with one identifier.
    model->setActions({action("A"), action("B"), action("B"), action("C")});
    model->resetRemainingActions();
    BreakBridge bridge(model);
    NotificationLog log(*model);

    // Removal goes by identifier, not by object: one bridge is passed in, yet both B actions
    // disappear from the two lists, with a single notification.
    bridge.removeAction(*bridge.actions()[1]);
    EXPECT_EQ(identifiers(bridge.actions()), (QStringList{"A", "C"}));
    EXPECT_EQ(identifiers(model->actions()), (QStringList{"A", "C"}));
    EXPECT_EQ(log.properties, QStringList{"actions"});

    auto added = BreakAction::makeBridge(model, action("D"));
    bridge.addAction(added);
    // The bridge passed in is itself kept, not a new one around the same action, so the caller's
    // pointer stays good.
    EXPECT_EQ(bridge.actions().back(), added);
    EXPECT_EQ(model->actions().back(), added->action());
    // Still the list from before the removal and the addition: both B actions are there and D is
    // not.
    EXPECT_EQ(identifiers(model->remainingActions()), (QStringList{"A", "B", "B", "C"}));

    // The argument comes from the full action list and names the remaining action to drop, here A.
    bridge.removeRemainingAction(*bridge.actions()[0]);
    EXPECT_EQ(identifiers(model->remainingActions()), (QStringList{"B", "B", "C"}));
    // Refills from the actions as they are now, so the B actions are gone for good and D appears.
    bridge.resetRemainingActions();
    EXPECT_EQ(identifiers(model->remainingActions()), (QStringList{"A", "C", "D"}));
}

TEST(BreakBridge, OperationsAndIntervalConstantsAnswerForTheBreak) {
    BreakBridge bridge(std::make_shared<Break>());
    auto& controls = *bridge.document()->controls();
    // The limit is switched on, set to one and already used up today, so 1 - 1 leaves no skip.
    // Postponing has its own limit and still has the ten of a new break.
    controls.setLimitSkip(true);
    controls.setSkipLimit(1);
    bridge.document()->state()->counts()->todaySkip = 1;
    EXPECT_FALSE(bridge.canSkip());
    EXPECT_EQ(bridge.skipsRemaining(), 0);
    EXPECT_TRUE(bridge.canPostpone());
    EXPECT_EQ(bridge.postponesRemaining(), 10);
    EXPECT_EQ(bridge.frequencyTimeInterval(), 3600.0);
    EXPECT_EQ(bridge.durationTimeInterval(), 600.0);
    EXPECT_FALSE(bridge.isCalendarBased());
    EXPECT_EQ(bridge.countersString(), "No Untitled breaks yet today");
    // These constants travel in the same type as real intervals. They are negative and different
    // from one another, so they cannot be mistaken for a length of time.
    EXPECT_EQ(BreakBridge::timeIntervalSkip(), -1.0);
    EXPECT_EQ(BreakBridge::timeIntervalPreview(), -2.0);
    EXPECT_EQ(BreakBridge::timeIntervalFrequency(), -3.0);
    EXPECT_EQ(BreakBridge::timeIntervalIgnoreIdle(), -10.0);
    EXPECT_EQ(BreakBridge::timeIntervalTreatAsIdle(), -11.0);
}

// Each setter has to keep the notification behaviour of the model property behind it. The
// recorders are therefore attached to the parts, not to the bridges or the break.
TEST(BreakPartBridges, InfoLocalAndDisplayForwardToTheModelWithItsNotifications) {
    auto model = std::make_shared<Break>();
    BreakInfo info(model);
    NotificationLog infoLog(*model->info());
    // The name a new info already has, so nothing is reported.
    info.setName("Untitled");
    EXPECT_TRUE(infoLog.properties.isEmpty());
    const auto label = info.label();
    // Sets the value the label already has. It is reported all the same, unlike the unchanged name
    // above, which is why "label" comes first in the expected list.
    info.setLabel(*label);
    info.setName("Walk");
    EXPECT_EQ(infoLog.properties, (QStringList{"label", "name"}));
    // The label crosses as a copy.
    EXPECT_EQ(label->components(), model->info()->label());
    info.setLabel(ColorComponentsBridge(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(model->info()->label(), ColorComponents(0.1, 0.2, 0.3, 0.4));
    // The bridge fetched earlier keeps the old colour after the label is replaced, so holding one
    // does not track the model.
    EXPECT_NE(label->components(), model->info()->label());
    info.setComments("c");
    info.setLabelAsPie(false);
    info.setIdentifier("ID");
    EXPECT_EQ(model->info()->comments(), "c");
    EXPECT_FALSE(model->info()->labelAsPie());
    EXPECT_EQ(info.identifier(), "ID");

    BreakLocal local(model);
    NotificationLog localLog(*model->local());
    // Unlike the label, the shortcut bridge works on the model's own object. The key code arrives
    // there without a notification, because the property itself is not assigned.
    local.startShortcut()->setKeyCode(12);
    EXPECT_EQ(model->local()->startShortcut()->keyCode(), 12);
    EXPECT_TRUE(localLog.properties.isEmpty());
    ShortcutInfoBridge other(13, 0);
    // Assigning the shortcut stores the very object of the other bridge, and this time the
    // property does notify.
    local.setStartShortcut(other);
    EXPECT_EQ(model->local()->startShortcut(), other.shortcut());
    EXPECT_EQ(localLog.properties, QStringList{"startShortcut"});

    const auto display = model->displays()[1];
    BreakDisplay displayBridge(model, display);
    NotificationLog displayLog(*display);
    // A new display is already at 0, so nothing is reported. The background below is reported even
    // when it is assigned its own value.
    displayBridge.setScreenID(0);
    EXPECT_TRUE(displayLog.properties.isEmpty());
    displayBridge.setBackground(*displayBridge.background());
    EXPECT_EQ(displayLog.properties, QStringList{"background"});
    EXPECT_TRUE(displayBridge.themeIsBlank());
    EXPECT_FALSE(displayBridge.themeIsDefault());
    EXPECT_FALSE(displayBridge.themeIsNone());
    displayBridge.setThemeName(BreakDisplay::noneTheme());
    EXPECT_TRUE(displayBridge.themeIsNone());
    displayBridge.setScreenID(BreakDisplay::inactiveScreen());
    EXPECT_EQ(display->screenID(), -1);
    EXPECT_EQ(BreakDisplay::activeScreen(), 0);
    EXPECT_EQ(BreakDisplay::defaultTheme(), "Icon");
    EXPECT_EQ(BreakDisplay::blankTheme(), "[BLANK]");
}

// Counters and dates change silently, while the status text and the number of running automatic
// actions notify on change. An observer that needs a counter must therefore be told by other
// means.
TEST(BreakStateBridge, DatesAndCountersAreWrittenInPlaceWithoutNotifying) {
    auto model = std::make_shared<Break>();
    BreakState state(model);
    NotificationLog log(*model->state());
    const Date date = *Date::fromISOString("2025-03-01T10:00:00Z");
    state.setTodayStartCount(4);
    state.setTotalDurationCount(600);
    state.setLastStartedDate(date);
    state.setNextEndDate(date);
    state.setPausedUntilDate(date);
    EXPECT_TRUE(log.properties.isEmpty());
    // Reads the result back from the written JSON, which shows that the flat setters of the bridge
    // reach the nested counts and dates objects.
    const QJsonObject written = QJsonDocument::fromJson(*state.json()).object();
    EXPECT_EQ(written.value("counts").toObject().value("todayStart"), QJsonValue(4));
    EXPECT_EQ(written.value("counts").toObject().value("totalDuration"), QJsonValue(600));
    EXPECT_EQ(written.value("dates").toObject().value("lastStarted"), QJsonValue("2025-03-01T10:00:00Z"));
    EXPECT_EQ(model->state()->dates()->nextEnd, date);

    // Both values are those of a new run state, so neither call may notify.
    state.setStatusString("click to configure");
    state.setIsEnabled(true);
    EXPECT_TRUE(log.properties.isEmpty());
    state.setStatusString("in 5 min");
    state.setRunningAutomaticActions(2);
    EXPECT_EQ(log.properties, (QStringList{"statusString", "runningAutomaticActions"}));

    // A run state replaced in the break is followed at once.
    model->setState(std::make_shared<Break::State>());
    // The 4 set above belonged to the replaced state; reading 0 shows that the bridge kept no copy
    // of it.
    EXPECT_EQ(state.todayStartCount(), 0);
    EXPECT_EQ(state.statusString(), "click to configure");
}

TEST(BreakStateBridge, DecodingNeverFailsAndDeletionTracksAutomaticActions) {
    const auto fallback = BreakState::decodeFromJSON("not a run state");
    EXPECT_EQ(fallback->statusString(), "click to configure");
    EXPECT_TRUE(fallback->isEnabled());

    Break::State saved;
    saved.setStatusString("saved");
    saved.counts()->totalDone = 3;
    const auto decoded = BreakState::decodeFromJSON(*saved.json());
    EXPECT_EQ(decoded->statusString(), "saved");
    EXPECT_EQ(decoded->totalDoneCount(), 3);
    // A run state bridge cannot exist without a break, so decoding a state alone places it in a
    // new default one.
    EXPECT_EQ(decoded->breakModel()->info()->name(), "Untitled");

    struct Case {
        bool sessionDeleteWhenDone, pendingDeletion, tracks;
    };
    // Either flag alone is enough to turn tracking on. Both are set in every round, so nothing
    // carries over from the case before.
    for (const Case& c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true}}) {
        decoded->breakModel()->state()->setSessionDeleteWhenDone(c.sessionDeleteWhenDone);
        decoded->breakModel()->state()->setPendingDeletion(c.pendingDeletion);
        EXPECT_EQ(decoded->tracksAutomaticActions(), c.tracks);
        EXPECT_EQ(decoded->pendingDeletion(), c.pendingDeletion);
    }
}
