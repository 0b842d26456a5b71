#!/usr/bin/env bash
# The Rules pane with a rule of each kind and the Statistics page with two weeks of statistics, in
# the real program on a virtual X display (inside tests/e2e-env.sh), at the size the settings window
# opens at and at the smallest size it tells the display it allows. Keeps a screenshot of each in $2
# for a person to look at: nothing cut off, overlapping or scrolled sideways.
# usage: e2e-env.sh rules-and-statistics.sh <lumivex> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 OUT=$2
for tool in xdotool xprop import python3; do command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }; done
mkdir -p "$OUT"
T=$E2E_ENV_DIR
export QT_QPA_PLATFORM=xcb
PIDS=()
cleanup() { local rc=$?; for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
            [ $rc -ne 0 ] && [ -f "$T/lumivex.log" ] && { echo "--- lumivex log"; tail -50 "$T/lumivex.log"; }
            exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt "${2:-400}" ] && { echo "timeout: $1" >&2; return 1; }; sleep 0.05; done; }
GROUP="$XDG_DATA_HOME/com.zarvo.lumivex"

# A first launch through the setup assistant makes the settings and the breaks.
"$LUMIVEX" >"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
wait_for 'xdotool search --onlyvisible --name "Welcome to Lumivex"'
SETUP=$(xdotool search --onlyvisible --name "Welcome to Lumivex" | head -1)
xdotool windowfocus --sync "$SETUP" key space
sleep 0.5
xdotool windowfocus --sync "$SETUP" key space
wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"'
kill -TERM "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true
PIDS=()

# A rule of each kind besides the default ones, two weeks of statistics for every break, and the
# Activity pane on its Statistics page.
python3 - "$GROUP" "$XDG_CONFIG_HOME" <<'PY'
import glob, json, os, sys
group, config = sys.argv[1], sys.argv[2]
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
for defaults_path in glob.glob(os.path.join(config, "*", "*.json")):
    with open(defaults_path) as f:
        defaults = json.load(f)
    defaults["activityPage"] = "activityStatisticsPage"
    with open(defaults_path, "w") as f:
        json.dump(defaults, f)
PY

"$LUMIVEX" >>"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
sleep 1
timeout 20 "$LUMIVEX" "lumivex://settings" >>"$T/second.log" 2>&1
wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"'
WIN=$(xdotool search --onlyvisible --name "Lumivex Settings" | head -1)
click() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.3; xdotool click 1; sleep "${3:-1.5}"; }
shot() { import -window "$WIN" "$OUT/$1.png"; echo "$1: $OUT/$1.png"; }
read -r OPEN_W OPEN_H < <(xdotool getwindowgeometry "$WIN" | awk '/Geometry:/ {split($2, s, "x"); print s[1], s[2]}')
read -r MIN_W MIN_H < <(xprop -id "$WIN" WM_NORMAL_HINTS | awk '/minimum size/ {print $5, $7}')
for size in opening narrowest; do
  if [ $size = narrowest ]; then xdotool windowsize --sync "$WIN" "${MIN_W:-$OPEN_W}" "$OPEN_H"; sleep 1; fi
  # The sidebar's Rules row, then its Activity row (the pane comes back on its Statistics page).
  click 48 372; shot "rules-every-kind-$size"
  click 54 79; shot "statistics-two-weeks-$size"
done
echo "window: opens at ${OPEN_W}x${OPEN_H}, allows ${MIN_W:-?}x${MIN_H:-?}"
kill -TERM "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true
PIDS=()
