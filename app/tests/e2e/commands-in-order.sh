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
