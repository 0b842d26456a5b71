/*
 * Drives enumeration fields of three bridges by index and checks what the Break behind them ends
 * up holding. One table row bundles a setter, a getter, a reader for the case name and the
 * expected names in index order, so a single loop can treat different fields alike. The bridges
 * share the same Break, so a value written through a bridge can be read straight from the model.
 */
#include "model/break/Break.h"
#include "model/break/BreakControls.h"
#include "model/break/BreakSchedule.h"
#include "model/break/BreakState.h"
#include "model/break/Controls.h"
#include "model/break/EnumText.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace lumivex {
namespace {

using Controls = Break::Controls;
using Schedule = Break::Schedule;
using State = Break::State;

// Copies the names into owned strings and keeps their order: position i in the result is the name
// expected for index i, and the length is the number of valid indexes.
template <std::size_t N>
QStringList namesOf(const std::array<const char*, N>& names) {
    QStringList result;
    for (const char* name : names) result.append(QString::fromLatin1(name));
    return result;
}

// Every enumeration a bridge hands over as an index: each index in range reaches the model as its
// case, and any other index becomes the first case.
TEST(BridgeEnumerations, IndexesReachTheModelAndUnknownOnesBecomeTheFirstCase) {
    const auto breakModel = std::make_shared<Break>();
    BreakSchedule schedule(breakModel);
    BreakControls controls(breakModel);
    BreakState state(breakModel);

    // The closures capture the locals above by reference, so rows must not outlive the test body.
    // They fetch the value again on each call, which makes them show the state after the latest
    // set.
    struct Row {
        const char* field;
        std::function<void(qint64)> set;
        std::function<qint64()> get;
        std::function<QString()> inModel;  // the case the model holds, by name
        QStringList cases;
    };
    const std::vector<Row> rows{
        {"schedule kind", [&](qint64 i) { schedule.setKind(i); }, [&] { return schedule.kind(); },
         [&] { return EnumText::raw(breakModel->schedule()->kind(), Schedule::kindNames); }, namesOf(Schedule::kindNames)},
        {"schedule adjustment", [&](qint64 i) { schedule.setAdjustment(i); }, [&] { return schedule.adjustment(); },
         [&] { return EnumText::raw(breakModel->schedule()->adjustment(), Schedule::adjustmentNames); },
         namesOf(Schedule::adjustmentNames)},
        {"schedule availability", [&](qint64 i) { schedule.setAvailability(i); }, [&] { return schedule.availability(); },
         [&] { return EnumText::raw(breakModel->schedule()->availability(), Schedule::availabilityNames); },
         namesOf(Schedule::availabilityNames)},
        {"schedule idle", [&](qint64 i) { schedule.setIdle(i); }, [&] { return schedule.idle(); },
         [&] { return EnumText::raw(breakModel->schedule()->idle(), Schedule::idleNames); }, namesOf(Schedule::idleNames)},
        {"schedule due", [&](qint64 i) { schedule.setDue(i); }, [&] { return schedule.due(); },
         [&] { return EnumText::raw(breakModel->schedule()->due(), Schedule::dueNames); }, namesOf(Schedule::dueNames)},
        {"postpone limit period", [&](qint64 i) { controls.setPostponeLimitKind(i); },
         [&] { return controls.postponeLimitKind(); },
         [&] { return EnumText::raw(breakModel->controls()->postponeLimitKind(), Controls::limitKindNames); },
         namesOf(Controls::limitKindNames)},
        {"skip limit period", [&](qint64 i) { controls.setSkipLimitKind(i); }, [&] { return controls.skipLimitKind(); },
         [&] { return EnumText::raw(breakModel->controls()->skipLimitKind(), Controls::limitKindNames); },
         namesOf(Controls::limitKindNames)},
        // The phases are also read back through the bridge's own descriptions.
        {"current phase", [&](qint64 i) { state.setCurrentPhase(i); }, [&] { return state.currentPhase(); },
         [&] { return state.currentPhaseDescription(); }, namesOf(State::phaseNames)},
        {"last phase", [&](qint64 i) { state.setLastPhase(i); }, [&] { return state.lastPhase(); },
         [&] { return state.lastPhaseDescription(); }, namesOf(State::phaseNames)},
        {"run state idle", [&](qint64 i) { state.setIdle(i); }, [&] { return state.idle(); },
         [&] { return EnumText::raw(breakModel->state()->idle(), State::idleNames); }, namesOf(State::idleNames)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        const qint64 count = row.cases.size();
        for (qint64 index = 0; index < count; ++index) {
            row.set(index);
            // Index and name are both compared: a getter and a setter that share a wrong mapping
            // would still agree with each other, but the name would then be another case's.
            EXPECT_EQ(row.get(), index);
            EXPECT_EQ(row.inModel(), row.cases[index]);
        }
        // count is the first index past the end, and the two qint64 limits are the ends of the
        // argument's range.
        for (const qint64 outside : {count, qint64(7), qint64(9), qint64(-1), std::numeric_limits<qint64>::max(),
                                     std::numeric_limits<qint64>::min()}) {
            // With eight cases 7 is a valid index, so it is skipped while 8, 9 and the rest are
            // still tried.
            if (outside >= 0 && outside < count) continue;
            SCOPED_TRACE(outside);
            row.set(count - 1);  // start from the last case so the fallback is visible
            row.set(outside);
            // With three cases the field stands at 2, and then 7 must bring it to 0; a setter that
            // ignored 7 would leave 2 and fail here.
            EXPECT_EQ(row.get(), 0);
            EXPECT_EQ(row.inModel(), row.cases.first());
        }
    }
}

}  // namespace
}  // namespace lumivex
