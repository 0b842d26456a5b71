/*
 * Exercises the run state of a break: what it writes as JSON, what it accepts back, and how its
 * counters and dates follow the clock. Tests either fill a State and send it through json() and
 * decode, or start from the smallest document that decodes, change single keys and look at the
 * result. Time comes from one clock shared by the states through State::setClock, and days and
 * hours come from the pinned calendar zone, so a test sets both before it builds a State. Damaged
 * parts are followed through partsFellBack and partsBroughtWithinBounds up to the backup made of
 * the original file.
 */
#include "core/CalendarContext.h"
#include "model/break/State.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <optional>

using lumivex::AbstractJSON;
using lumivex::Break;
using lumivex::CalendarContext;
using lumivex::Date;
using lumivex::DecodingError;
using lumivex::testkit::VirtualClock;

namespace {

using State = Break::State;
using Phase = Break::State::Phase;
using Idle = Break::State::Idle;

// Puts a virtual clock behind the run states while it lives.
class ScopedStateClock {
public:
    // Installs the clock for State as a whole, not for one object, so this has to exist before a
    // State whose first dates matter is built.
    explicit ScopedStateClock(Date now) : clock_(std::make_shared<VirtualClock>(now)) { State::setClock(clock_); }
    // Passes null instead of the clock that was set before, so two of these must not overlap: the
    // inner one would take the outer one's clock away when it ends.
    ~ScopedStateClock() { State::setClock(nullptr); }
    // Gives the concrete virtual clock, so that a test can advance or set the time after the
    // states under test already exist.
    VirtualClock& clock() { return *clock_; }

private:
    // The same object goes to State::setClock and out through clock(), which is why moving it in a
    // test changes the time the states read.
    std::shared_ptr<VirtualClock> clock_;
};

using lumivex::testkit::at;
using lumivex::testkit::parsed;
using lumivex::testkit::bytesOf;

// The smallest run state that decodes.
QJsonObject minimalState() {
    // These four keys are the required ones: dates, counts and the rest may be absent. Tests add
    // or replace one key here, so a failure to decode can be put down to that key.
    return QJsonObject{{"lastPhase", "pending"}, {"idle", "inactive"}, {"statusString", "s"}, {"isEnabled", true}};
}

// Goes through bytes instead of handing the object over, so the parser and the decoder both run. A
// document that cannot be used throws DecodingError out of this call.
std::shared_ptr<State> decoded(const QJsonObject& object) { return AbstractJSON::decode<State>(bytesOf(object)); }

using NotificationLog = lumivex::testkit::NotificationRecorder;

}  // namespace

// Pins the stored form of an untouched state. The exact key lists matter because a renamed,
// dropped or additional key changes what existing files are read as.
TEST(BreakState, NewStateWritesItsEightKeysAndTheOptionalOnesOnlyOnceSet) {
    // Set before the State is made, because the first due date is worked out on construction:
    // 10:25:13 gives the 11:00:00 expected below.
    ScopedStateClock time(at("2025-03-01T10:25:13Z"));
    State state;
    const QJsonObject written = parsed(*state.json());
    // QJsonObject returns its keys sorted, so the list is alphabetical and complete. A key that
    // appears without being listed here fails as well.
    EXPECT_EQ(written.keys(), (QStringList{"counts", "dates", "idle", "isEnabled", "lastPhase", "onceConsumed",
                                           "pendingDeletion", "statusString"}));
    EXPECT_EQ(written.value("idle"), QJsonValue("inactive"));
    EXPECT_EQ(written.value("lastPhase"), QJsonValue("pending"));
    EXPECT_EQ(written.value("statusString"), QJsonValue("click to configure"));
    EXPECT_EQ(written.value("isEnabled"), QJsonValue(true));
    EXPECT_EQ(written.value("onceConsumed"), QJsonValue(false));
    EXPECT_EQ(written.value("pendingDeletion"), QJsonValue(false));

    const QJsonObject dates = written.value("dates").toObject();
    // nextEnd and nextEventStart are fields of the dates too but have no key here: they belong to
    // the session and are not stored.
    EXPECT_EQ(dates.keys(), (QStringList{"lastChecked", "lastDeferred", "lastDone", "lastMessaged", "lastPreparing",
                                         "lastStarted", "nextDue", "nextDueKind", "pausedUntil", "timeZone"}));
    EXPECT_EQ(dates.value("nextDue"), QJsonValue("2025-03-01T11:00:00Z"));
    // A date that was never set is written as the distant past sentinel and not left out, so the
    // ten keys are present from the first save.
    EXPECT_EQ(dates.value("lastDone"), QJsonValue("0001-01-01T00:00:00Z"));
    const QJsonObject counts = written.value("counts").toObject();
    // Fourteen numbers and nothing else: the list of earlier hours is not written while it is
    // empty, otherwise the comparison with 0 would fail on it.
    EXPECT_EQ(counts.size(), 14);
    for (auto it = counts.begin(); it != counts.end(); ++it) EXPECT_EQ(it.value(), QJsonValue(0)) << it.key().toStdString();

    // The two optional keys were absent from the list above and must appear once their setters
    // have run.
    state.setRandomFrequency(600.0);
    state.setPendingDeletionActionIdentifiers(QStringList{"A"});
    const QJsonObject withOptional = parsed(*state.json());
    EXPECT_EQ(withOptional.value("randomFrequency"), QJsonValue(600.0));
    EXPECT_EQ(withOptional.value("pendingDeletionActionIdentifiers"), QJsonValue(QJsonArray{"A"}));
}

// The rule is to go one hour ahead and cut to the full local hour. 23:40 becomes 00:40 and then
// 00:00 of the next day; 10:00:00 exactly gives 11:00, so the result is later than now even on the
// hour.
TEST(BreakState, FirstDueDateIsTheStartOfTheNextClockHour) {
    struct Case {
        const char* zone;
        const char* now;
        const char* due;
    };
    const Case cases[] = {
        {"UTC", "2025-03-01T10:25:13Z", "2025-03-01T11:00:00Z"},
        {"UTC", "2025-03-01T23:40:00Z", "2025-03-02T00:00:00Z"},
        {"UTC", "2025-03-01T10:00:00Z", "2025-03-01T11:00:00Z"},
        // A zone half an hour off UTC: the local hour counts (15:55 -> 16:55 -> 16:00 local).
        {"Asia/Kolkata", "2025-03-01T10:25:13Z", "2025-03-01T10:30:00Z"},
        // Berlin springs from 02:00 to 03:00: 01:30 local goes to 03:00 local.
        {"Europe/Berlin", "2025-03-30T00:30:00Z", "2025-03-30T01:00:00Z"},
    };
    for (const Case& c : cases) {
        // Pinned anew for each case and released at the end of the iteration, so no case sees the
        // zone of the one before it.
        CalendarContext::Pin pin(QByteArray(c.zone));
        EXPECT_EQ(State::Dates(at(c.now)).nextDue, at(c.due)) << c.zone << " " << c.now;
    }
}

// Gives the stored fields values that differ from their defaults, so that a field forgotten in
// encoding or decoding shows up as a default in the copy.
TEST(BreakState, EncodingAndDecodingKeepsEveryStoredFieldAndResetsTheSessionFields) {
    ScopedStateClock time(at("2025-03-01T10:25:13Z"));
    State state;
    auto& dates = *state.dates();
    dates.nextDue = at("2025-03-02T08:00:00Z");
    dates.lastPreparing = at("2025-03-01T09:59:00Z");
    // The fraction is there to be lost: stored dates have whole seconds, so 10:00:00.75 must come
    // back as 10:00:00 and not be rounded up to 10:00:01.
    dates.lastStarted = Date(at("2025-03-01T10:00:00Z").timeIntervalSinceReferenceDate() + 0.75);
    dates.lastDeferred = at("2025-02-28T10:00:00Z");
    dates.lastDone = at("2025-03-01T10:05:00Z");
    dates.lastMessaged = at("2024-12-24T18:00:00Z");
    dates.pausedUntil = at("2025-03-01T12:00:00Z");
    // Set to a real time only to show that it is not stored; the copy must have the distant future
    // again.
    dates.nextEnd = at("2025-03-01T13:00:00Z");
    // The day the day's counters belong to.
    dates.lastChecked = at("2025-03-01T09:00:00Z");
    // A different number in each counter makes two swapped keys visible, which equal values would
    // hide.
    auto& counts = *state.counts();
    counts.todayStart = 1;
    counts.totalStart = 2;
    counts.breakPostpone = 3;
    counts.hourPostpone = 4;
    counts.todayPostpone = 5;
    counts.totalPostpone = 6;
    counts.breakSkip = 7;
    counts.hourSkip = 8;
    counts.todaySkip = 9;
    counts.totalSkip = 10;
    counts.todayDone = 11;
    counts.totalDone = 12;
    counts.todayDuration = 13;
    // Larger than 32 bits can hold, so a narrowing anywhere on the way through JSON would change
    // it.
    counts.totalDuration = 1'000'000'000'000;
    // An hour the counters left, kept should the clock come back to it.
    counts.earlierHours = {{at("2025-03-01T08:00:00Z"), 2, 1}};
    state.setLastPhase(Phase::postponed);
    state.setIdle(Idle::countingBackwards);
    state.setStatusString("in 5 min / later");
    state.setIsEnabled(false);
    state.setOnceConsumed(true);
    state.setRandomFrequency(750.5);
    state.setPendingDeletionActionIdentifiers(QStringList{"A", "B"});
    // From here on the values belong to the running session. They are set away from their defaults
    // so that the checks at the end prove they were dropped.
    state.setSessionDuration(30.0);
    state.setSessionKind(Break::Schedule::Kind::once);
    state.setSessionDeleteWhenDone(true);
    state.setRunningAutomaticActions(2);
    state.setRunningManualActions(1);
    state.setCurrentPhase(Phase::started);

    const QByteArray bytes = *state.json();
    // The writer escapes the slash, which is part of the stored form; the plain text must come
    // back after decoding.
    EXPECT_TRUE(bytes.contains("in 5 min \\/ later"));
    const auto copy = AbstractJSON::decode<State>(bytes);
    // Decoding fills the fields without marking the state as changed, so a state that was just
    // loaded does not ask to be saved.
    EXPECT_FALSE(copy->hasChanges());
    EXPECT_EQ(copy->dates()->nextDue, dates.nextDue);
    EXPECT_EQ(copy->dates()->lastPreparing, dates.lastPreparing);
    EXPECT_EQ(copy->dates()->lastStarted, at("2025-03-01T10:00:00Z"));  // whole seconds only
    EXPECT_EQ(copy->dates()->lastDeferred, dates.lastDeferred);
    EXPECT_EQ(copy->dates()->lastDone, dates.lastDone);
    EXPECT_EQ(copy->dates()->lastMessaged, dates.lastMessaged);
    EXPECT_EQ(copy->dates()->pausedUntil, dates.pausedUntil);
    EXPECT_EQ(copy->dates()->nextEnd, Date::distantFuture());
    EXPECT_EQ(copy->dates()->nextEventStart, Date::distantFuture());
    EXPECT_EQ(copy->dates()->lastChecked, dates.lastChecked);
    // Comparing the encoded objects covers all the counters at once. The earlier hours are
    // compared as a field as well.
    QJsonObject original, again;
    counts.encode(original);
    copy->counts()->encode(again);
    EXPECT_EQ(again, original);
    EXPECT_EQ(copy->counts()->earlierHours, counts.earlierHours);
    EXPECT_EQ(copy->lastPhase(), Phase::postponed);
    EXPECT_EQ(copy->idle(), Idle::countingBackwards);
    EXPECT_EQ(copy->statusString(), "in 5 min / later");
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->onceConsumed());
    EXPECT_EQ(copy->randomFrequency(), 750.5);
    EXPECT_EQ(copy->pendingDeletionActionIdentifiers(), (QStringList{"A", "B"}));
    // The identifiers and the flag are independent: storing a list of actions does not by itself
    // put the state in pending deletion.
    EXPECT_FALSE(copy->pendingDeletion());
    EXPECT_EQ(copy->sessionDuration(), std::nullopt);
    EXPECT_EQ(copy->sessionKind(), std::nullopt);
    EXPECT_FALSE(copy->sessionDeleteWhenDone());
    EXPECT_EQ(copy->runningAutomaticActions(), 0);
    EXPECT_EQ(copy->runningManualActions(), 0);
    // The phase was started when it was written. It is not stored, so a loaded state is pending,
    // while lastPhase above keeps its postponed.
    EXPECT_EQ(copy->currentPhase(), Phase::pending);
}

// The flag alone has to bring the phase back: a state loaded with a pending deletion is done,
// although nothing in the file says so.
TEST(BreakState, PendingDeletionComesBackDoneWithoutStoringThePhase) {
    QJsonObject object = minimalState();
    object.insert("pendingDeletion", true);
    const auto state = decoded(object);
    EXPECT_EQ(state->currentPhase(), Phase::done);
    EXPECT_FALSE(state->json()->contains("currentPhase"));
    // With its quotes the search matches a whole string value, so keys such as lastDone do not
    // count. lastPhase therefore still holds its old value and was not overwritten by the derived
    // phase.
    EXPECT_FALSE(state->json()->contains("\"done\""));
}

// A required key must be present with the right type. The optional typed keys may be absent, but a
// wrong type in them fails the document too, unlike damage inside dates and counts, which is
// tolerated.
TEST(BreakState, MissingOrMalformedRequiredAndTypedKeysFailTheDocument) {
    struct Case {
        const char* key;
        QJsonValue value;  // Undefined removes the key
    };
    const Case cases[] = {
        {"lastPhase", QJsonValue::Undefined},
        {"lastPhase", QJsonValue("paused")},
        {"lastPhase", QJsonValue(3)},
        {"lastPhase", QJsonValue::Null},
        {"idle", QJsonValue::Undefined},
        {"idle", QJsonValue("asleep")},
        {"statusString", QJsonValue::Undefined},
        {"statusString", QJsonValue(5)},
        {"isEnabled", QJsonValue::Undefined},
        {"isEnabled", QJsonValue("true")},
        {"onceConsumed", QJsonValue("yes")},
        {"pendingDeletion", QJsonValue(1)},
        {"randomFrequency", QJsonValue("600")},
        {"pendingDeletionActionIdentifiers", QJsonValue("A")},
        {"pendingDeletionActionIdentifiers", QJsonValue(QJsonArray{"A", 2})},
    };
    for (const Case& c : cases) {
        // Built fresh for each case, so exactly one key is wrong and the exception can only come
        // from that one.
        QJsonObject object = minimalState();
        if (c.value.isUndefined())
            object.remove(c.key);
        else
            object.insert(c.key, c.value);
        EXPECT_THROW(decoded(object), DecodingError) << c.key << " " << bytesOf(object).toStdString();
    }
    // Valid JSON whose root is not an object and text that is not JSON at all end in the same
    // exception, so a caller has one kind of failure to handle.
    EXPECT_THROW(AbstractJSON::decode<State>("[]"), DecodingError);
    EXPECT_THROW(AbstractJSON::decode<State>("not json"), DecodingError);
}

// Three degrees of damage are told apart: a part of the wrong type, a part that is absent, null or
// empty, and a part in which single keys are bad. The document as a whole decodes in all of them.
TEST(BreakState, DamagedDatesAndCountsFallBackKeyByKeyOrAsAWhole) {
    ScopedStateClock time(at("2025-03-01T10:25:13Z"));
    const Date nextHour = at("2025-03-01T11:00:00Z");

    QJsonObject object = minimalState();
    // A string where an object belongs makes the whole part unusable, so dates start as for a new
    // state, with nextDue at 11:00 from the clock of 10:25:13.
    object.insert("dates", "x");
    object.insert("counts", QJsonArray{1, 2});
    auto state = decoded(object);
    EXPECT_EQ(state->dates()->nextDue, nextHour);
    EXPECT_EQ(state->dates()->lastDone, Date::distantPast());
    EXPECT_EQ(state->counts()->totalStart, 0);
    // What could not be used is listed, so the store keeps the file before writing over it.
    EXPECT_EQ(state->partsFellBack(), (QStringList{"dates", "counts"}));

    // An object that is merely empty is a usable part with absent keys. Each of these reads as the
    // distant past, so nextDue is not the next hour as it was just above.
    object.insert("dates", QJsonObject{});
    object.insert("counts", QJsonValue::Null);
    state = decoded(object);
    EXPECT_EQ(state->dates()->nextDue, Date::distantPast());
    EXPECT_EQ(state->dates()->pausedUntil, Date::distantPast());
    EXPECT_TRUE(state->partsFellBack().isEmpty());  // absent and null lose nothing

    // Mixes good and bad keys in one object. The fraction in nextDue and the number in lastStarted
    // cannot be read and become the distant past, the null loses nothing, and lastDone between
    // them is kept.
    object.insert("dates", QJsonObject{{"nextDue", "2025-03-01T10:00:00.5Z"},
                                       {"lastDone", "2025-03-01T09:00:00Z"},
                                       {"lastStarted", 7},
                                       {"pausedUntil", QJsonValue::Null}});
    // Numbers are not converted from text or rounded: "3" and 1.5 read as 0. 1e30 is a whole
    // number beyond the range, so it becomes the largest count instead of 0.
    object.insert("counts", QJsonObject{{"todayStart", "3"}, {"totalStart", 4}, {"todaySkip", 1.5},
                                        {"totalDone", QJsonValue::Null}, {"totalDuration", 1e30}});
    state = decoded(object);
    EXPECT_EQ(state->dates()->nextDue, Date::distantPast());
    EXPECT_EQ(state->dates()->lastDone, at("2025-03-01T09:00:00Z"));
    EXPECT_EQ(state->dates()->lastStarted, Date::distantPast());
    EXPECT_EQ(state->counts()->todayStart, 0);
    EXPECT_EQ(state->counts()->totalStart, 4);
    EXPECT_EQ(state->counts()->todaySkip, 0);
    EXPECT_EQ(state->counts()->totalDone, 0);
    EXPECT_EQ(state->counts()->totalDuration, std::numeric_limits<qint64>::max());
    // One lost key is enough to list its part, even though the other keys of that part were read.
    EXPECT_EQ(state->partsFellBack(), (QStringList{"dates", "counts"}));

    // A kept hour that cannot be told is dropped; the others are read.
    object.insert("dates", QJsonObject{});
    // Of the three entries the first has no readable hour and the last is not an object. Only the
    // middle one remains, with its absent skip count read as 0.
    object.insert("counts", QJsonObject{{"totalStart", 4},
                                        {"earlierHours", QJsonArray{QJsonObject{{"hour", "x"}, {"postpone", 2}},
                                                                    QJsonObject{{"hour", "2025-03-01T08:00:00Z"}, {"postpone", 2}},
                                                                    7}}});
    state = decoded(object);
    EXPECT_EQ(state->counts()->earlierHours, (std::vector<State::Counts::HourCounts>{{at("2025-03-01T08:00:00Z"), 2, 0}}));
    // Dropping entries counts as a loss, so the part is listed although totalStart and one hour
    // were read.
    EXPECT_EQ(state->partsFellBack(), QStringList{"counts"});

    // Keys of no meaning here are ignored.
    object.insert("future", QJsonObject{{"x", 1}});
    // Lets a file with additional keys load; if unknown keys threw, one of them would cost the
    // user the whole state.
    EXPECT_NO_THROW(decoded(object));
}

// A saved date has to be readable again. Years outside the four digits of the stored form are
// therefore replaced by a sentinel on writing, and understood as one on reading.
TEST(BreakState, DatesBeyondTheCalendarAreSavedAsTheSentinelsAndSurviveTheNextLoad) {
    ScopedStateClock time(at("2025-03-01T10:25:13Z"));
    State state;
    // A postponement of a huge length, and a date an earlier build wrote past year 9999.
    state.dates()->nextDue = at("2025-03-01T10:25:13Z").addingTimeInterval(1e15);
    // 1e15 seconds are about 31.7 million years, so this falls far before year 1 as the one above
    // falls far after year 9999.
    state.dates()->lastDone = at("2025-03-01T10:25:13Z").addingTimeInterval(-1e15);
    const auto saved = state.json();
    ASSERT_TRUE(saved);
    const auto loaded = AbstractJSON::decode<State>(*saved);
    EXPECT_EQ(loaded->dates()->nextDue, Date::distantFuture());
    EXPECT_EQ(loaded->dates()->lastDone, Date::distantPast());
    // Reading a sentinel is not damage, so a state with such a date does not cause a backup at the
    // next load.
    EXPECT_TRUE(loaded->partsFellBack().isEmpty());

    QJsonObject object = minimalState();
    // The five-digit year as it may stand in a file: it is read as the distant future and, unlike
    // other text that is not a date, not reported as lost.
    object.insert("dates", QJsonObject{{"nextDue", "10000-01-01T00:00:00Z"}});
    EXPECT_EQ(decoded(object)->dates()->nextDue, Date::distantFuture());
    EXPECT_TRUE(decoded(object)->partsFellBack().isEmpty());
}

// JSON has no notation for infinity or NaN, so such a value must never reach the writer. The
// setter clears the field instead.
TEST(BreakState, RandomFrequencyThatIsNotFiniteIsTreatedAsAbsent) {
    State state;
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        // A good value goes in first, so the check tells clearing apart from ignoring: if the bad
        // value were merely skipped, 600 would still be there.
        state.setRandomFrequency(600.0);
        state.setRandomFrequency(bad);
        EXPECT_EQ(state.randomFrequency(), std::nullopt);
        // So the document can still be written.
        ASSERT_TRUE(state.json().has_value());
        EXPECT_FALSE(parsed(*state.json()).contains("randomFrequency"));
    }

    QJsonObject object = minimalState();
    // Null means absent for this key, whereas a text in it fails the document. It is then left out
    // on writing and not written back as null.
    object.insert("randomFrequency", QJsonValue::Null);
    const auto fromNull = decoded(object);
    EXPECT_EQ(fromNull->randomFrequency(), std::nullopt);
    EXPECT_FALSE(parsed(*fromNull->json()).contains("randomFrequency"));
}

// Dates and counts appear by type name only, so the text stays one short line and does not change
// with the clock.
TEST(BreakState, DescriptionNamesTheTypesOfItsParts) {
    State state;
    EXPECT_EQ(state.description(),
              "Status: Lumivex.Break.State.Dates, last phase: pending, idle: inactive, status: click to configure, "
              "enabled: true, counts: Lumivex.Break.State.Counts");
}

// The import reads key by key into an existing state. What is absent or has the wrong form leaves
// the field as it was, so one bad value does not stop the others.
TEST(BreakState, Version2ImportReadsWhatItFindsAndLeavesTheRest) {
    ScopedStateClock time(at("2025-03-01T10:25:13Z"));
    // The old form wraps a date in an object with the text under "string"; a helper keeps the
    // table below readable.
    const auto date = [](const char* text) { return QJsonObject{{"string", text}}; };
    State state;
    // The old form used here has nothing about idle. A value other than the default shows that the
    // import leaves it alone.
    state.setIdle(Idle::reset);
    // Attached before the import, because it is the notifications sent during the calls that are
    // checked further down.
    NotificationLog log(state);
    state.importVersion2(QJsonObject{
        {"nextDue", date("2021-03-04T05:06:07Z")},
        {"lastDone", date("2021-03-04T05:06:07.25Z")},  // fractions are not the old form
        {"lastAds", date("2021-01-01T00:00:00+01:00")},
        {"lastPhase", 3},
        {"enabled", false},
        {"statusString", "old"},
        {"todayStartCount", 4},
        {"totalDuration", 3600},
        {"totalSkipCount", "7"},
    });
    EXPECT_EQ(state.dates()->nextDue, at("2021-03-04T05:06:07Z"));
    EXPECT_EQ(state.dates()->lastDone, Date::distantPast());
    // lastAds is read into lastMessaged, with its offset applied: midnight at +01:00 on 1 January
    // is 23:00 UTC on 31 December.
    EXPECT_EQ(state.dates()->lastMessaged, at("2020-12-31T23:00:00Z"));
    // The old phase is a number that is looked up in a table, where 3 stands for started.
    EXPECT_EQ(state.lastPhase(), Phase::started);
    EXPECT_FALSE(state.isEnabled());
    EXPECT_EQ(state.statusString(), "old");
    EXPECT_EQ(state.counts()->todayStart, 4);
    EXPECT_EQ(state.counts()->totalDuration, 3600);
    // The text "7" is not converted to a number, so the count keeps its 0.
    EXPECT_EQ(state.counts()->totalSkip, 0);
    EXPECT_EQ(state.idle(), Idle::reset);

    // Phases outside the table, or not integers, leave the phase; status and enabled are reported anyway.
    for (const QJsonValue& phase : {QJsonValue(8), QJsonValue(-1), QJsonValue(2.5), QJsonValue("3")}) {
        // Emptied for each phase, so the two notifications expected below must come from this call
        // and not from an earlier one.
        log.properties.clear();
        state.importVersion2(QJsonObject{{"lastPhase", phase}});
        EXPECT_EQ(state.lastPhase(), Phase::started);
        EXPECT_EQ(state.statusString(), "old");
        EXPECT_TRUE(log.properties.contains("statusString"));
        EXPECT_TRUE(log.properties.contains("isEnabled"));
    }

    // Anything but a dictionary changes nothing and tells nobody.
    log.properties.clear();
    // The whole document is compared, so a change to any stored field would be noticed, not just
    // to those the import knows.
    const QByteArray before = *state.json();
    for (const QJsonValue& value : {QJsonValue(QJsonArray{1}), QJsonValue(5), QJsonValue(QJsonValue::Null)})
        state.importVersion2(value);
    EXPECT_EQ(*state.json(), before);
    EXPECT_TRUE(log.properties.isEmpty());
}

// A start on a new day first clears the counters of the day and the hour, then counts itself.
// Totals and the counts of the break in progress run across midnight.
TEST(BreakState, CountersRollOverTheDayOnTheFirstStartOfADay) {
    ScopedStateClock time(at("2025-03-05T09:00:00Z"));
    State state;
    // A reference into the state, so the checks below see what the increments do without fetching
    // the counts again.
    auto& c = *state.counts();
    c = State::Counts{};
    c.todayStart = 5;
    c.totalStart = 20;
    c.hourPostpone = 1;
    c.todayPostpone = 2;
    c.breakPostpone = 2;
    c.totalPostpone = 8;
    c.hourSkip = 1;
    c.todaySkip = 1;
    c.breakSkip = 1;
    c.totalSkip = 3;
    c.todayDone = 4;
    c.totalDone = 15;
    c.todayDuration = 600;
    c.totalDuration = 9000;

    // The clock stands on the 5th and this start on the 4th, so the increment must give todayStart
    // 0 + 1 = 1 and not 5 + 1 = 6, while totalStart goes from 20 to 21.
    state.dates()->lastStarted = at("2025-03-04T16:00:00Z");  // yesterday
    state.incrementStartCounts();
    EXPECT_EQ(c.todayStart, 1);
    EXPECT_EQ(c.totalStart, 21);
    for (qint64 value : {c.hourPostpone, c.todayPostpone, c.hourSkip, c.todaySkip, c.todayDone, c.todayDuration})
        EXPECT_EQ(value, 0);
    // Totals and the per-break counts survive the new day.
    EXPECT_EQ(c.breakPostpone, 2);
    EXPECT_EQ(c.breakSkip, 1);
    EXPECT_EQ(c.totalPostpone, 8);
    EXPECT_EQ(c.totalDone, 15);
    EXPECT_EQ(c.totalDuration, 9000);

    // Start at 09:00 and count again at 10:00 on the same day: nothing is cleared and todayStart
    // goes from 1 to 2.
    state.dates()->lastStarted = time.clock().now();
    time.clock().advance(3600);
    state.incrementStartCounts();
    EXPECT_EQ(c.todayStart, 2);

    // The day is the user's: in New York it is still the 4th at 03:00 UTC on the 5th (a file from
    // before the day of the counts was stored: the day of the last start tells).
    {
        // 03:00 UTC on the 5th is 22:00 on the 4th in New York, and the start at 15:00 UTC is
        // 10:00 on that same 4th. The count goes from 2 to 3; read in UTC the two would fall on
        // different days and give 1.
        CalendarContext::Pin pin(QByteArray("America/New_York"));
        time.clock().setNow(at("2025-03-05T03:00:00Z"));
        // The first increment above ended a day and so stamped the check. It has to be cleared
        // again, or it would decide the day instead of the last start.
        state.dates()->lastChecked = Date::distantPast();
        state.dates()->lastStarted = at("2025-03-04T15:00:00Z");
        state.incrementStartCounts();
        EXPECT_EQ(c.todayStart, 3);
    }

    // A new break's first start clears the day as well.
    State fresh;
    // A count that a state without any start could hardly have. It must be cleared, because a
    // missing last start is treated as a day that is over.
    fresh.counts()->todayDone = 3;
    fresh.incrementStartCounts();
    EXPECT_EQ(fresh.counts()->todayDone, 0);
    EXPECT_EQ(fresh.counts()->todayStart, 1);
}

// Every count first ends a day that is over where it happens: now, or when the counted thing
// happened for one counted later. A count on the counters' own day, however late it is made, joins
// them; one on a date met again (the clock set back across midnight) starts that day's anew.
TEST(BreakState, EveryCountFirstEndsTheDayOfTheCountersWhenItIsOver) {
    // Berlin is one hour ahead of UTC on these dates, so its midnight is 23:00 UTC: 22:55 is still
    // the 4th and 23:05 already the 5th.
    const CalendarContext::Pin pin(QByteArray("Europe/Berlin"));
    using Counter = qint64 State::Counts::*;
    // Each kind of count is paired with its counter for the day and the amount it adds, so the
    // same moments can be run against all five. A new kind of count needs a row here.
    const struct {
        const char* name;
        // Takes the time the counted thing happened; without one the count belongs to now.
        std::function<void(State&, std::optional<Date>)> count;
        Counter today;
        qint64 step;
    } counts[] = {
        {"a start", [](State& s, std::optional<Date> d) { s.incrementStartCounts(d); }, &State::Counts::todayStart, 1},
        {"a postpone", [](State& s, std::optional<Date> d) { s.incrementPostponeCounts(d); }, &State::Counts::todayPostpone, 1},
        {"a skip", [](State& s, std::optional<Date> d) { s.incrementSkipCounts(d); }, &State::Counts::todaySkip, 1},
        {"a done", [](State& s, std::optional<Date> d) { s.incrementDoneCounts(d); }, &State::Counts::todayDone, 1},
        {"break time", [](State& s, std::optional<Date> d) { s.addDuration(30, d); }, &State::Counts::todayDuration, 30},
    };
    // The day is over when the dates differ, not just when the new one is later. With the clock
    // set back, the counters' day is 01:10 on the 5th and now is 23:50 on the 4th, and that also
    // starts anew.
    const struct {
        const char* name;
        const char* checked;  // the counters' day
        const char* now;
        std::optional<const char*> at;  // when it happened, for a count made later
        bool sameDay;
    } moments[] = {
        {"the next morning", "2025-03-04T16:00:00Z", "2025-03-05T09:00:00Z", std::nullopt, false},
        {"the clock set back across midnight", "2025-03-05T00:10:00Z", "2025-03-04T22:50:00Z", std::nullopt, false},
        {"the same day, an hour on", "2025-03-05T09:00:00Z", "2025-03-05T10:30:00Z", std::nullopt, true},
        {"counted the next morning, served the evening before", "2025-03-04T16:00:00Z", "2025-03-05T09:00:00Z",
         "2025-03-04T22:55:00Z", true},
        {"counted the next morning, served after midnight", "2025-03-04T16:00:00Z", "2025-03-05T09:00:00Z",
         "2025-03-04T23:05:00Z", false},
    };
    for (const auto& count : counts) {
        for (const auto& moment : moments) {
            SCOPED_TRACE(std::string(count.name) + ", " + moment.name);
            ScopedStateClock time(at(moment.now));
            // Made inside the loop and after the clock, so each combination starts from counters
            // and dates nobody has touched.
            State state;
            (*state.counts()).*count.today = 5;
            state.dates()->lastChecked = at(moment.checked);
            // The zone the check is read in is stored with it. Setting it explicitly keeps the
            // counters' day in Berlin time.
            state.dates()->timeZone = CalendarContext::current().timeZone().id();
            count.count(state, moment.at ? std::optional<Date>(at(*moment.at)) : std::nullopt);
            // Starting from 5, break time of 30 gives 35 on the same day and 30 on a new one.
            // Clearing after counting would give 0 here.
            EXPECT_EQ((*state.counts()).*count.today, (moment.sameDay ? 5 : 0) + count.step);
            // Asks with the present time but expects the day of the counted thing: a break from
            // 23:55 that is counted at 10:00 the next morning leaves the counters on the evening's
            // day.
            EXPECT_EQ(state.countsDay(time.clock().now()),
                      CalendarContext::current().day(moment.at ? at(*moment.at) : at(moment.now)));
        }
    }
}

// Follows the plain increments, the hourly reset and the limits of the counters, without any
// change of day.
TEST(BreakState, PostponesSkipsDoneAndDurationsCount) {
    State state;
    auto& c = *state.counts();
    state.incrementPostponeCounts();
    state.incrementPostponeCounts();
    state.incrementSkipCounts();
    state.incrementDoneCounts();
    // Two postpones raise the hour, the day and the total but not the count of the break in
    // progress, which these calls leave alone. The same holds for the skip below.
    EXPECT_EQ(c.breakPostpone, 0);
    EXPECT_EQ(c.hourPostpone, 2);
    EXPECT_EQ(c.todayPostpone, 2);
    EXPECT_EQ(c.totalPostpone, 2);
    EXPECT_EQ(c.breakSkip, 0);
    EXPECT_EQ(c.hourSkip, 1);
    EXPECT_EQ(c.todayDone, 1);
    EXPECT_EQ(c.totalDone, 1);

    // Clears the two hourly counters and nothing else, so the day still has its two postpones.
    state.resetHourCounts();
    EXPECT_EQ(c.hourPostpone, 0);
    EXPECT_EQ(c.hourSkip, 0);
    EXPECT_EQ(c.todayPostpone, 2);

    // A negative duration takes time back from both the day and the total: 300 - 20 = 280.
    state.addDuration(300);
    state.addDuration(-20);
    EXPECT_EQ(c.todayDuration, 280);
    EXPECT_EQ(c.totalDuration, 280);

    // At the end of their range counters stay there instead of wrapping to negative numbers.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    c.totalStart = max;
    // Adding 10 to a value 5 below the maximum would overflow, which is undefined for signed
    // integers in C++, so the addition must check before it adds.
    c.totalDuration = max - 5;
    state.dates()->lastStarted = Break::State::clock()->now();
    state.incrementStartCounts();
    state.addDuration(10);
    EXPECT_EQ(c.totalStart, max);
    EXPECT_EQ(c.totalDuration, max);
    // The lower end is held in the same way: one above the minimum, less 10, stays at the minimum.
    c.totalDuration = std::numeric_limits<qint64>::min() + 1;
    state.addDuration(-10);
    EXPECT_EQ(c.totalDuration, std::numeric_limits<qint64>::min());
}

// The end is the later of done and deferred, and the duration is that end minus the last start.
TEST(BreakState, LastEndedAndLastDurationFollowTheLaterEnd) {
    struct Case {
        const char* started;
        const char* done;
        const char* deferred;
        const char* ended;
        // May be negative. With a start at 10:00 and both ends at 09:00 the last end lies before
        // the start, which gives -3600; it is not cut to 0, so code that uses it must allow for
        // that.
        double duration;
    };
    const Case cases[] = {
        {"2025-03-01T10:00:00Z", "2025-03-01T10:05:00Z", nullptr, "2025-03-01T10:05:00Z", 300},
        {"2025-03-01T10:00:00Z", "2025-03-01T10:05:00Z", "2025-03-01T10:02:00Z", "2025-03-01T10:05:00Z", 300},
        {"2025-03-01T10:00:00Z", "2025-03-01T09:00:00Z", "2025-03-01T10:01:00Z", "2025-03-01T10:01:00Z", 60},
        {"2025-03-01T10:00:00Z", "2025-03-01T09:00:00Z", "2025-03-01T09:00:00Z", "2025-03-01T09:00:00Z", -3600},
    };
    for (const Case& c : cases) {
        State::Dates dates(at("2025-03-01T08:00:00Z"));
        dates.lastStarted = at(c.started);
        dates.lastDone = at(c.done);
        // Without a deferral the field holds the distant past, which loses against any real done
        // date, so the comparison needs no special case.
        dates.lastDeferred = c.deferred ? at(c.deferred) : Date::distantPast();
        EXPECT_EQ(dates.lastEnded(), at(c.ended)) << c.ended;
        EXPECT_EQ(dates.lastDuration(), c.duration) << c.ended;
    }
}

// Covers the borders of both questions: when a pause is over, and from which distance a due date
// is no longer described.
TEST(BreakState, PausedAndNextDueTextsLookAtTheClock) {
    ScopedStateClock time(at("2025-03-01T10:00:00Z"));
    State state;
    const Date now = time.clock().now();
    // A pause ends at the very second it names: equal to now is no longer paused, one second ahead
    // still is.
    state.dates()->pausedUntil = now;
    EXPECT_FALSE(state.isPaused());
    state.dates()->pausedUntil = now.addingTimeInterval(1);
    EXPECT_TRUE(state.isPaused());

    struct Case {
        double offset;
        const char* text;  // nullptr: a text other than "never"
    };
    // The limit is 315360000 seconds, ten years of 365 days, in both directions. Exactly at the
    // limit there is still a description; one second more reads as never.
    const Case cases[] = {
        {Date::distantFuture().timeIntervalSince(now), "never"},
        {-11.0 * 365 * 86400, "never"},
        {315360000.0 + 1, "never"},
        {315360000.0, nullptr},
        {-315360000.0, nullptr},
        {7500, nullptr},
        {-7500, nullptr},
    };
    for (const Case& c : cases) {
        state.dates()->nextDue = now.addingTimeInterval(c.offset);
        const QString text = state.nextDueRelativeDescription();
        if (c.text)
            EXPECT_EQ(text, c.text) << c.offset;
        else
            EXPECT_NE(text, "never") << c.offset;
    }
    // Past and future read alike.
    state.dates()->nextDue = now.addingTimeInterval(7500);
    // 7500 seconds are 2 hours and 5 minutes, so the text starts with 2. It has no word for the
    // direction, which is why the past date must give the same one.
    const QString ahead = state.nextDueRelativeDescription();
    state.dates()->nextDue = now.addingTimeInterval(-7500);
    EXPECT_EQ(state.nextDueRelativeDescription(), ahead);
    EXPECT_TRUE(ahead.startsWith("2")) << ahead.toStdString();
}

// What the due date is and the zone it was read in are stored with it, and read back as they were;
// a file without them (an older build's) reads as before: a time of the clock, zone unknown.
TEST(BreakState, TheDueDatesKindAndZoneAreStoredAndOlderFilesReadAsBefore) {
    ScopedStateClock time(at("2025-03-01T10:25:13Z"));
    // Pinned before the State is made, because new dates take over the zone that is current at
    // that moment.
    CalendarContext::Pin pin(QByteArray("Asia/Kolkata"));
    State state;
    EXPECT_EQ(state.dates()->timeZone, "Asia/Kolkata");
    // Sets the date and its kind together. Whoever moves the due date has to choose between this
    // and setNextDueToClock, since the kind is stored and read back.
    state.dates()->setNextDueAsSpan(at("2025-03-01T10:40:13Z"));
    QJsonObject dates = parsed(*state.json()).value("dates").toObject();
    EXPECT_EQ(dates.value("nextDueKind"), QJsonValue("span"));
    EXPECT_EQ(dates.value("timeZone"), QJsonValue("Asia/Kolkata"));
    auto loaded = AbstractJSON::decode<State>(*state.json());
    EXPECT_TRUE(loaded->dates()->nextDueIsSpan());
    EXPECT_EQ(loaded->dates()->timeZone, "Asia/Kolkata");
    EXPECT_TRUE(loaded->partsFellBack().isEmpty());
    // Equal bytes show that a load followed by a save changes nothing in the file, including the
    // kind and the zone.
    EXPECT_EQ(*loaded->json(), *state.json()) << "read back to the same bytes";

    // The other setter must replace the kind as well; a span left over from the call before would
    // be stored with the new date.
    state.dates()->setNextDueToClock(at("2025-03-01T11:50:00Z"));
    EXPECT_EQ(parsed(*state.json()).value("dates").toObject().value("nextDueKind"), QJsonValue("slot"));
    EXPECT_FALSE(AbstractJSON::decode<State>(*state.json())->dates()->nextDueIsSpan());

    struct Case {
        const char* name;
        QJsonValue kind;
        QJsonValue zone;
        bool span;
        // Empty stands for an unknown zone, both for a file without the key and for a name that is
        // no zone.
        QByteArray timeZone;
        bool fellBack;
    };
    // Absent and null are ordinary and report no loss. A value that is present but of no use falls
    // back to the same result, yet lists the dates so that the original file is kept.
    const Case cases[] = {
        {"older file", QJsonValue::Undefined, QJsonValue::Undefined, false, "", false},
        {"null", QJsonValue::Null, QJsonValue::Null, false, "", false},
        {"span in Berlin", "span", "Europe/Berlin", true, "Europe/Berlin", false},
        {"unknown kind and zone", "later", "Mars/Olympus", false, "", true},
        {"wrong types", true, 5, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject stored{{"nextDue", "2025-03-01T11:05:00Z"}};
        // An undefined value stands for an older file, in which the key does not exist at all, so
        // it must not be inserted.
        if (!c.kind.isUndefined()) stored.insert("nextDueKind", c.kind);
        if (!c.zone.isUndefined()) stored.insert("timeZone", c.zone);
        QJsonObject object = minimalState();
        object.insert("dates", stored);
        const auto read = decoded(object);
        // The due date itself is read in all cases: an unreadable kind or zone next to it costs
        // only that key.
        EXPECT_EQ(read->dates()->nextDue, at("2025-03-01T11:05:00Z"));
        EXPECT_EQ(read->dates()->nextDueIsSpan(), c.span);
        EXPECT_EQ(read->dates()->timeZone, c.timeZone);
        EXPECT_EQ(read->partsFellBack().contains("dates"), c.fellBack);
    }
}

// The day's and hour's counters belong to the day and hour they were checked in, read in the zone
// they were counted in, whichever zone the program runs in now and whatever the last start says. An
// hour is the stretch the clock reads it: an hour a daylight-saving night repeats is a new one.
TEST(BreakState, TheDaysCountersEndWithTheirOwnDayInAnyZone) {
    // A null in countedIn and checked together stands for a file that stored neither; the last
    // start then decides the day.
    struct Case {
        const char* name;
        const char* countedIn;  // the zone of the stored dates; nullptr for an older file's
        const char* checked;    // lastChecked; nullptr for none
        const char* started;    // lastStarted
        const char* runsIn;
        const char* now;
        // What the first count has to end: nothing, the hour, or the day, and the end of a day
        // ends its hour as well.
        Break::State::RollOver expected;
    };
    using R = Break::State::RollOver;
    const Case cases[] = {
        {"same hour", "Europe/Berlin", "2025-03-05T09:10:00Z", "2025-03-05T09:05:00Z", "Europe/Berlin",
         "2025-03-05T09:40:00Z", R::none},
        {"next hour", "Europe/Berlin", "2025-03-05T09:10:00Z", "2025-03-05T09:05:00Z", "Europe/Berlin",
         "2025-03-05T10:01:00Z", R::hour},
        {"after midnight", "Europe/Berlin", "2025-03-05T22:10:00Z", "2025-03-05T22:05:00Z", "Europe/Berlin",
         "2025-03-05T23:00:05Z", R::day},
        // A start moved past midnight by a clock set forward during the break: the day is still over.
        {"after midnight, started after it", "Europe/Berlin", "2025-03-05T22:10:00Z", "2025-03-05T23:00:15Z",
         "Europe/Berlin", "2025-03-05T23:00:20Z", R::day},
        // Quit in Paris at 16:00, started in Kolkata at 20:30 the same date.
        {"same date in another zone", "Europe/Paris", "2025-03-05T15:00:00Z", "2025-03-05T14:00:00Z", "Asia/Kolkata",
         "2025-03-05T15:00:30Z", R::hour},
        // Killed at 23:30 in Berlin, started ten minutes later in Kolkata: 04:10 there, the next day,
        // though Kolkata reads the check at 04:00 of that same next day.
        {"Berlin's day over in Kolkata", "Europe/Berlin", "2025-03-05T22:30:00Z", "2025-03-05T22:00:00Z", "Asia/Kolkata",
         "2025-03-05T22:40:00Z", R::day},
        // The autumn night: 02:00:10 summer time, then 02:00:10 winter time an hour later.
        {"the hour a night repeats", "Europe/Berlin", "2025-10-26T00:00:10Z", "2025-10-26T00:00:05Z", "Europe/Berlin",
         "2025-10-26T01:00:10Z", R::hour},
        {"later in the repeated hour", "Europe/Berlin", "2025-10-26T01:00:10Z", "2025-10-26T00:00:05Z",
         "Europe/Berlin", "2025-10-26T01:59:50Z", R::none},
        // Lord Howe Island goes back half an hour: 01:40 at +11, then 01:40 at +10:30.
        {"a half hour repeated", "Australia/Lord_Howe", "2025-04-05T14:40:00Z", "2025-04-05T14:35:00Z",
         "Australia/Lord_Howe", "2025-04-05T15:10:00Z", R::hour},
        {"older file, started today", nullptr, nullptr, "2025-03-05T08:00:00Z", "Europe/Berlin", "2025-03-05T09:00:00Z",
         R::hour},
        {"older file, started yesterday", nullptr, nullptr, "2025-03-04T08:00:00Z", "Europe/Berlin",
         "2025-03-05T09:00:00Z", R::day},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedStateClock time(at(c.now));
        // The zone the program runs in now, which may differ from the zone stored with the dates
        // below. The cases depend on keeping the two apart.
        CalendarContext::Pin pin{QByteArray(c.runsIn)};
        State state;
        auto& dates = *state.dates();
        dates.timeZone = c.countedIn ? QByteArray(c.countedIn) : QByteArray();
        dates.lastChecked = c.checked ? at(c.checked) : Date::distantPast();
        dates.lastStarted = at(c.started);
        auto& counts = *state.counts();
        // Equal starting values make the outcome easy to read: 3 means the counter went on, 1 that
        // it was cleared and counted once, 0 that it was cleared only.
        counts.todayStart = counts.todayPostpone = counts.hourPostpone = 2;
        counts.totalPostpone = 9;

        // A postpone counted before any pass looked at the day.
        state.incrementPostponeCounts();
        EXPECT_EQ(counts.todayPostpone, c.expected == R::day ? 1 : 3);
        // The postpone does not count a start, so this shows that ending the day clears its other
        // counters too.
        EXPECT_EQ(counts.todayStart, c.expected == R::day ? 0 : 2);
        // A new hour clears this one while the day goes on, so it ends at 1 for both the hour and
        // the day cases.
        EXPECT_EQ(counts.hourPostpone, c.expected == R::none ? 3 : 1);
        EXPECT_EQ(counts.totalPostpone, 10);
        // The check moves to now only when something was ended. Within the same hour it stays
        // where it was, so it is not a record of the latest count.
        EXPECT_EQ(dates.lastChecked, c.expected == R::none ? at(c.checked) : at(c.now));
        // The count has already ended the day or hour, so asking again at the same time finds
        // nothing to do. Otherwise a later pass would clear the postpone just counted.
        EXPECT_EQ(state.rollOverCounts(at(c.now)), R::none) << "once";
    }
}

// Counts and a served break's shown time out of the range the program keeps them in are read as
// the nearest value in it; what was read otherwise than stored is kept as a backup first, with a
// reason that says what happened.
TEST(BreakState, CountsAndShownSecondsAreReadWithinTheirBounds) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    struct Case {
        const char* name;
        QJsonValue count;
        qint64 read;
        bool clamped;
    };
    // Counts are kept from 0 to the largest 64-bit number. 2^63 is one more than that and is read
    // as the maximum; the maximum itself is in range and must not be reported.
    const Case counts[] = {
        {"-1000000", -1000000, 0, true},
        {"-1", -1, 0, true},
        {"lowest 64-bit", QJsonValue(std::numeric_limits<qint64>::min()), 0, true},
        {"2^63", 9223372036854775808.0, max, true},
        {"1e300", 1e300, max, true},
        {"largest 64-bit", QJsonValue(max), max, false},
        {"3", 3, 3, false},
    };
    for (const Case& c : counts) {
        SCOPED_TRACE(c.name);
        QJsonObject object = minimalState();
        // The second counter is in range and has to come through untouched: bringing one count
        // within bounds does not reset its neighbours.
        object.insert("counts", QJsonObject{{"breakPostpone", c.count}, {"totalSkip", 4}});
        const auto read = decoded(object);
        EXPECT_EQ(read->counts()->breakPostpone, c.read);
        EXPECT_EQ(read->counts()->totalSkip, 4);
        // A value brought within bounds is listed as fallen back too, because the stored number is
        // lost either way and the file has to be kept.
        EXPECT_EQ(read->partsFellBack(), c.clamped ? QStringList{"counts"} : QStringList{});
        // This second list tells a value that was moved to the nearest bound from one that was
        // replaced by a default, which the reason for the backup needs.
        EXPECT_EQ(read->partsBroughtWithinBounds(), c.clamped ? QStringList{"counts"} : QStringList{});
        // Written as read, and then read as written.
        const auto again = AbstractJSON::decode<State>(*read->json());
        // Saving the corrected count settles the matter: the next load reads the same number and
        // reports nothing.
        EXPECT_EQ(again->counts()->breakPostpone, c.read);
        EXPECT_TRUE(again->partsFellBack().isEmpty());
    }

    // Asked of the State instead of written as a number, so the cases follow the bound if it
    // changes.
    const double longest = State::longestShownSeconds();
    const struct {
        const char* name;
        QJsonValue shown;
        std::optional<double> read;
        bool clamped;
    } served[] = {
        {"1e308", 1e308, longest, true},
        {"just past the longest", longest + 1, longest, true},
        {"25", 25, 25.0, false},
    };
    for (const auto& c : served) {
        SCOPED_TRACE(c.name);
        QJsonObject object = minimalState();
        object.insert("served", QJsonObject{{"date", "2025-03-01T10:00:00Z"}, {"shownSeconds", c.shown}});
        const auto read = decoded(object);
        // Ends the test here if there is no served break, since the next line dereferences it.
        ASSERT_TRUE(read->served());
        EXPECT_EQ(read->served()->shownSeconds, c.read);
        EXPECT_EQ(read->partsBroughtWithinBounds(), c.clamped ? QStringList{"served"} : QStringList{});
    }
    // Set while running, as the window reported it: the same bound.
    State state;
    // The setter applies the same bound as decoding, so a value set while running is not changed
    // by the next save and load.
    state.setServed(State::Served{at("2025-03-01T10:00:00Z"), 1e308});
    EXPECT_EQ(state.served()->shownSeconds, longest);
    EXPECT_LT(longest, 1e12) << "counts as whole seconds without overflow";

    // The backup's reason says what became of each part.
    QTemporaryDir dir;
    const QString path = dir.filePath("State.json");
    QJsonObject object = minimalState();
    // Two different fates in one document: the negative count is moved to 0, while the number in
    // nextDue is no date and becomes a default. The reason below has to name both correctly.
    object.insert("counts", QJsonObject{{"todayPostpone", -1000000}});
    object.insert("dates", QJsonObject{{"nextDue", 7}});
    {
        // The inner block closes the file, which writes out what is still buffered, before the
        // backup is taken from it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytesOf(object));
    }
    const auto read = decoded(object);
    // The parts come in a fixed order, dates before counts, whatever the order they were inserted
    // in.
    EXPECT_EQ(read->partsFellBack(), (QStringList{"dates", "counts"}));
    // Has to be in place before the backup is made, as the reason is logged during that call.
    lumivex::testkit::LogCapture logs;
    ASSERT_TRUE(read->keepOriginalAsBackup(path));
    EXPECT_TRUE(logs.contains("its dates fell back to defaults; its counts held values out of range, read as the "
                              "nearest ones allowed"))
        << logs.lines().join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(path + ".backup"));
    // Making the backup empties the list, so a save that follows finds no open loss and has no
    // reason to keep the file a second time.
    EXPECT_TRUE(read->partsFellBack().isEmpty());
}
