#!/usr/bin/env bash
# The break window program killed (SIGKILL) in the middle of a break, run inside tests/e2e-env.sh: lumivex
# notices, logs it and keeps running; a break made due at once waits out the back-off, then starts a new
# break window program, covers both screens again and runs to its end; every file on disk stays whole
# and the counts add up.
# Screenshots of both screens go to <screenshot folder> when a step fails.
# usage: helper-killed.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
now() { date +%s.%N; }
seconds_since() { python3 -c "import sys; print(f'{$(now) - float(sys.argv[1]):.1f}')" "$1"; }

# The home's 6 s break could end by itself before a slow machine got to the kill: this one lasts 20 s.
micro_home_with_actions twenty-second-break 20 <<<"[]"
start_lumivex
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "the first break"
HELPER_PID=$(xdotool search --classname lumivex-break getwindowpid 2>/dev/null | head -1)
[ -n "$HELPER_PID" ] || fail "the break windows to name their process" "no _NET_WM_PID"

kill -KILL "$HELPER_PID"
KILLED=$(now)
wait_for 'grep -q "Lost the break window: .*; trying again in 5 seconds" "$LOG"' 200 ||
  fail "lumivex to log the lost break window and its back-off within 10 s" "$(grep -iE 'lost|helper|break window' "$LOG" | tail -5)"
expect_nothing_shown "the killed program's windows to be gone"
kill -0 "$LUMIVEX_PID" 2>/dev/null || fail "lumivex to keep running after its break window program died" "it has ended"
expect_state '["statusString"]' "break helper unavailable"
echo "the lost break window noticed: ok"

# Made due at once, the next break waits until the back-off is over, then runs as any other.
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted after the loss" "exit status $?"
expect_break_shown "the next break, once the back-off is over" 600
WAITED=$(seconds_since "$KILLED")
python3 -c "import sys; sys.exit(0 if $WAITED >= 4.5 else 1)" ||
  fail "no new break window program within the 5 s back-off" "break windows $WAITED s after the kill"
NEW_PID=$(xdotool search --classname lumivex-break getwindowpid 2>/dev/null | head -1)
[ -n "$NEW_PID" ] && [ "$NEW_PID" != "$HELPER_PID" ] ||
  fail "a new break window program" "windows of process [$NEW_PID] (the killed one was $HELPER_PID)"
echo "next break $WAITED s after the kill: ok"
expect_nothing_shown "the next break to end by itself within 40 s" 800
expect_state '["counts"]["totalDone"]' 1

# Nothing on disk is damaged, and the counts are what happened: the break given again by a fresh
# program is the one break whose window was lost, started once and done once.
expect_files_complete "after the kill"
counts=$(state '["counts"]')
python3 - "$GROUP/Items/Micro.lumivexbreak/State.json" <<'PY' || fail "sane counts (1 started, 1 done, none skipped or postponed, none negative)" "$counts"
import json, sys
c = json.load(open(sys.argv[1]))["counts"]
sys.exit(0 if c["totalStart"] == 1 and c["totalDone"] == 1 and c["totalSkip"] == 0 and c["totalPostpone"] == 0
         and min(c.values()) >= 0 else 1)
PY
kill -TERM "$LUMIVEX_PID"
wait_for '! kill -0 "$LUMIVEX_PID"' 200 || fail "lumivex to end within 10 s of SIGTERM" "still running"
wait "$LUMIVEX_PID" || fail "lumivex to exit with status 0 after SIGTERM" "exit status $?"
expect_files_complete "after the quit"
echo "break window program killed in a break: ok"
