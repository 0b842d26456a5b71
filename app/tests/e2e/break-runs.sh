#!/usr/bin/env bash
# A break on a real desktop, run inside tests/e2e-env.sh: the program starts with an existing break (no setup
# assistant), lumivexctl makes the break due now, a break window and a control panel show on each of the two
# screens, the break ends by itself after its length, its run state counts it done and the log holds its stages.
# Screenshots of both screens go to <screenshot folder> when a step fails.
# usage: break-runs.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

start_lumivex
xdotool search --onlyvisible --name "Welcome to Lumivex" >/dev/null 2>&1 &&
  fail "no setup assistant with a break on disk" "the setup assistant"

DUE=$(date +%s.%N)
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "within 15 s of make-due"
SHOWN=$(date +%s.%N)
echo "break windows on both screens $(python3 -c "print(f'{$SHOWN-$DUE:.2f}')") s after make-due"

# Six seconds of break plus its beginning and ending stages; then every window goes by itself. The length
# is measured from make-due: on a loaded machine the windows may be seen on both screens seconds after they
# came, and a length counted from then would be short by that much.
expect_nothing_shown "the break to end by itself within 30 s" 600
GONE=$(date +%s.%N)
LASTED=$(python3 -c "print(f'{$GONE-$SHOWN:.1f}')") SINCE_DUE=$(python3 -c "print(f'{$GONE-$DUE:.1f}')")
echo "break windows gone after $LASTED s, $SINCE_DUE s after make-due"
python3 -c "import sys; sys.exit(0 if $SINCE_DUE >= 6 else 1)" ||
  fail "the break to last its 6 seconds" "windows gone $SINCE_DUE s after make-due"

expect_state '["counts"]["totalDone"]' 1
# At rest, and after a break, the program has never mapped the web engine.
! grep -q -e 'lumivex-web.so' -e 'libQt6WebEngineCore' "/proc/$LUMIVEX_PID/maps" ||
  fail "lumivex not to load the web engine" "$(grep -o -e '[^ ]*lumivex-web.so' -e '[^ ]*libQt6WebEngineCore[^ ]*' "/proc/$LUMIVEX_PID/maps" | sort -u)"
for stage in "startingBreak: " "beginningBreak: " "endingBreak: " "Finished the break!"; do
  grep -qF "$stage" "$LOG" || fail "the log to hold \"$stage\"" "$(grep -E 'Break|break' "$LOG" | tail -10)"
done
echo "a break on two screens: ok"

# SIGTERM to the program in the middle of the next break: the windows go, the break window program
# ends with it, and every file on disk is complete.
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted again" "exit status $?"
expect_break_shown "the second break"
HELPER_PID=$(xdotool search --classname lumivex-break getwindowpid 2>/dev/null | head -1)
[ -n "$HELPER_PID" ] || fail "the break windows to name their process" "no _NET_WM_PID"
kill -TERM "$LUMIVEX_PID"
wait_for '! kill -0 "$LUMIVEX_PID"' 200 || fail "lumivex to end within 10 s of SIGTERM" "still running"
wait "$LUMIVEX_PID" || true
# Once our program is gone its children are reaped by whoever adopts them: a zombie has ended.
ended() { local stat; stat=$(ps -o stat= -p "$1" 2>/dev/null) || return 0; [[ $stat == Z* ]]; }
wait_for 'ended "$HELPER_PID"' 200 ||
  fail "lumivex-break ($HELPER_PID) to end with the program" "$(ps -o pid,stat,args -p "$HELPER_PID" | tail -1)"
nothing_shown || fail "no break window after the quit" "$(seen_windows)"
expect_files_complete "after the quit"
echo "SIGTERM in the middle of a break: ok"
