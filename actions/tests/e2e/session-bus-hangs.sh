#!/usr/bin/env bash
# The session bus stopped (SIGSTOP) as lumivex starts, inside tests/e2e-env.sh: nothing of the program
# waits for it, so the Micro break counts down and its windows show on both screens while the bus is
# still stopped. Let go, the bus is joined (lumivexctl reaches the program over it). Then the bus is
# ended and started again at its address: the program says so, joins the new one and answers there.
# usage: session-bus-hangs.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"

# A bus of the test's own at a fixed path, so that one started again has the same address.
BUS_SOCKET=$E2E_ENV_DIR/stopped-bus
sed "s|<listen>[^<]*</listen>|<listen>unix:path=$BUS_SOCKET</listen>|" "$E2E_ENV_DIR/bus.conf" >"$E2E_ENV_DIR/stopped-bus.conf"
BUS_PID=
start_bus() {
  rm -f "$BUS_SOCKET"
  dbus-daemon --config-file="$E2E_ENV_DIR/stopped-bus.conf" --nofork 2>>"$E2E_ENV_DIR/stopped-bus.log" & BUS_PID=$!
  wait_for '[ -S "$BUS_SOCKET" ]' || fail "the test's bus to start" "$(tail -3 "$E2E_ENV_DIR/stopped-bus.log")"
}
end_all() {
  [ -n "$BUS_PID" ] && kill -CONT "$BUS_PID" 2>/dev/null || true
  kill "$LUMIVEX_PID" "$BUS_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap end_all EXIT
start_bus
export DBUS_SESSION_BUS_ADDRESS=unix:path=$BUS_SOCKET

# The Micro break of the test home comes due 3 seconds after the start.
mkdir -p "$GROUP"
cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
python3 - "$GROUP/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["schedule"]["frequencyInterval"] = {"amount": 3, "units": "second"}
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY

kill -STOP "$BUS_PID"
"$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
began=$SECONDS
# Due after 3 s; its windows up within 10 s of the start, under the sanitizers, while the bus is stopped.
expect_break_shown "the Micro break with the session bus stopped" 200
echo "break shown $((SECONDS - began)) s after the start, the bus stopped"
kill -0 "$LUMIVEX_PID" || fail "lumivex to keep running" "it ended: $(tail -5 "$LOG")"

kill -CONT "$BUS_PID"
wait_for '"$CTL" status Micro' 600 || fail "lumivexctl to reach the program once the bus answers" \
  "$("$CTL" status Micro 2>&1 | head -3)"
echo "the bus let go: lumivex joined it"

kill "$BUS_PID"; wait "$BUS_PID" 2>/dev/null || true
wait_for 'grep -qF "The session bus went away" "$LOG"' || fail "the bus's end to be logged" "$(tail -5 "$LOG")"
start_bus
wait_for 'grep -qF "The session bus is back" "$LOG"' 900 || fail "the new bus to be joined" "$(tail -5 "$LOG")"
wait_for '"$CTL" status Micro' 600 || fail "lumivexctl to reach the program on the new bus" \
  "$("$CTL" status Micro 2>&1 | head -3)"
echo "the bus started again: lumivex joined it and answers there"
