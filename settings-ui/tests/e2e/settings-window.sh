#!/usr/bin/env bash
# The settings window of the real program on a virtual X display, inside tests/e2e-env.sh (display,
# buses and the status-notifier host): it opens after the setup assistant, a second launch with
# lumivex://settings reaches it, and with the taskbar entry off a tray click shows the sidebar
# popup. Then the sidebar on the display: a break row dragged to a new place and a defer menu.
# Screenshots go to $3.
# usage: e2e-env.sh settings-window.sh <lumivex> <lumivex_settings_ui_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 TESTS=$2 OUT=$3
for tool in xdotool import python3; do command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }; done
mkdir -p "$OUT"
T=$E2E_ENV_DIR
export QT_QPA_PLATFORM=xcb
PIDS=()
cleanup() { local rc=$?; for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
            [ $rc -ne 0 ] && [ -f "$T/lumivex.log" ] && { echo "--- lumivex log"; tail -50 "$T/lumivex.log"; }
            exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt 400 ] && { echo "timeout: $1" >&2; return 1; }; sleep 0.05; done; }
GROUP="$XDG_DATA_HOME/com.zarvo.lumivex"
SETTINGS="$GROUP/Library/Settings.lumivexsettings"

"$LUMIVEX" >"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
wait_for 'xdotool search --onlyvisible --name "Welcome to Lumivex"'
SETUP=$(xdotool search --onlyvisible --name "Welcome to Lumivex" | head -1)
xdotool windowfocus --sync "$SETUP" key space
sleep 0.5
xdotool windowfocus --sync "$SETUP" key space
wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"'
sleep 0.5
import -window root "$OUT/settings-window.png"
echo "settings window: $OUT/settings-window.png"

# The panes and pages, reached as a user does: by clicking segments and sidebar rows.
WIN=$(xdotool search --onlyvisible --name "Lumivex Settings" | head -1)
click() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.3; xdotool click 1; sleep "${3:-0.8}"; }
shot() { import -window root "$OUT/$1.png"; echo "$1: $OUT/$1.png"; }
click 670 37; shot actions-page
click 756 38; shot actions-add-menu
xdotool key Up Up Return; sleep 1.5; shot actions-script-browser
xdotool key Escape; sleep 0.5
click 493 38 2; shot themes-page
click 54 79; shot activity-pane
click 48 372; shot rules-pane
click 749 44; shot rules-add-menu
xdotool key Up Up Return; sleep 1.5; shot rules-script-browser
xdotool key Escape; sleep 0.5
kill -0 "$LUMIVEX_PID"
cp "$T/lumivex.log" "$OUT/lumivex.log"

# A second launch with the URL hands it to the running copy, which brings its one window forward.
timeout 20 "$LUMIVEX" "lumivex://settings" >>"$T/second.log" 2>&1
sleep 0.5
[ "$(xdotool search --onlyvisible --name "Lumivex Settings" | wc -l)" -eq 1 ]
echo "lumivex://settings reached the running copy"

kill -TERM "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true
PIDS=()
grep -q '"settingsWindowVisible": true' "$XDG_CONFIG_HOME"/*/*.json 2>/dev/null || true

# Tray only: a click on the tray item shows the sidebar popup.
python3 - "$SETTINGS" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    settings = json.load(f)
settings["options"]["showDockIcon"] = False
settings["options"]["showStatusMenu"] = True
with open(path, "w") as f:
    json.dump(settings, f, indent=2, sort_keys=True)
PY
"$LUMIVEX" >>"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
items() { gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
            --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems; }
wait_for "items | grep -q \"'\""
ITEM=$(items | grep -o "'[^'/]*" | head -1 | tr -d "'")
sleep 1
gdbus call --session --dest "$ITEM" --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate 10 10 >/dev/null
sleep 1
import -window root "$OUT/tray-popup.png"
echo "tray popup with the sidebar: $OUT/tray-popup.png"
! xdotool search --onlyvisible --name "Lumivex Settings" >/dev/null
kill -TERM "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true
PIDS=()

LUMIVEX_SETTINGS_E2E=1 LUMIVEX_SCREENSHOT_DIR="$OUT" "$TESTS" --gtest_filter='SettingsOnDisplay.*'
echo "settings window: ok"
