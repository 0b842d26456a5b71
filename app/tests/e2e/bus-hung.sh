#!/usr/bin/env bash
# A session bus that takes connections but never answers (its daemon stopped) holds nothing up
# (run inside tests/e2e-env.sh): started as at login with the bus stopped, Lumivex puts its window
# in the taskbar and counts down without the bus; once the bus answers again, after a long hang, it
# is joined within seconds: lumivexctl reaches the program and the tray item registers, without a
# restart.
# usage: bus-hung.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

BUS_PID=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.DBus | grep -o '[0-9]\+' | tail -1)
[ -n "$BUS_PID" ] || fail "the session bus's process" "none"
# A stopped bus takes no signal: it goes on again before the environment stops it.
trap 'kill -CONT "$BUS_PID" 2>/dev/null || true; kill "$LUMIVEX_PID" 2>/dev/null || true; wait "$LUMIVEX_PID" 2>/dev/null || true' EXIT
settings_visible() { xdotool search --onlyvisible --name "^Lumivex Settings$"; }
watcher_prop() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1"
}
item_registered() { watcher_prop RegisteredStatusNotifierItems | grep -q "'"; }

home_without_taskbar_entry
kill -STOP "$BUS_PID"
STARTED_AT=$(date +%s.%N)
"$LUMIVEX" --autolaunched >"$LOG" 2>&1 & LUMIVEX_PID=$!
# Nothing waits on the stopped bus: the window comes while it is still stopped, and the main thread
# spent that time working, or waiting for a CPU on a busy machine, not waiting on something else. A
# wait on the bus lasts at least libdbus's 25 s reply limit each time.
wait_for settings_visible 1200 ||
  fail "a Lumivex window with the session bus stopped" "$(xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | head -5)"
read -r ON_CPU WAITED_FOR_CPU _ <"/proc/$LUMIVEX_PID/task/$LUMIVEX_PID/schedstat"
SLEPT=$(python3 -c "import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]) - (int(sys.argv[3]) + int(sys.argv[4])) / 1e9, 1))" \
  "$STARTED_AT" "$(date +%s.%N)" "$ON_CPU" "$WAITED_FOR_CPU")
echo "window with the bus stopped; the main thread slept $SLEPT s before it"
python3 -c "import sys; sys.exit(float(sys.argv[1]) >= 20)" "$SLEPT" ||
  fail "the main thread to sleep less than 20 s before the window (it waits on nothing)" "$SLEPT s"
grep -q "The session bus does not answer" "$LOG" || fail "the log to say the bus does not answer" "$(head -20 "$LOG")"
kill -0 "$LUMIVEX_PID" || fail "lumivex to keep running" "it ended"
screenshots bus-stopped

# A long hang, as a desktop under load may have: the program has long been told the bus is missing.
# Once it goes on, the program joins it within seconds, however long it hung.
python3 -c "import sys, time; time.sleep(max(0.0, float(sys.argv[1]) + 25 - time.time()))" "$STARTED_AT"
kill -CONT "$BUS_PID"
CONTINUED_AT=$EPOCHREALTIME
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program once the bus answers" "$("$CTL" status Micro 2>&1 | head -3)"
wait_for item_registered 200 || fail "the tray item registered once the bus answers" "$(watcher_prop RegisteredStatusNotifierItems 2>&1)"
JOINED_AFTER=$(python3 -c "import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 1))" "$CONTINUED_AT" "$EPOCHREALTIME")
echo "joined $JOINED_AFTER s after the bus went on"
python3 -c "import sys; sys.exit(float(sys.argv[1]) > 6)" "$JOINED_AFTER" ||
  fail "lumivexctl and the tray item within a few seconds of the bus going on" "$JOINED_AFTER s; $(grep -F "session bus" "$LOG" | tail -3)"
expect_tooltip "Micro break due in about"
echo "bus stopped at launch: ok"
