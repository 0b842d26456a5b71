#pragma once

namespace lumivex {

// Sentinel values that travel where a number of minutes or seconds is expected: the rules and the
// break helper answer with defer minutes, and the scheduler stands in for a break's own frequency.
// Real intervals are never negative, so these cannot be mistaken for one.
struct BreakIntervals {
    // Defer minutes: skip the break (rules, status menu, and the helper's ended report).
    static constexpr int skip = -1;
    // Defer minutes in the helper's ended report: a preview ended.
    static constexpr int preview = -2;
    // Seconds: "the break's own frequency", resolved by the scheduler from the break.
    static constexpr int frequency = -3;
    // Rule results about idle time: ignore idle time, or treat the user as idle.
    static constexpr int ignoreIdle = -10;
    static constexpr int treatAsIdle = -11;
};

}  // namespace lumivex
