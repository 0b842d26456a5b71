#!/usr/bin/env bash
# First launch on a virtual X display: the setup assistant shows; Continue twice adds the default
# breaks; the program then schedules them and its window lists them. Screenshots go to $3.
# Runs inside tests/e2e-env.sh, which starts the display and the buses.
# usage: e2e-env.sh first-launch.sh <lumivex> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 TESTS=$2 OUT=$3
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
mkdir -p "$OUT"
T=$E2E_ENV_DIR
export QT_QPA_PLATFORM=xcb
PIDS=()
cleanup() { local rc=$?; for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
            [ $rc -ne 0 ] && [ -f "$T/lumivex.log" ] && { echo "--- lumivex log"; cat "$T/lumivex.log"; }
            exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt 400 ] && { echo "timeout: $1" >&2; return 1; }; sleep 0.05; done; }

"$LUMIVEX" >"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
wait_for 'xdotool search --onlyvisible --name "Welcome to Lumivex"'
SETUP=$(xdotool search --onlyvisible --name "Welcome to Lumivex" | head -1)
LUMIVEX_SCREENSHOT="$OUT/setup-assistant.png" "$TESTS" --gtest_filter='Screenshot.*' >/dev/null
echo "setup assistant shown: $OUT/setup-assistant.png"

# Continue on the breaks page, which adds the breaks, then on the idle page (the focus stays on the
# Continue button). The second press waits for the first to be carried out.
xdotool windowfocus --sync "$SETUP" key space
GROUP="$XDG_DATA_HOME/com.zarvo.lumivex"
wait_for '[ -f "$GROUP/Items/Normal.lumivexbreak/Config.json" ] && [ -f "$GROUP/Items/Micro.lumivexbreak/Config.json" ]'
xdotool windowfocus --sync "$SETUP" key space
wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"'
# The shipped sounds were installed under their plain names, with their manifest.
[ -f "$GROUP/Sounds/Chime.wav" ] && [ -f "$GROUP/Sounds/Manifest.lvupdates" ]
sleep 0.3
LUMIVEX_SCREENSHOT="$OUT/running.png" "$TESTS" --gtest_filter='Screenshot.*' >/dev/null
echo "running with the default breaks: $OUT/running.png"

kill -TERM "$LUMIVEX_PID"; wait "$LUMIVEX_PID"
# The scheduler ran: it loaded the statistics and wrote the breaks' run states at the quit.
grep -q "Loading statistics" "$T/lumivex.log"
# Change logging is off in a new home: no timing lines of the documents' encoding.
! grep -E ' took [0-9.]+ seconds|🚨' "$T/lumivex.log"
! grep -q "not available in this build" "$T/lumivex.log"
[ -f "$GROUP/Items/Normal.lumivexbreak/State.json" ] && [ -f "$GROUP/Items/Micro.lumivexbreak/State.json" ]
echo "first launch: ok"
