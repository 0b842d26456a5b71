#!/usr/bin/env bash
# A break on a real desktop, run inside tests/e2e-env.sh: the program starts with an existing break (no setup
# assistant), lumivexctl makes the break due now, a break window covers each of the two screens, the break ends
# by itself after its length, its run state counts it done and the log holds its stages.
# Screenshots of both screens go to <screenshot folder> when a step fails.
# usage: break-runs.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "${E2E_ENV_DIR:-}" ] || { echo "run inside tests/e2e-env.sh" >&2; exit 2; }
T=$E2E_ENV_DIR LOG=$E2E_ENV_DIR/lumivex.log
GROUP="$XDG_DATA_HOME/com.zarvo.lumivex"
export QT_QPA_PLATFORM=xcb

screenshots() {
  mkdir -p "$OUT"
  for screen in 0 1; do
    if command -v import >/dev/null; then
      import -display "$DISPLAY.$screen" -window root "$OUT/$1-screen$screen.png" 2>/dev/null || true
    else
      DISPLAY="$DISPLAY.$screen" LUMIVEX_SCREENSHOT="$OUT/$1-screen$screen.png" "$TESTS" \
        --gtest_filter='Screenshot.*' >/dev/null 2>&1 || true
    fi
  done
  echo "screenshots: $OUT/$1-screen*.png"
}
# Says what was expected and what was seen, keeps the screens and the log, and fails.
fail() {
  echo "FAILED: expected $1"; echo "  seen: $2"
  screenshots failure
  [ -f "$LOG" ] && cp "$LOG" "$OUT/failure-lumivex.log" && { echo "--- lumivex log (last 60 lines)"; tail -60 "$LOG"; }
  exit 1
}
wait_for() { local n=0 limit=${2:-400}; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt "$limit" ] && return 1
               sleep 0.05; done; }
# Viewable windows of the break window program on one X screen, as "WIDTHxHEIGHT" lines.
break_windows() {
  local id info
  for id in $(xdotool search --screen "$1" --onlyvisible --classname lumivex-break 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q "Map State: IsViewable" <<<"$info" || continue
    echo "$(sed -n 's/.*Width: //p' <<<"$info")x$(sed -n 's/.*Height: //p' <<<"$info")"
  done
}
covered() { break_windows "$1" | grep -x "$2" >/dev/null; }
state() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))$1)" "$GROUP/Items/Micro.lumivexbreak/State.json"; }

mkdir -p "$GROUP"
cp -r "$HERE/home/." "$GROUP/"

"$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
trap 'kill "$LUMIVEX_PID" 2>/dev/null || true' EXIT
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program within 20 s" \
  "$("$CTL" status Micro 2>&1 | head -3)"
xdotool search --onlyvisible --name "Welcome to Lumivex" >/dev/null 2>&1 &&
  fail "no setup assistant with a break on disk" "the setup assistant"

DUE=$(date +%s.%N)
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
wait_for 'covered 0 1280x800 && covered 1 1024x768' 300 ||
  fail "a 1280x800 break window on screen 0 and a 1024x768 one on screen 1 within 15 s" \
    "screen 0: [$(break_windows 0 | xargs)], screen 1: [$(break_windows 1 | xargs)]"
SHOWN=$(date +%s.%N)
echo "break windows on both screens $(python3 -c "print(f'{$SHOWN-$DUE:.2f}')") s after make-due"

# Six seconds of break plus its beginning and ending stages; then every window goes by itself.
wait_for '[ -z "$(break_windows 0)$(break_windows 1)" ]' 600 ||
  fail "the break windows to go by themselves within 30 s" \
    "screen 0: [$(break_windows 0 | xargs)], screen 1: [$(break_windows 1 | xargs)]"
LASTED=$(python3 -c "print(f'{$(date +%s.%N)-$SHOWN:.1f}')")
echo "break windows gone after $LASTED s"
python3 -c "import sys; sys.exit(0 if $LASTED >= 5 else 1)" ||
  fail "the break to last its 6 seconds" "windows gone after $LASTED s"

wait_for '[ "$(state "[\"counts\"][\"totalDone\"]")" = 1 ]' 200 ||
  fail "State.json to count the break done (totalDone 1)" "$(state "[\"counts\"]" 2>&1)"
for stage in "startingBreak: " "beginningBreak: " "endingBreak: " "Finished the break!"; do
  grep -qF "$stage" "$LOG" || fail "the log to hold \"$stage\"" "$(grep -E 'Break|break' "$LOG" | tail -10)"
done
echo "a break on two screens: ok"

# SIGTERM to the program in the middle of the next break: the windows go, the break window program
# ends with it, and every file on disk is complete.
# A break due while the last session is still being let go (two seconds) is passed over, so ask again.
for attempt in 1 2 3 4; do
  "$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted again" "exit status $?"
  wait_for 'covered 0 1280x800 && covered 1 1024x768' 100 && break
done
covered 0 1280x800 && covered 1 1024x768 ||
  fail "the second break's windows on both screens within 20 s" \
    "screen 0: [$(break_windows 0 | xargs)], screen 1: [$(break_windows 1 | xargs)]"
HELPER_PID=$(xdotool search --classname lumivex-break getwindowpid 2>/dev/null | head -1)
[ -n "$HELPER_PID" ] || fail "the break windows to name their process" "no _NET_WM_PID"
kill -TERM "$LUMIVEX_PID"
wait_for '! kill -0 "$LUMIVEX_PID"' 200 || fail "lumivex to end within 10 s of SIGTERM" "still running"
wait "$LUMIVEX_PID" || true
# Once our program is gone its children are reaped by whoever adopts them: a zombie has ended.
ended() { local stat; stat=$(ps -o stat= -p "$1" 2>/dev/null) || return 0; [[ $stat == Z* ]]; }
wait_for 'ended "$HELPER_PID"' 200 ||
  fail "lumivex-break ($HELPER_PID) to end with the program" "$(ps -o pid,stat,args -p "$HELPER_PID" | tail -1)"
[ -z "$(break_windows 0)$(break_windows 1)" ] ||
  fail "no break window after the quit" "screen 0: [$(break_windows 0 | xargs)], screen 1: [$(break_windows 1 | xargs)]"
while IFS= read -r -d '' file; do
  python3 -c "import json,sys; json.load(open(sys.argv[1]))" "$file" 2>/dev/null ||
    fail "$file to be complete JSON after the quit" "$(head -c 300 "$file")"
done < <(find "$GROUP" \( -name '*.json' -o -name '*.lumivexsettings' \) -print0)
echo "SIGTERM in the middle of a break: ok"
