/*
 * Puts observable model objects through one table of edits and checks which edits send a change
 * notification. A typical row names the watched object and a field and carries two edits: one
 * hands the field what it already holds, the other really changes it. Helpers build rows from a
 * getter and a setter, while edits in place, shortcuts and bridge setters bring their own
 * closures. Rows share the objects and leave their changes behind, so rows for the same field
 * depend on their order, and the objects must outlive the final call that takes the table.
 */
#include "core/Interval.h"
#include "core/ShortcutInfo.h"
#include "core/Time.h"
#include "model/break/Action.h"
#include "model/break/Break.h"
#include "model/break/BreakControls.h"
#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "model/break/SoundAction.h"
#include "model/break/State.h"
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Other.h"
#include "model/settings/Rules.h"
#include "model/settings/Settings.h"
#include "model/settings/Shortcuts.h"
#include "model/settings/Statistics.h"
#include "model/settings/Synced.h"
#include "platform/testing/ObservedFields.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::observedField;
using testkit::ObservedField;
using testkit::silentEdit;
using testkit::toggledField;

using Controls = Break::Controls;
using Schedule = Break::Schedule;
using State = Break::State;

// An equal interval in another object: the document holds the object, so this is a change.
std::shared_ptr<Interval> copyOf(const std::shared_ptr<Interval>& interval) {
    // The interval rows need equal contents at a different address. If a setter compared contents,
    // it would take the copy for the value it already holds, announce nothing, and the row would
    // fail. The argument is dereferenced, so the field must hold an interval, not null. Once such
    // a row has run, the field holds the copy, and a following edit in place, setAmount(45) for
    // example, reaches that copy and not the original interval.
    return std::make_shared<Interval>(*interval);
}

// Every setter of the observable model objects: handing it what the field holds announces
// nothing; anything else announces the field once. Edits of a handed-out part in place announce
// nothing at all.
TEST(ObservedFields, SettersNotifyOnlyOnARealChange) {
    // Belongs to no Break, so these rows and the bridge rows, which use another Controls, cannot
    // disturb each other. The fixed values in the table, such as 7 for beginningSeconds or 3 for
    // postponeMinutes1, work only while they differ from what the field holds at that moment. If
    // the default became 7, the second edit would be no change, no notification would come and the
    // row would fail. toggledField rows name no value, since a bool has just one opposite.
    Controls controls;
    // Interval fields are replaced by object, other fields by value. For durationInterval the
    // replacement comes before the silent edit, and that closure asks the schedule for its
    // interval when it runs, so setAmount(12) lands on the object held by then. The silence
    // matters to callers: code that alters an interval through the getter must not count on the
    // schedule to tell its observers.
    Schedule schedule;
    // Dates and counts are objects reached through the state, so writing nextDue or totalStart
    // bypasses the state's setters. Replacing the whole object with setDates or setCounts is
    // announced. Optional fields treat empty and filled as different values: randomFrequency going
    // from empty to 0.5 is a change, and so would be going from 0.5 back to empty.
    State state;
    // A later row casts this action to SoundAction with static_pointer_cast, which checks nothing
    // at run time, so the kind given here must stay sound. Setting decodedKind to speech in the
    // row after it changes a field, not the class of the object. The interval is supplied because
    // another row copies offsetInterval by dereferencing it. The stage, afterStart, has to differ
    // from the afterDone that its row sets, or that row would have nothing to announce.
    auto action = Break::Action::make(Break::Action::Kind::sound, QStringLiteral("a"),
                                      std::make_shared<Interval>(0, Interval::Units::second),
                                      Break::Action::Stage::afterStart);
    // The document plays two parts: it is watched itself for swapped groups, and its getters
    // supply the groups that are watched on their own. A freshly made group may have the same
    // contents as the one held and still counts as a change, because groups, like intervals, are
    // told apart by object.
    Settings document;
    // Held here: the document rows below replace the groups.
    const auto activityGroup = document.activity();
    // Without these pointers the document would drop the last known owner of a group when a row
    // replaces it, and the references below and the object addresses stored in the rows could
    // dangle. There is none for rules, which is only replaced as a whole and has no field rows of
    // its own.
    const auto advancedGroup = document.advanced();
    const auto changesGroup = document.changes();
    const auto optionsGroup = document.options();
    const auto otherGroup = document.other();
    const auto shortcutsGroup = document.shortcuts();
    const auto statisticsGroup = document.statistics();
    const auto syncedGroup = document.synced();
    // The pointers behind these references are const and cannot be reseated, so each name means
    // the same group throughout. After the document rows have run, these groups are detached:
    // document.activity() then returns the new object, and a row that asked the document again
    // would edit a different group from the one it watches.
    auto& activity = *activityGroup;
    auto& advanced = *advancedGroup;
    auto& changes = *changesGroup;
    auto& options = *optionsGroup;
    // scriptsBookmark has two rows to cover both directions. The first stores the single byte "x";
    // the second sets an empty optional, which is a change because the first has filled the field.
    // On a field that is already empty the second row would have nothing to announce.
    auto& other = *otherGroup;
    auto& shortcuts = *shortcutsGroup;
    auto& statistics = *statisticsGroup;
    // The two breakPriorities rows build on each other: the first leaves A, B and the second sets
    // B, A. A setter that compared only the members would see no difference there, so the
    // comparison has to include positions.
    auto& synced = *syncedGroup;
    // The bridge passes its values through the model's setters.
    const auto breakModel = std::make_shared<Break>();
    // The bridge rows edit through this object but watch the model's controls, which shows that
    // the notification comes from the model and that a repeated value stays silent on this path
    // too. A capture such as to = !bridge.showSkip() is worked out when the table is built, while
    // the bridge.showSkip() in the first edit is read when that edit runs; they fit together
    // because no earlier row changes the field through the bridge.
    BreakControls bridge(breakModel);
    // Const, because the rows only listen here and make their changes through the bridge. The
    // reference is good for as long as the model keeps this same Controls object, and no row
    // replaces it. For postponeLimitKind, index 1 is a different case from the first one, so after
    // the silent 9 it must be announced once.
    const Controls& bridged = *breakModel->controls();

    // The same shortcut given again as another, equal object replaces it without a word.
    const auto shortcut = [&](const char* property, auto get, auto set) {
        // Shortcuts are compared by content, the reverse of intervals. The first edit copies the
        // shortcut held when it runs and hands in the copy: another address, equal contents, no
        // notification. The second hands in 49 with 256, which must differ from what the field
        // holds. get and set are parameters and gone by the time the edits run, so they are
        // captured by value; shortcuts outlives the table and is captured by reference. The
        // getter's result is dereferenced, so a field used with this helper must not hold null.
        return ObservedField{&shortcuts, QString::fromLatin1(property),
                             [&shortcuts, get, set] { (shortcuts.*set)(std::make_shared<ShortcutInfo>(*(shortcuts.*get)())); },
                             [&shortcuts, set] { (shortcuts.*set)(std::make_shared<ShortcutInfo>(49, 256)); }, QString()};
    };

    // Order matters where rows share a field. The first row for start leaves 49 with 256; the
    // later one repeats 49 with 256 as its unchanged value and then sets 49 with 0. Placed ahead
    // of the first, its unchanged value could be a real change. Arguments such as copyOf(...) are
    // evaluated once, while the table is built, whereas lambda bodies wait until their row is run.
    // The table does not discover fields by itself, so a new observed setter needs a row here to
    // be tested.
    const std::vector<ObservedField> fields{
        // A break's controls.
        observedField("panelVisibility", controls, &Controls::panelVisibility, &Controls::setPanelVisibility,
                      Controls::PanelVisibility::hideInitially),
        observedField("beginningSeconds", controls, &Controls::beginningSeconds, &Controls::setBeginningSeconds, qint64(7)),
        observedField("endingSeconds", controls, &Controls::endingSeconds, &Controls::setEndingSeconds, qint64(7)),
        toggledField("showPostpone1", controls, &Controls::showPostpone1, &Controls::setShowPostpone1),
        toggledField("showPostpone2", controls, &Controls::showPostpone2, &Controls::setShowPostpone2),
        toggledField("showSkip", controls, &Controls::showSkip, &Controls::setShowSkip),
        toggledField("showEndEarly", controls, &Controls::showEndEarly, &Controls::setShowEndEarly),
        toggledField("showEndWhenDone", controls, &Controls::showEndWhenDone, &Controls::setShowEndWhenDone),
        observedField("postponeMinutes1", controls, &Controls::postponeMinutes1, &Controls::setPostponeMinutes1, qint64(3)),
        observedField("postponeMinutes2", controls, &Controls::postponeMinutes2, &Controls::setPostponeMinutes2, qint64(3)),
        observedField("endEarlyInterval", controls, &Controls::endEarlyInterval, &Controls::setEndEarlyInterval,
                      copyOf(controls.endEarlyInterval())),
        silentEdit("endEarlyInterval edited in place", controls, [&] { controls.endEarlyInterval()->setAmount(45); }),
        toggledField("deferDelay", controls, &Controls::deferDelay, &Controls::setDeferDelay),
        observedField("deferDelaySeconds", controls, &Controls::deferDelaySeconds, &Controls::setDeferDelaySeconds, qint64(2)),
        toggledField("showDeferCounters", controls, &Controls::showDeferCounters, &Controls::setShowDeferCounters),
        toggledField("shareToHealthKit", controls, &Controls::shareToHealthKit, &Controls::setShareToHealthKit),
        toggledField("limitPostpone", controls, &Controls::limitPostpone, &Controls::setLimitPostpone),
        toggledField("limitSkip", controls, &Controls::limitSkip, &Controls::setLimitSkip),
        observedField("postponeLimit", controls, &Controls::postponeLimit, &Controls::setPostponeLimit, qint64(9)),
        observedField("skipLimit", controls, &Controls::skipLimit, &Controls::setSkipLimit, qint64(9)),
        observedField("postponeLimitKind", controls, &Controls::postponeLimitKind, &Controls::setPostponeLimitKind,
                      Controls::LimitKind::break_),
        observedField("skipLimitKind", controls, &Controls::skipLimitKind, &Controls::setSkipLimitKind,
                      Controls::LimitKind::hour),
        // Through the controls bridge; an index that names no case is the first case, "day",
        // which the controls already hold.
        ObservedField{&bridged, QStringLiteral("showSkip"), [&] { bridge.setShowSkip(bridge.showSkip()); },
                      [&, to = !bridge.showSkip()] { bridge.setShowSkip(to); }, QString()},
        ObservedField{&bridged, QStringLiteral("postponeLimitKind"), [&] { bridge.setPostponeLimitKind(9); },
                      [&] { bridge.setPostponeLimitKind(1); }, QString()},
        ObservedField{&bridged, QStringLiteral("limitPostpone"), [&] { bridge.setLimitPostpone(bridge.limitPostpone()); },
                      [&, to = !bridge.limitPostpone()] { bridge.setLimitPostpone(to); }, QString()},
        ObservedField{&bridged, QStringLiteral("postponeLimit"), [&] { bridge.setPostponeLimit(bridge.postponeLimit()); },
                      [&] { bridge.setPostponeLimit(3); }, QString()},

        // A break's schedule.
        observedField("kind", schedule, &Schedule::kind, &Schedule::setKind, Schedule::Kind::once),
        toggledField("deleteWhenDone", schedule, &Schedule::deleteWhenDone, &Schedule::setDeleteWhenDone),
        toggledField("hasConfiguredRandomRanges", schedule, &Schedule::hasConfiguredRandomRanges,
                     &Schedule::setHasConfiguredRandomRanges),
        observedField("maximumDurationInterval", schedule, &Schedule::maximumDurationInterval,
                      &Schedule::setMaximumDurationInterval, copyOf(schedule.maximumDurationInterval())),
        observedField("maximumFrequencyInterval", schedule, &Schedule::maximumFrequencyInterval,
                      &Schedule::setMaximumFrequencyInterval, copyOf(schedule.maximumFrequencyInterval())),
        observedField("durationInterval", schedule, &Schedule::durationInterval, &Schedule::setDurationInterval,
                      copyOf(schedule.durationInterval())),
        silentEdit("durationInterval edited in place", schedule, [&] { schedule.durationInterval()->setAmount(12); }),
        observedField("frequencyInterval", schedule, &Schedule::frequencyInterval, &Schedule::setFrequencyInterval,
                      copyOf(schedule.frequencyInterval())),
        observedField("adjustment", schedule, &Schedule::adjustment, &Schedule::setAdjustment,
                      Schedule::Adjustment::fixedTime),
        observedField("adjustmentMinutes", schedule, &Schedule::adjustmentMinutes, &Schedule::setAdjustmentMinutes,
                      qint64(15)),
        observedField("calendarIdentifier", schedule, &Schedule::calendarIdentifier, &Schedule::setCalendarIdentifier,
                      QStringLiteral("c")),
        observedField("calendarTitle", schedule, &Schedule::calendarTitle, &Schedule::setCalendarTitle,
                      QStringLiteral("Work")),
        observedField("calendarSourceTitle", schedule, &Schedule::calendarSourceTitle,
                      &Schedule::setCalendarSourceTitle, QStringLiteral("Local")),
        observedField("calendarEventFilter", schedule, &Schedule::calendarEventFilter,
                      &Schedule::setCalendarEventFilter, QStringLiteral("focus")),
        observedField("availability", schedule, &Schedule::availability, &Schedule::setAvailability,
                      Schedule::Availability::allDayOnWeekdays),
        observedField("fromTime", schedule, &Schedule::fromTime, &Schedule::setFromTime, Time(8, 0, 1)),
        observedField("toTime", schedule, &Schedule::toTime, &Schedule::setToTime, Time(17, 0, 1)),
        observedField("exceptWeekdays", schedule, &Schedule::exceptWeekdays, &Schedule::setExceptWeekdays,
                      QStringLiteral("1|7")),
        observedField("idle", schedule, &Schedule::idle, &Schedule::setIdle, Schedule::Idle::ignore),
        toggledField("resetWhenIdle", schedule, &Schedule::resetWhenIdle, &Schedule::setResetWhenIdle),
        observedField("resetWhenIdleInterval", schedule, &Schedule::resetWhenIdleInterval,
                      &Schedule::setResetWhenIdleInterval, copyOf(schedule.resetWhenIdleInterval())),
        toggledField("resetWhenFinishingHigherPriority", schedule, &Schedule::resetWhenFinishingHigherPriority,
                     &Schedule::setResetWhenFinishingHigherPriority),
        toggledField("skipForHigherPriority", schedule, &Schedule::skipForHigherPriority,
                     &Schedule::setSkipForHigherPriority),
        observedField("skipForHigherPriorityInterval", schedule, &Schedule::skipForHigherPriorityInterval,
                      &Schedule::setSkipForHigherPriorityInterval, copyOf(schedule.skipForHigherPriorityInterval())),
        observedField("due", schedule, &Schedule::due, &Schedule::setDue, Schedule::Due::ask),
        observedField("dueAskInterval", schedule, &Schedule::dueAskInterval, &Schedule::setDueAskInterval,
                      copyOf(schedule.dueAskInterval())),

        // A break's run state; its dates and counts are written in place without a word.
        silentEdit("a date set in place", state, [&] { state.dates()->nextDue = Date(0); }),
        silentEdit("a count set in place", state, [&] { state.counts()->totalStart = 9; }),
        silentEdit("postpone counts counted up", state, [&] { state.incrementPostponeCounts(); }),
        observedField("dates", state, &State::dates, &State::setDates, std::make_shared<State::Dates>()),
        observedField("lastPhase", state, &State::lastPhase, &State::setLastPhase, State::Phase::done),
        observedField("idle", state, &State::idle, &State::setIdle, State::Idle::reset),
        observedField("statusString", state, &State::statusString, &State::setStatusString, QStringLiteral("due")),
        toggledField("isEnabled", state, &State::isEnabled, &State::setIsEnabled),
        toggledField("onceConsumed", state, &State::onceConsumed, &State::setOnceConsumed),
        observedField("randomFrequency", state, &State::randomFrequency, &State::setRandomFrequency,
                      std::optional<double>(0.5)),
        toggledField("pendingDeletion", state, &State::pendingDeletion, &State::setPendingDeletion),
        observedField("pendingDeletionActionIdentifiers", state, &State::pendingDeletionActionIdentifiers,
                      &State::setPendingDeletionActionIdentifiers, std::optional<QStringList>(QStringList{"A"})),
        observedField("counts", state, &State::counts, &State::setCounts, std::make_shared<State::Counts>()),
        observedField("sessionDuration", state, &State::sessionDuration, &State::setSessionDuration,
                      std::optional<double>(300)),
        observedField("sessionKind", state, &State::sessionKind, &State::setSessionKind,
                      std::optional<Schedule::Kind>(Schedule::Kind::manually)),
        toggledField("sessionDeleteWhenDone", state, &State::sessionDeleteWhenDone, &State::setSessionDeleteWhenDone),
        observedField("runningAutomaticActions", state, &State::runningAutomaticActions,
                      &State::setRunningAutomaticActions, qint64(2)),
        observedField("runningManualActions", state, &State::runningManualActions, &State::setRunningManualActions,
                      qint64(1)),
        observedField("currentPhase", state, &State::currentPhase, &State::setCurrentPhase, State::Phase::started),

        // An action; the fields of its kind are plain values nobody is told about.
        silentEdit("a kind field", *action, [&] { std::static_pointer_cast<Break::SoundAction>(action)->volume = 0.5; }),
        observedField("decodedKind", *action, &Break::Action::decodedKind, &Break::Action::setDecodedKind,
                      Break::Action::Kind::speech),
        observedField("offsetInterval", *action, &Break::Action::offsetInterval, &Break::Action::setOffsetInterval,
                      copyOf(action->offsetInterval())),
        observedField("stage", *action, &Break::Action::stage, &Break::Action::setStage, Break::Action::Stage::afterDone),
        observedField("buttonTitle", *action, &Break::Action::buttonTitle, &Break::Action::setButtonTitle,
                      QStringLiteral("Play")),

        // The settings document: its groups are objects, replaced only by another object.
        observedField("loadedFormat", document, &Settings::loadedFormat, &Settings::setLoadedFormat, qint64(2)),
        observedField("loadedVersion", document, &Settings::loadedVersion, &Settings::setLoadedVersion, qint64(3)),
        observedField("synced", document, &Settings::synced, &Settings::setSynced, std::make_shared<Settings::Synced>()),
        observedField("activity", document, &Settings::activity, &Settings::setActivity,
                      std::make_shared<Settings::Activity>()),
        observedField("statistics", document, &Settings::statistics, &Settings::setStatistics,
                      std::make_shared<Settings::Statistics>()),
        observedField("changes", document, &Settings::changes, &Settings::setChanges,
                      std::make_shared<Settings::Changes>()),
        observedField("options", document, &Settings::options, &Settings::setOptions,
                      std::make_shared<Settings::Options>()),
        observedField("shortcuts", document, &Settings::shortcuts, &Settings::setShortcuts,
                      std::make_shared<Settings::Shortcuts>()),
        observedField("rules", document, &Settings::rules, &Settings::setRules, std::make_shared<Settings::Rules>()),
        observedField("advanced", document, &Settings::advanced, &Settings::setAdvanced,
                      std::make_shared<Settings::Advanced>()),
        observedField("other", document, &Settings::other, &Settings::setOther, std::make_shared<Settings::Other>()),

        // The groups the document held before.
        toggledField("trackBreaks", activity, &Settings::Activity::trackBreaks, &Settings::Activity::setTrackBreaks),
        toggledField("trackApps", activity, &Settings::Activity::trackApps, &Settings::Activity::setTrackApps),
        observedField("scale", activity, &Settings::Activity::scale, &Settings::Activity::setScale,
                      Settings::Activity::Scale::oneHour),
        observedField("idleDetector", advanced, &Settings::Advanced::idleDetector, &Settings::Advanced::setIdleDetector,
                      Settings::Advanced::IdleDetector::off),
        observedField("idleSeconds", advanced, &Settings::Advanced::idleSeconds, &Settings::Advanced::setIdleSeconds,
                      qint64(120)),
        toggledField("hidePause", advanced, &Settings::Advanced::hidePause, &Settings::Advanced::setHidePause),
        toggledField("hideMakeDue", advanced, &Settings::Advanced::hideMakeDue, &Settings::Advanced::setHideMakeDue),
        toggledField("hideReset", advanced, &Settings::Advanced::hideReset, &Settings::Advanced::setHideReset),
        toggledField("hideDisable", advanced, &Settings::Advanced::hideDisable, &Settings::Advanced::setHideDisable),
        toggledField("hideDelete", advanced, &Settings::Advanced::hideDelete, &Settings::Advanced::setHideDelete),
        toggledField("hideQuit", advanced, &Settings::Advanced::hideQuit, &Settings::Advanced::setHideQuit),
        toggledField("alertOfAnotherApp", advanced, &Settings::Advanced::alertOfAnotherApp,
                     &Settings::Advanced::setAlertOfAnotherApp),
        toggledField("disableTermination", advanced, &Settings::Advanced::disableTermination,
                     &Settings::Advanced::setDisableTermination),
        toggledField("animateStatusToSettings", advanced, &Settings::Advanced::animateStatusToSettings,
                     &Settings::Advanced::setAnimateStatusToSettings),
        toggledField("resetPositionStatusToSettings", advanced, &Settings::Advanced::resetPositionStatusToSettings,
                     &Settings::Advanced::setResetPositionStatusToSettings),
        toggledField("shareAnalytics", advanced, &Settings::Advanced::shareAnalytics,
                     &Settings::Advanced::setShareAnalytics),
        toggledField("logChanges", changes, &Settings::Changes::logChanges, &Settings::Changes::setLogChanges),
        toggledField("showSchedule", changes, &Settings::Changes::showSchedule, &Settings::Changes::setShowSchedule),
        toggledField("showBreaks", changes, &Settings::Changes::showBreaks, &Settings::Changes::setShowBreaks),
        toggledField("showOther", changes, &Settings::Changes::showOther, &Settings::Changes::setShowOther),
        toggledField("showDockIcon", options, &Settings::Options::showDockIcon, &Settings::Options::setShowDockIcon),
        toggledField("showStatusMenu", options, &Settings::Options::showStatusMenu,
                     &Settings::Options::setShowStatusMenu),
        observedField("statusIcon", options, &Settings::Options::statusIcon, &Settings::Options::setStatusIcon,
                      Settings::Options::StatusIcon::doneLabel),
        observedField("statusTitle", options, &Settings::Options::statusTitle, &Settings::Options::setStatusTitle,
                      Settings::Options::StatusTitle::briefCountdown),
        toggledField("statusOnlyLong", options, &Settings::Options::statusOnlyLong,
                     &Settings::Options::setStatusOnlyLong),
        observedField("sidebarFormat", options, &Settings::Options::sidebarFormat, &Settings::Options::setSidebarFormat,
                      Settings::Options::SidebarFormat::absolute),
        observedField("scriptsBookmark", other, &Settings::Other::scriptsBookmark, &Settings::Other::setScriptsBookmark,
                      std::optional<QByteArray>(QByteArray("x"))),
        observedField("scriptsBookmark", other, &Settings::Other::scriptsBookmark, &Settings::Other::setScriptsBookmark,
                      std::optional<QByteArray>()),
        shortcut("start", &Settings::Shortcuts::start, &Settings::Shortcuts::setStart),
        shortcut("postpone1", &Settings::Shortcuts::postpone1, &Settings::Shortcuts::setPostpone1),
        shortcut("postpone2", &Settings::Shortcuts::postpone2, &Settings::Shortcuts::setPostpone2),
        shortcut("skip", &Settings::Shortcuts::skip, &Settings::Shortcuts::setSkip),
        shortcut("pauseIndefinitely", &Settings::Shortcuts::pauseIndefinitely, &Settings::Shortcuts::setPauseIndefinitely),
        shortcut("resume", &Settings::Shortcuts::resume, &Settings::Shortcuts::setResume),
        shortcut("reset", &Settings::Shortcuts::reset, &Settings::Shortcuts::setReset),
        shortcut("stopSound", &Settings::Shortcuts::stopSound, &Settings::Shortcuts::setStopSound),
        // Modifier flags alone make another shortcut.
        ObservedField{&shortcuts, QStringLiteral("start"), [&] { shortcuts.setStart(std::make_shared<ShortcutInfo>(49, 256)); },
                      [&] { shortcuts.setStart(std::make_shared<ShortcutInfo>(49, 0)); }, QString()},
        observedField("show", statistics, &Settings::Statistics::show, &Settings::Statistics::setShow,
                      Settings::Statistics::Show::skip),
        observedField("breakIdentifier", statistics, &Settings::Statistics::breakIdentifier,
                      &Settings::Statistics::setBreakIdentifier, std::optional<QString>(QStringLiteral("B"))),
        observedField("breakPriorities", synced, &Settings::Synced::breakPriorities, &Settings::Synced::setBreakPriorities,
                      QStringList{"A", "B"}),
        // The same identifiers in another order are another priority.
        observedField("breakPriorities", synced, &Settings::Synced::breakPriorities, &Settings::Synced::setBreakPriorities,
                      QStringList{"B", "A"}),
    };
    // The lambdas have only been stored so far; this call puts them to use, while the objects they
    // refer to are still alive. The table is good for one pass: a second would meet the values
    // left by the first, so setting loadedFormat to 2 again, for example, would no longer be a
    // change.
    testkit::expectNotificationsOnlyOnARealChange(fields);
}

}  // namespace
}  // namespace lumivex
