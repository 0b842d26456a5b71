#!/usr/bin/env bash
# The Rules pane with a rule of each kind and the Statistics page with two weeks of statistics, on a
# virtual X display (inside tests/e2e-env.sh). The real program opens its settings window on each
# (the pane it shows is the one the user left it on), at the size it opens at and at the narrowest it
# tells the display it allows, and keeps a screenshot of each in $4 for a person to look at; the
# window comes back at the size it closed at on the next launch. Then the pane fit tests run on
# this display, with its fonts, and check what the screenshots show: nothing reaches past the
# window's right edge or scrolls sideways, no control is cut, no chart label overlaps another.
# usage: e2e-env.sh rules-and-statistics.sh <lumivex> <lumivex_settings_ui_tests> <lumivexctl> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 TESTS=$2 CTL=$3 OUT=$4
for tool in import xprop; do command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }; done
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../../app/tests/e2e/lib.sh"
mkdir -p "$OUT"
export LUMIVEX CTL TESTS OUT

stop_lumivex() { kill -TERM "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true; }

# The Micro break of the shared home, a rule of each kind besides its rules, and two weeks of
# statistics for every break.
mkdir -p "$GROUP"
cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
python3 - "$GROUP" <<'PY'
import glob, json, os, sys
group = sys.argv[1]
path = os.path.join(group, "Library", "Settings.lumivexsettings")
with open(path) as f:
    settings = json.load(f)
items = settings["rules"]["items"]
for n, kind in enumerate(["calendar", "focus", "fullscreen", "script", "screensaver", "sleep"]):
    rule = dict(items[0])
    rule.update({"identifier": "E2E-RULE-%d" % n, "kind": kind, "location": "check.sh" if kind == "script" else "",
                 "filter": ""})
    items.append(rule)
with open(path, "w") as f:
    json.dump(settings, f, indent=2, sort_keys=True)
breaks = []
for config_path in glob.glob(os.path.join(group, "Items", "*.lumivexbreak", "Config.json")):
    with open(config_path) as f:
        breaks.append(json.load(f)["info"]["identifier"])
days = [{"version": 1, "date": "2024-12-%02dT12:00:00Z" % day,
         "breaks": {b: {"version": 1, "started": 9, "postponed": day, "skipped": 4, "done": 5, "duration": 3700}
                    for b in breaks}} for day in range(1, 15)]
with open(os.path.join(group, "Library", "Statistics.lvstats"), "w") as f:
    json.dump(days, f)
PY

# The settings window opens on the sidebar item the user left it on, the Activity pane on the page.
leave_on() {
  python3 - "$XDG_CONFIG_HOME" "$1" <<'PY'
import glob, json, os, sys
config, item = sys.argv[1], sys.argv[2]
path = os.path.join(config, "lumivex", "com.zarvo.lumivex.json")
os.makedirs(os.path.dirname(path), exist_ok=True)
defaults = {}
if os.path.exists(path):
    with open(path) as f:
        defaults = json.load(f)
defaults["sidebarSelectedItemIdentifier"] = item
defaults["activityPage"] = "activityStatisticsPage"
with open(path, "w") as f:
    json.dump(defaults, f)
PY
}
settings_window() { xdotool search --onlyvisible --name "Lumivex Settings" | head -1; }
size_of() { xdotool getwindowgeometry "$1" | awk '/Geometry:/ {print $2}'; }
# Launches the program, which opens its settings window on a lumivex://settings link; WIN is the window.
open_settings() {
  "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
  trap 'kill "$LUMIVEX_PID" ${FIT_PID:-} 2>/dev/null || true' EXIT
  wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program within 20 s" "$("$CTL" status Micro 2>&1 | head -3)"
  # The sidebar counts the break down by the second: the window would never show the same picture
  # twice when a screenshot takes longer than a tick (a busy machine). Paused, it reads still.
  "$CTL" pause Micro forever >/dev/null || fail "lumivexctl to pause the Micro break" "exit status $?"
  wait_for '"$CTL" status Micro | grep -qi paused' || fail "the Micro break to be paused" "$("$CTL" status Micro 2>&1 | head -3)"
  timeout 60 "$LUMIVEX" "lumivex://settings" >>"$E2E_ENV_DIR/second.log" 2>&1 ||
    fail "lumivex://settings to reach the running program" "exit status $?: $(tail -3 "$E2E_ENV_DIR/second.log")"
  wait_for '[ -n "$(settings_window)" ]' || fail "the settings window to open" "no visible window named Lumivex Settings"
  WIN=$(settings_window)
}
# A screenshot once the window shows the same picture twice in a row (it has laid out and painted).
shot() {
  SHOT_NAME=$1
  wait_for 'import -window "$WIN" "$OUT/$SHOT_NAME.png" && sleep 0.2 && import -window "$WIN" "$OUT/.again.png" &&
            cmp -s "$OUT/$SHOT_NAME.png" "$OUT/.again.png"' 100 ||
    fail "the settings window to settle for $1" "it kept changing"
  rm -f "$OUT/.again.png"
  echo "$1: $OUT/$1.png"
}
resize_to() {
  SIZE_WANT=$1
  xdotool windowsize --sync "$WIN" "${1%x*}" "${1#*x}"
  wait_for '[ "$(size_of "$WIN")" = "$SIZE_WANT" ]' || fail "the window to be $1" "$(size_of "$WIN")"
}

# The pane fit tests ask nothing of the program: they run meanwhile, on the display's second
# screen, clear of the settings window and its screenshots.
LUMIVEX_SETTINGS_E2E=1 LUMIVEX_SCREENSHOT_DIR="$OUT" DISPLAY="${DISPLAY%.*}.1" \
  "$TESTS" --gtest_filter='WindowSizes/PaneFit.*:PaneFaces.*' >"$E2E_ENV_DIR/pane-fit.log" 2>&1 & FIT_PID=$!

leave_on rulesDetail
open_settings
OPENING=$(size_of "$WIN")
read -r MIN_W MIN_H < <(xprop -id "$WIN" WM_NORMAL_HINTS | awk '/minimum size/ {print $5, $7}')
NARROWEST=${MIN_W:-${OPENING%x*}}x${OPENING#*x}
echo "window: opens at $OPENING, allows ${MIN_W:-?}x${MIN_H:-?}"
shot rules-every-kind-opening
resize_to "$NARROWEST"
shot rules-every-kind-narrowest
resize_to "$OPENING"
stop_lumivex

# The next launch: the window comes back at the size it had when the program quit.
leave_on activityDetail
open_settings
[ "$(size_of "$WIN")" = "$OPENING" ] ||
  fail "the settings window to open at $OPENING, as the last launch left it" "$(size_of "$WIN")"
shot statistics-two-weeks-opening
resize_to "$NARROWEST"
shot statistics-two-weeks-narrowest
stop_lumivex
cp "$LOG" "$OUT/lumivex.log"

# What the screenshots show, checked on this display with its fonts: the same panes at the opening,
# narrowest and smallest sizes, with their pictures (pane-fit-*.png) kept beside the tests.
FIT_STATUS=0
wait "$FIT_PID" || FIT_STATUS=$?
cat "$E2E_ENV_DIR/pane-fit.log"
[ "$FIT_STATUS" = 0 ] ||
  fail "the Rules pane and the Statistics page to fit the window on the display" "the pane fit tests above"
echo "rules and statistics: ok"
