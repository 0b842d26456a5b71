#!/usr/bin/env bash
# What a user types is answered truly, on a real desktop with a window manager and no tray host (run
# inside tests/e2e-env.sh): a random break whose Config.json was edited to a minimum above its maximum
# still gives its break; a URL naming no break leaves one log line that names it; several URLs on one
# command line are all carried out, in order; and a second `lumivex` brings the running copy's window
# up from the taskbar (mapped, not iconic), and from another workspace to the one shown.
# usage: commands-answered.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
for tool in pgrep xprop xdotool xwininfo mutter; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# No tray host: the test desktop's tray processes are children of the environment script.
ENV_PID=$PPID
for name in gtk-sni-tray-standalone status-notifier-watcher; do
  pid=$(pgrep -P "$ENV_PID" -f "$name") || { echo "SKIP: no $name in this environment"; exit 77; }
  kill "$pid"
done
WM=
stop_started() { [ -z "$WM" ] || kill "$WM" 2>/dev/null || true; }
mutter --x11 --replace --sm-disable >"$E2E_ENV_DIR/mutter.log" 2>&1 & WM=$!
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' 200 || fail "mutter to start" "$(tail -5 "$E2E_ENV_DIR/mutter.log")"

# The Micro break, random, stored with its shortest break (8 s) above its longest (4 s) and its
# shortest gap above its longest, as a hand-edited file would have it.
home_without_taskbar_entry
python3 - "$GROUP/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
schedule = config["schedule"]
schedule["kind"] = "randomly"
schedule["hasConfiguredRandomRanges"] = True
schedule["durationInterval"] = {"amount": 8, "units": "second"}
schedule["maximumDurationInterval"] = {"amount": 4, "units": "second"}
schedule["frequencyInterval"] = {"amount": 30, "units": "minute"}
schedule["maximumFrequencyInterval"] = {"amount": 20, "units": "minute"}
config["controls"]["beginningSeconds"] = 0
config["controls"]["endingSeconds"] = 0
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY

"$LUMIVEX" --autolaunched >"$LOG" 2>&1 & LUMIVEX_PID=$!
trap 'kill "$LUMIVEX_PID" 2>/dev/null || true; wait "$LUMIVEX_PID" 2>/dev/null || true; stop_started' EXIT
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program" "$("$CTL" status Micro 2>&1 | head -3)"

# A URL that names no break, and several on one line: each is handed over and the copy exits 0.
second() {
  timeout 60 "$LUMIVEX" "$@" >>"$E2E_ENV_DIR/second-copy.log" 2>&1 ||
    fail "a second lumivex given $* to hand it over and exit 0" "exit status $? ($(tail -3 "$E2E_ENV_DIR/second-copy.log"))"
}
second lumivex://break/nope/start
NOPE='Ignoring URL command lumivex://break/nope/start: no break is named "nope"'
wait_for 'grep -qF "$NOPE" "$LOG"' 200 || fail "the log to say \"$NOPE\"" "$(grep -F 'URL' "$LOG" | tail -3)"
[ "$(grep -c '^Ignoring URL.*lumivex://break/nope/start' "$LOG")" = 1 ] || fail "one line about the URL" "$(grep -F 'nope' "$LOG")"
second lumivex://scheduler/logging/on lumivex://pause/2h lumivex://resume lumivex://scheduler/logging/off
wait_for 'grep -q "Scheduler logging turned off via URL" "$LOG"' 200 || fail "the last of four URLs carried out" "$(tail -5 "$LOG")"
grep -q "handleURLEvent: lumivex://resume" "$LOG" || fail "the URLs between carried out while logging was on" "$(grep handleURLEvent "$LOG")"
"$CTL" status Micro | grep -q "is due in" || fail "Micro due again after pause and resume" "$("$CTL" status Micro 2>&1)"
echo "URLs answered: ok"

# Started at login with no tray host, the window stands in, minimised in the taskbar; a second start
# brings it up.
settings_window() { xdotool search --name "^Lumivex Settings$" 2>/dev/null | head -1; }
wait_for '[ -n "$(settings_window)" ]' || fail "the stand-in window" "none"
ID=$(settings_window)
wm_state() { xprop -id "$ID" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
wait_for '[ "$(wm_state)" = Iconic ]' 200 || fail "the stand-in window minimised at login" "WM_STATE $(wm_state)"
second
viewable() { xwininfo -id "$ID" | grep -q "Map State: IsViewable"; }
wait_for '[ "$(wm_state)" = Normal ] && viewable' 200 ||
  fail "the window mapped and not iconic after a second lumivex" "WM_STATE $(wm_state), $(xwininfo -id "$ID" | grep 'Map State')"
xprop -id "$ID" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN && fail "the window not hidden" "$(xprop -id "$ID" _NET_WM_STATE)"
echo "a second start shows the window: ok"

# On another workspace, a second start brings the window to the workspace the user looks at, rather
# than raising it where nobody looks or taking the user away to it.
# The workspace shown, or with a window's id the one it is on.
desktop() {
  if [ $# -eq 0 ]; then xprop -root _NET_CURRENT_DESKTOP; else xprop -id "$1" _NET_WM_DESKTOP; fi 2>/dev/null | sed -n 's/.* = //p'
}
xdotool set_desktop 1
wait_for '[ "$(desktop)" = 1 ]' 200 || fail "mutter to show its second workspace" "_NET_CURRENT_DESKTOP $(desktop)"
[ "$(desktop "$ID")" = 0 ] || fail "the window left on the first workspace" "$(desktop "$ID")"
second
wait_for '[ "$(desktop "$ID")" = 1 ]' 200 ||
  fail "the window moved to the shown workspace" "window on $(desktop "$ID"), shown $(desktop)"
[ "$(desktop)" = 1 ] && viewable || fail "the window seen where the user is" "shown $(desktop), $(xwininfo -id "$ID" | grep 'Map State')"
echo "a second start on another workspace brings the window there: ok"

# The window manager goes (the break windows are checked as the other tests see them, on the bare X
# server).
kill "$WM" 2>/dev/null || true; wait "$WM" 2>/dev/null || true; WM=

# The hand-edited break starts when made due, and ends by itself after its 4 to 8 seconds.
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "the random break with its range stored out of order"
expect_nothing_shown "the break to end by itself" 600
expect_state '["counts"]["totalDone"]' 1
grep -F '"durationInterval"' -A3 "$GROUP/Items/Micro.lumivexbreak/Config.json" | grep -q '"amount": 8' ||
  fail "the hand-edited file left as it was" "$(grep -A3 durationInterval "$GROUP/Items/Micro.lumivexbreak/Config.json")"
echo "a random range stored out of order gives its break: ok"
