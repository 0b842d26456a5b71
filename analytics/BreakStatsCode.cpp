/*
 * Builds the code by appending fields in a fixed order, each a letter followed by its value, from
 * the break's schedule, controls, first display, actions and state. Letters repeat (p stands
 * before two postpone lengths and the paused flag), so a reader must go by position, and inserting
 * or moving a field changes the meaning of those after it.
 */
#include "analytics/BreakStatsCode.h"

#include "core/Interval.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"

#include <cmath>
#include <limits>

namespace lumivex {

namespace {

// Rounds down, so 90.7 gives "90". The range is tested before the cast because converting a double
// that does not fit qint64 is undefined; 9.2e18 lies just below 2^63.
QString wholeSeconds(double seconds) {
    // Only values that fit a signed 64-bit integer have a text of their own.
    if (!std::isfinite(seconds) || seconds >= 9.2e18 || seconds < -9.2e18) return nonFiniteSecondsText;
    return QString::number(qint64(std::floor(seconds)));
}

QString yesNo(bool value) { return value ? QStringLiteral("Y") : QStringLiteral("N"); }

}  // namespace

QString breakStatsCode(const Break& breakModel, Date now, const std::function<bool(const QString&)>& isUsersOwnTheme) {
    const Break::Schedule& schedule = *breakModel.schedule();
    const Break::Controls& controls = *breakModel.controls();
    QString code = QStringLiteral("B");
    code += QStringLiteral("d") + wholeSeconds(breakModel.durationTimeInterval());
    code += QStringLiteral("f") + wholeSeconds(breakModel.frequencyTimeInterval());
    code += QStringLiteral("a") + QString(schedule.availability() == Break::Schedule::Availability::betweenTimesOnWeekdays
                                              ? QStringLiteral("O")
                                              : QStringLiteral("A"));
    switch (schedule.idle()) {
    case Break::Schedule::Idle::ignore: code += QStringLiteral("iI"); break;
    case Break::Schedule::Idle::pauseCountdown: code += QStringLiteral("iP"); break;
    case Break::Schedule::Idle::countBackwards: code += QStringLiteral("iB"); break;
    }
    // The interval pointer is followed only when the option is on; switched off, the field reads
    // "r0". The skip field below works the same way.
    code += QStringLiteral("r") +
            (schedule.resetWhenIdle() ? wholeSeconds(schedule.resetWhenIdleInterval()->timeInterval()) : QStringLiteral("0"));
    code += QStringLiteral("r") + yesNo(schedule.resetWhenFinishingHigherPriority());
    code += QStringLiteral("s") + (schedule.skipForHigherPriority()
                                       ? wholeSeconds(schedule.skipForHigherPriorityInterval()->timeInterval())
                                       : QStringLiteral("0"));
    // A hidden button counts as 0 whatever length is stored for it: 5 minutes shown and 10 minutes
    // hidden give "p5p0".
    code += QStringLiteral("p") + QString::number(controls.showPostpone1() ? controls.postponeMinutes1() : 0);
    code += QStringLiteral("p") + QString::number(controls.showPostpone2() ? controls.postponeMinutes2() : 0);
    code += QStringLiteral("s") + yesNo(controls.showSkip());
    QString theme = QStringLiteral("?");
    if (!breakModel.displays().empty()) {
        theme = breakModel.displays().front()->themeName();
        // The function is tested first because calling an empty std::function throws.
        if (isUsersOwnTheme && isUsersOwnTheme(theme)) theme = QStringLiteral("custom");
    }
    // A theme name has no fixed length and may contain any field letter, so the dot marks where it
    // ends.
    code += QStringLiteral("t") + theme + QStringLiteral(".");
    code += QStringLiteral("a") + QString::number(breakModel.actions().size()) + QStringLiteral(".");
    code += QStringLiteral("p") + yesNo(breakModel.state()->dates()->pausedUntil > now);
    code += QStringLiteral("e") + yesNo(breakModel.state()->isEnabled());
    return code;
}

}  // namespace lumivex
