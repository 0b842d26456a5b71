#!/usr/bin/env bash
# Each program stopped (SIGSTOP) for three minutes in the countdown of a break, then continued, run
# inside tests/e2e-env.sh. Three minutes pass in a moment: each program runs on libfaketime with its
# own offset file, and the stopped one's clocks (wall, uptime and continuous time alike) are moved on
# by three minutes before it continues, which is what it sees after a real stop. The break window
# program is started by the script, so that it has a clock of its own.
# - The break window stopped: it goes on from where it stood, ends the break itself, and the break
#   shows once and counts once (it was given again in full before).
# - lumivex stopped: the break window ends the break alone meanwhile; lumivex, continued, counts it
#   once with the length it showed, not the three minutes (it dropped it, taking the stop for a sleep).
# - lumivex stopped across a whole break, from while the break waits for the user to start it until
#   after its end: all its reports come at once, and the break counts the time the window showed it
#   (it counted none).
# - lumivex killed (SIGKILL) while the break waits in overtime for the user: started again, it counts
#   the break done once, with the time the window had shown when the length was served (it counted
#   the start alone).
# usage: programs-stopped.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
FAKETIME_LIBRARY=$(find /usr/lib /usr/lib64 -name libfaketime.so.1 2>/dev/null | head -1)
[ -n "$FAKETIME_LIBRARY" ] || { echo "SKIP: libfaketime is not installed (Debian package faketime)"; exit 77; }
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
WINDOW_PROGRAM=$(dirname "$LUMIVEX")/lumivex-break
mkdir -p "$OUT"; WINDOW_LOG=$OUT/lumivex-break.log; : >"$WINDOW_LOG"
SOCKET=$XDG_RUNTIME_DIR/lumivex/break.sock

MAIN_TIME=$E2E_ENV_DIR/lumivex.faketime WINDOW_TIME=$E2E_ENV_DIR/lumivex-break.faketime
echo "+0" >"$MAIN_TIME"; echo "+0" >"$WINDOW_TIME"
# Under the address sanitizer the preloaded library comes before its runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
WINDOW_PID=
start_window_program() {
  # Through env, which becomes the program: its process is the one stopped.
  env LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME_TIMESTAMP_FILE="$WINDOW_TIME" FAKETIME_NO_CACHE=1 \
    "$WINDOW_PROGRAM" >>"$WINDOW_LOG" 2>&1 & WINDOW_PID=$!
  wait_for '[ -S "$SOCKET" ]' 200 || fail "the break window program to listen within 10 s" "$(tail -3 "$WINDOW_LOG")"
}
# Lets the break window program quit by itself after its break, as it does.
end_window_program() {
  wait_for '[ ! -S "$SOCKET" ]' 600 || fail "the break window program to quit within 30 s of its break" "still listening"
  wait "$WINDOW_PID" || true
}
end_main_program() { kill "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true; }
# Changes the break's Config.json by the Python statements in $1, which change `config`.
edit_config() {
  python3 - "$GROUP/Items/Micro.lumivexbreak/Config.json" "$1" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
exec(sys.argv[2])
json.dump(config, open(path, "w"), indent=2, sort_keys=True)
PY
}
# Stops a program, moves its clocks on by three minutes and lets it go on.
stop_for_three_minutes() {
  kill -STOP "$1"
  echo "+180" >"$2"
  sleep 0.3
  "${@:3}"
  kill -CONT "$1"
}
# From the first sight of the break windows into the countdown (after 3 s of fading in; 6 s of break).
into_countdown() { sleep 4; }
near() { python3 -c "import sys; sys.exit(0 if abs($1 - ($2)) <= $3 else 1)"; }
counts_are() {
  python3 - "$GROUP/Items/Micro.lumivexbreak/State.json" "$1" "$2" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))["counts"]
sys.exit(0 if c["totalStart"] == int(sys.argv[2]) and c["totalDone"] == int(sys.argv[3])
         and c["totalSkip"] == 0 and c["totalPostpone"] == 0 else 1)
PY
}
# Nothing shown again for $2 seconds.
expect_not_shown_again() {
  local until=$(($(date +%s) + $2))
  while [ "$(date +%s)" -lt "$until" ]; do
    nothing_shown || fail "$1: the break not shown again" "$(seen_windows)"
  done
}

export LD_PRELOAD=$FAKETIME_LIBRARY FAKETIME_TIMESTAMP_FILE=$MAIN_TIME FAKETIME_NO_CACHE=1
start_lumivex
unset LD_PRELOAD FAKETIME_TIMESTAMP_FILE FAKETIME_NO_CACHE
# A program left stopped by a failed step would not end on a signal.
trap 'for pid in "$LUMIVEX_PID" $WINDOW_PID; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done' EXIT

# The break window program stopped in the countdown.
start_window_program
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "the break"
shown_by=$(xdotool search --classname lumivex-break getwindowpid 2>/dev/null | head -1)
[ "$shown_by" = "$WINDOW_PID" ] || fail "the break shown by the started program ($WINDOW_PID)" "shown by [$shown_by]"
into_countdown
stop_for_three_minutes "$WINDOW_PID" "$WINDOW_TIME" true
sleep 2.5
break_shown || fail "the break to go on from where it stood when its window program continued" "$(seen_windows)"
grep -q "Was stopped for 18[0-9]\.[0-9] seconds, which do not count as break time" "$WINDOW_LOG" ||
  fail "the break window program to leave the time it was stopped out" "$(tail -5 "$WINDOW_LOG")"
expect_nothing_shown "the break to end within 10 s" 200
expect_state '["counts"]["totalDone"]' 1
# (A break given again would come after the 5 s back-off of a lost window, which the log says first.)
expect_not_shown_again "the break window program stopped" 3
counts_are 1 1 || fail "the break counted once (1 started, 1 done)" "$(state '["counts"]')"
grep -q "Lost the break window" "$LOG" && fail "the break window kept" "$(grep "Lost the break window" "$LOG")"
first=$(state '["counts"]["totalDuration"]')
near "$first" 11 4 || fail "the length it showed counted (about 11 s with its fades)" "$first s"
echo "the break window program stopped in the countdown: ok"

# lumivex stopped in the countdown: the window ends the break alone meanwhile.
end_window_program
start_window_program
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "the second break"
into_countdown
stop_for_three_minutes "$LUMIVEX_PID" "$MAIN_TIME" expect_nothing_shown "the window to end the break alone within 10 s" 200
expect_state '["counts"]["totalDone"]' 2
expect_not_shown_again "lumivex stopped" 2
counts_are 2 2 || fail "the break counted once more (2 started, 2 done)" "$(state '["counts"]')"
second=$(( $(state '["counts"]["totalDuration"]') - first ))
near "$second" 11 4 || fail "the length it showed counted (about 11 s with its fades), not the stop" "$second s"
grep -q "was asleep since" "$LOG" && fail "no sleep taken for the stop" "$(grep "asleep" "$LOG")"
kill -0 "$LUMIVEX_PID" 2>/dev/null || fail "lumivex to keep running" "it has ended"
echo "lumivex stopped in the countdown: ok"

# lumivex stopped across a whole break: the break waits 4 s for the user (so that lumivex has read no
# report yet when it stops), then starts, counts down and ends while lumivex stands still.
end_window_program
end_main_program
edit_config 'config["schedule"]["due"] = "ask"; config["schedule"]["dueAskInterval"] = {"amount": 4, "units": "second"}'
LD_PRELOAD=$FAKETIME_LIBRARY FAKETIME_TIMESTAMP_FILE=$MAIN_TIME FAKETIME_NO_CACHE=1 "$LUMIVEX" >>"$LOG" 2>&1 &
LUMIVEX_PID=$!
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program again within 20 s" "$("$CTL" status Micro 2>&1 | head -3)"
before=$(state '["counts"]["totalDuration"]')
start_window_program
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
wait_for '! nothing_shown' 300 || fail "the third break to wait for the user" "$(seen_windows)"
kill -STOP "$LUMIVEX_PID"
echo "+360" >"$MAIN_TIME"
expect_break_shown "the third break to start by itself while lumivex stands still" 300
expect_nothing_shown "the window to end the third break alone within 10 s" 200
kill -CONT "$LUMIVEX_PID"
expect_state '["counts"]["totalDone"]' 3
counts_are 3 3 || fail "the break counted once more (3 started, 3 done)" "$(state '["counts"]')"
third=$(( $(state '["counts"]["totalDuration"]') - before ))
near "$third" 11 4 || fail "the length the window showed counted (about 11 s with its fades)" "$third s"
echo "lumivex stopped across a whole break: ok"

# lumivex killed while the break waits in overtime (its length served): the window program takes its
# windows down by itself; the lumivex started again counts the break done, once.
end_window_program
end_main_program
edit_config 'config["schedule"]["due"] = "startImmediately"; config["controls"]["showEndWhenDone"] = True'
start_main_again() {
  LD_PRELOAD=$FAKETIME_LIBRARY FAKETIME_TIMESTAMP_FILE=$MAIN_TIME FAKETIME_NO_CACHE=1 "$LUMIVEX" >>"$LOG" 2>&1 &
  LUMIVEX_PID=$!
  wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program again within 20 s" "$("$CTL" status Micro 2>&1 | head -3)"
}
start_main_again
before=$(state '["counts"]["totalDuration"]')
start_window_program
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "the fourth break"
# Its fade-in and length (9 s), then a second at most until the mark is on disk.
wait_for 'state "[\"served\"]"' 300 || fail "the served break marked in its State.json" "$(state '' 2>&1 | head -c 600)"
sleep 2
break_shown || fail "the break to wait in overtime" "$(seen_windows)"
kill -KILL "$LUMIVEX_PID"; wait "$LUMIVEX_PID" 2>/dev/null || true
expect_nothing_shown "the break windows to go once lumivex was killed" 200
counts_are 4 3 || fail "the killed lumivex to have counted the start alone (4 started, 3 done)" "$(state '["counts"]')"
start_main_again
expect_state '["counts"]["totalDone"]' 4
counts_are 4 4 || fail "the break counted done at the launch (4 started, 4 done)" "$(state '["counts"]')"
fourth=$(( $(state '["counts"]["totalDuration"]') - before ))
near "$fourth" 9 3 || fail "the time shown when served counted (about 9 s), not the overtime" "$fourth s"
[ "$(grep -c "counted done at launch" "$LOG")" = 1 ] || fail "one line for the count" "$(grep "served when" "$LOG")"
state '.get("served")' | grep -qx None || fail "the mark cleared" "$(state '["served"]')"
kill "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true
counts_are 4 4 || fail "the quit to count nothing more" "$(state '["counts"]')"
start_main_again
counts_are 4 4 || fail "the next launch to count nothing more" "$(state '["counts"]')"
[ "$(grep -c "counted done at launch" "$LOG")" = 1 ] || fail "no second count" "$(grep "served when" "$LOG")"
echo "lumivex killed in overtime: ok"
