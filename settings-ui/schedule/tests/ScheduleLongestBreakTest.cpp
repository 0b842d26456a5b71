// A random break's longest break typed past the gaps: every end above it follows it up, in the
// schedule and in the document written.
#include "settings-ui/schedule/tests/ScheduleFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace lumivex {
namespace longest_break_test {

using testkit::ScheduleFixture;
using Kind = Break::Schedule::Kind;
using Units = Interval::Units;

std::shared_ptr<Interval> typedMinutes(qint64 n) { return std::make_shared<Interval>(n, Units::minute); }

// From 10 to 20 minutes of break, every 60 to 90 minutes: the longest break typed at 120 minutes
// carries the shortest and the longest gap along; at 75 the shortest gap alone.
TEST(SchedulePageModel, theLongestBreakTypedAboveTheGapsCarriesThemAlong) {
    const struct {
        qint64 typed;
        qint64 d, bigD, f, bigF;
    } cases[] = {{120, 10, 120, 120, 120}, {90, 10, 90, 90, 90}, {75, 10, 75, 75, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScheduleFixture f;
        auto& schedule = f.schedule();
        schedule.setKind(Kind::randomly);
        schedule.setHasConfiguredRandomRanges(true);
        schedule.setDurationInterval(typedMinutes(10));
        schedule.setMaximumDurationInterval(typedMinutes(20));
        schedule.setFrequencyInterval(typedMinutes(60));
        schedule.setMaximumFrequencyInterval(typedMinutes(90));

        f.model->intervalBinding(ScheduleField::maximumDurationInterval).set(typedMinutes(c.typed));
        f.h.runPending();

        EXPECT_EQ(schedule.durationInterval()->timeInterval(), c.d * 60.0);
        EXPECT_EQ(schedule.maximumDurationInterval()->timeInterval(), c.bigD * 60.0);
        EXPECT_EQ(schedule.frequencyInterval()->timeInterval(), c.f * 60.0);
        EXPECT_EQ(schedule.maximumFrequencyInterval()->timeInterval(), c.bigF * 60.0);
        EXPECT_FALSE(schedule.randomRangesError());
        // As written, and read at the next launch.
        EXPECT_FALSE(f.item->hasChanges()) << "saved";
        const QJsonObject stored = QJsonDocument::fromJson(*f.item->document()->json()).object()["schedule"].toObject();
        const auto minutes = [&](const char* key) {
            const QJsonObject interval = stored[key].toObject();
            return interval["units"].toString() == QLatin1String("minute") ? interval["amount"].toInteger()
                                                                           : interval["amount"].toInteger() / 60;
        };
        EXPECT_EQ(minutes("maximumDurationInterval"), c.bigD);
        EXPECT_EQ(minutes("frequencyInterval"), c.f);
        EXPECT_EQ(minutes("maximumFrequencyInterval"), c.bigF);
    }
}

}  // namespace longest_break_test
}  // namespace lumivex
