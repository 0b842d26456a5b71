#!/usr/bin/env bash
# URL commands given together, and a second copy that finds the running copy stopped, on a real desktop
# (run inside tests/e2e-env.sh): the URLs of one command line take effect in the order given, a pause of
# every break and a command for one break alike; a second `lumivex`, with a display and without one,
# gives up on a running copy that does not answer, says so in one line and exits 1 without waiting on a
# dialog, and once the running copy goes on, nothing of what it was given happens.
# usage: commands-in-order.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

start_lumivex
"$CTL" status Micro | grep -q "is due in" || fail "Micro due at start" "$("$CTL" status Micro 2>&1)"

# A second copy that hands its URLs over and exits 0.
second() {
  timeout 60 "$LUMIVEX" "$@" >>"$E2E_ENV_DIR/second-copy.log" 2>&1 ||
    fail "a second lumivex given $* to hand it over and exit 0" "exit status $? ($(tail -3 "$E2E_ENV_DIR/second-copy.log"))"
}
# Everything handed over before has been carried out once a later URL's refusal is in the log.
MARKS=0
settled() {
  MARKS=$((MARKS + 1))
  second "lumivex://break/mark$MARKS/start"
  wait_for 'grep -qF "no break is named \"mark$MARKS\"" "$LOG"' 400 ||
    fail "the running copy to carry out a URL handed to it" "$(grep -F 'URL' "$LOG" | tail -3)"
}
expect_micro() {
  settled
  "$CTL" status Micro | grep -q "$1" || fail "Micro $2 after $3" "$("$CTL" status Micro 2>&1)"
}

second lumivex://resume lumivex://break/micro/pause/1h
expect_micro "is paused" "paused" "resume, then pause Micro"
second lumivex://pause/10m lumivex://break/micro/resume
expect_micro "is due in" "due" "pause every break, then resume Micro"
second lumivex://break/micro/pause lumivex://resume
expect_micro "is due in" "due" "pause Micro, then resume every break"
echo "URLs of one command line in order: ok"

# The running copy stopped: each second copy gives up within its time, in one line, exit 1, and the
# pause it was given never happens once the running copy goes on.
SECOND=
continue_lumivex() { kill -CONT "$LUMIVEX_PID" 2>/dev/null || true; }
trap 'continue_lumivex; [ -z "$SECOND" ] || kill "$SECOND" 2>/dev/null || true; end_lumivex_at_exit' EXIT
for display in with without; do
  kill -STOP "$LUMIVEX_PID"
  said=$E2E_ENV_DIR/stopped-$display.log
  if [ $display = with ]; then
    timeout 40 "$LUMIVEX" lumivex://pause/5m >"$said" 2>&1 & SECOND=$!
  else
    timeout 40 env -u DISPLAY -u WAYLAND_DISPLAY "$LUMIVEX" lumivex://pause/5m >"$said" 2>&1 & SECOND=$!
  fi
  # It gives up within its 3 seconds; the running copy goes on only then, or after 20 s while the
  # second copy still waits (on a dialog, say), when it could still be handed the pause.
  wait_for '! kill -0 "$SECOND"' 400 || true
  continue_lumivex
  expect_micro "is due in" "still due" "a second copy $display a display gave up on the stopped copy"
  status=0
  wait "$SECOND" || status=$?
  [ "$status" = 1 ] || fail "a second lumivex $display a display to give up on the stopped copy with status 1" \
    "status $status ($(head -3 "$said"))"
  [ "$(wc -l <"$said")" = 1 ] && grep -q "did not answer within 3 seconds" "$said" ||
    fail "one line saying the running copy did not answer ($display a display)" "$(cat "$said")"
  echo "a second copy $display a display and a stopped running copy: ok"
done
kill -0 "$LUMIVEX_PID" || fail "the running copy to run on" "it has ended"

# Three URLs, then SIGTERM: each is carried out before the program ends, or said as dropped in one line
# that names it; a copy that handed them over exits 0 only when all were carried out, and otherwise says
# what happened, not that the running copy did not answer. With logging on, each URL carried out is logged.
URLS=(lumivex://break/micro/pause/2h lumivex://break/q2/start lumivex://postpone/7)
second lumivex://scheduler/logging/on
settled
carried() { grep -qF "handleURLEvent: $1" "$2"; }
dropped() { grep -qF -e "Dropped URL command $1 " -e "Dropped URL command $1:" -e "Refused URL command $1 from" "$2"; }
each_carried_or_dropped() {  # <log> <what was done>
  local url
  for url in "${URLS[@]}"; do
    carried "$url" "$1" && ! dropped "$url" "$1" && continue
    dropped "$url" "$1" && ! carried "$url" "$1" && continue
    fail "$url carried out or said as dropped, once, after $2" "$(grep -F "$url" "$1" | tail -3)"
  done
}
ended_by_sigterm() {
  local status=0
  wait "$LUMIVEX_PID" || status=$?
  [ "$status" = 0 ] || fail "lumivex to end through its quit steps after SIGTERM ($1)" "status $status"
}

# Handed over while the running copy is stopped, SIGTERM waiting for it when it goes on.
kill -STOP "$LUMIVEX_PID"
said=$E2E_ENV_DIR/handed-at-quit.log
env -u DISPLAY -u WAYLAND_DISPLAY "$LUMIVEX" "${URLS[@]}" >"$said" 2>&1 & SECOND=$!
# Sent and waiting for its answers.
wait_for 'grep -q poll "/proc/$SECOND/wchan"' 100 || sleep 2
kill -TERM "$LUMIVEX_PID"
continue_lumivex
status=0
wait "$SECOND" || status=$?
SECOND=
ended_by_sigterm "URLs handed over"
each_carried_or_dropped "$LOG" "a copy handed them over and SIGTERM came"
if [ "$status" = 0 ]; then
  for url in "${URLS[@]}"; do carried "$url" "$LOG" || fail "$url carried out: its copy exited 0" "$(tail -3 "$LOG")"; done
else
  [ "$status" = 1 ] && [ "$(wc -l <"$said")" = 1 ] && ! grep -q "did not answer" "$said" ||
    fail "the copy to say in one line what happened to its URLs, exit 1" "status $status ($(cat "$said"))"
  for url in "${URLS[@]}"; do ! carried "$url" "$LOG" || fail "$url not carried out: its copy exited 1" "$(cat "$said")"; done
fi
echo "URLs handed over, then SIGTERM: each carried out or said as dropped (copy: status $status$( [ "$status" = 0 ] || echo ", $(cat "$said")"))"

# Given at launch, SIGTERM as soon as the launch has begun.
LOG=$E2E_ENV_DIR/lumivex-quit-at-launch.log
"$LUMIVEX" "${URLS[@]}" >"$LOG" 2>&1 & LUMIVEX_PID=$!
wait_for 'grep -q "Started Lumivex" "$LOG"' 400 || fail "lumivex to start" "$(tail -3 "$LOG")"
kill -TERM "$LUMIVEX_PID"
ended_by_sigterm "URLs given at launch"
each_carried_or_dropped "$LOG" "they were given at launch and SIGTERM came"
echo "URLs given at launch, then SIGTERM: each carried out or said as dropped ($(grep -c "^handleURLEvent: " "$LOG") carried out$(grep -q "^Quitting once" "$LOG" && echo ", the quit waiting for them"))"

# The running copy killed while lumivexctl and a second copy wait on it: each says it went away,
# not that it did not answer in time.
LOG=$E2E_ENV_DIR/lumivex-killed.log
start_lumivex
kill -STOP "$LUMIVEX_PID"
"$CTL" status Micro >"$E2E_ENV_DIR/ctl-killed.log" 2>&1 & CTLPID=$!
sleep 2
said=$E2E_ENV_DIR/copy-killed.log
env -u DISPLAY -u WAYLAND_DISPLAY "$LUMIVEX" lumivex://break/micro/pause/1h >"$said" 2>&1 & SECOND=$!
wait_for 'grep -q poll "/proc/$SECOND/wchan"' 100 || sleep 1
kill -KILL "$LUMIVEX_PID"
status=0
wait "$SECOND" || status=$?
SECOND=
[ "$status" = 1 ] && [ "$(wc -l <"$said")" = 1 ] && grep -q "closed the connection before it answered" "$said" ||
  fail "the second copy to say in one line that the running copy closed the connection, exit 1" "status $status ($(cat "$said"))"
status=0
wait "$CTLPID" || status=$?
[ "$status" = 3 ] && grep -q "^Lumivex cannot be reached: it went away before it answered (after [0-9.]* seconds)\.$" \
  "$E2E_ENV_DIR/ctl-killed.log" ||
  fail "lumivexctl to say Lumivex went away, exit 3" "status $status ($(cat "$E2E_ENV_DIR/ctl-killed.log"))"
echo "the running copy killed while a copy and lumivexctl wait: each says it went away"
