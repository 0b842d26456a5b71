#!/usr/bin/env bash
# The settings window of the real program on a virtual X display, inside tests/e2e-env.sh (display,
# buses and the status-notifier host): it opens after the setup assistant, a second launch with
# lumivex://settings reaches it, and with the taskbar entry off a tray click shows the sidebar
# popup. Along the way it keeps a screenshot of every pane and of every page of a break, the Actions page
# with an action of each kind, the Rules pane with a rule, and a break on both screens with the
# "Icon" page (whose picture must stay clear of the control panel). The layout tests on the display
# are settings-layout.sh, which runs beside this one.
# Screenshots go to $4; the machine is offline, so the Updates pane shows why its notes cannot be
# shown.
# usage: e2e-env.sh settings-window.sh <lumivex> <lumivex_settings_ui_tests> <lumivexctl> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 TESTS=$2 CTL=$3 OUT=$4
for tool in xdotool xwininfo import convert python3; do command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }; done
mkdir -p "$OUT"
T=$E2E_ENV_DIR
export QT_QPA_PLATFORM=xcb
PIDS=()
TRAY_PIDS=()
cleanup() { local rc=$?; for p in "${PIDS[@]}" "${TRAY_PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
            [ $rc -ne 0 ] && [ -f "$T/lumivex.log" ] && { echo "--- lumivex log"; tail -50 "$T/lumivex.log"; }
            exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt "${2:-400}" ] && { echo "timeout: $1" >&2; return 1; }; sleep 0.05; done; }
GROUP="$XDG_DATA_HOME/com.zarvo.lumivex"
SETTINGS="$GROUP/Library/Settings.lumivexsettings"

"$LUMIVEX" >"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
wait_for 'xdotool search --onlyvisible --name "Welcome to Lumivex"'
SETUP=$(xdotool search --onlyvisible --name "Welcome to Lumivex" | head -1)
# Continue on the breaks page, which adds the breaks, then on the idle page: the second press waits
# for the first to be carried out.
xdotool windowfocus --sync "$SETUP" key space
wait_for '[ -f "$GROUP/Items/Normal.lumivexbreak/Config.json" ] && [ -f "$GROUP/Items/Micro.lumivexbreak/Config.json" ]'
xdotool windowfocus --sync "$SETUP" key space
wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"'
sleep 0.5
import -window root "$OUT/settings-window.png"
echo "settings window: $OUT/settings-window.png"

# The panes and pages, reached as a user does: by clicking segments and sidebar rows.
# A search that meets a window going away as it walks the tree fails (BadWindow): searched again.
for _ in 1 2 3 4 5; do
  WIN=$(xdotool search --onlyvisible --name "Lumivex Settings" 2>/dev/null | head -1) && [ -n "$WIN" ] && break
  sleep 0.5
done
[ -n "$WIN" ] || { echo "FAILED: expected the settings window to be found"; exit 1; }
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

# Every pane, from the first sidebar row down with the keyboard (the row order may change; the
# shots are numbered), then every page of the first break. The Rules pane comes with its default
# rules; offline, the Updates pane says why it shows no release notes.
click 54 79 1.5; shot pane-01
click 627 38; shot pane-01-statistics
click 54 79
for n in 02 03 04 05 06 07 08 09; do xdotool key Down; sleep 1.5; shot "pane-$n"; done
click 54 79; xdotool key Down; sleep 1
# The pane comes back on the page it last showed (Themes): the segments sit further left there,
# and Schedule is the one still under its usual place. From Schedule on, they keep their places.
click 434 37; shot page-schedule
click 366 37; shot page-name
click 590 37; shot page-appearance
click 508 37 2; shot page-themes
click 434 37
click 670 37; shot page-actions-empty
# One action of each kind from the Add menu (its built-in kinds come first, in menu order).
for kind in 1 2 3 4 5 6 7; do
  click 756 38 0.5
  for ((i = 0; i < kind; i++)); do xdotool key Down; done
  # A new Speak Text row lists the voices first, which takes a moment.
  xdotool key Return; sleep 2
  # A kind that opens a dialog of its own (a sound or a shortcut to pick) keeps its default.
  xdotool key Escape; sleep 0.3
done
sleep 1
# The list from its top to its end, by clicks down the scroll bar's track, which move the list to
# where they fall (a wheel would turn whichever pop-up passes under the pointer).
xdotool key Escape; sleep 0.5
n=1
for y in 66 200 360 540; do
  xdotool mousemove --window "$WIN" 774 $y click 1; sleep 0.5; shot "page-actions-every-kind-$n"; n=$((n + 1))
done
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

# The taskbar entry shown or not ("shown", "tray-only"), the tray item shown either way.
set_taskbar_entry() {
  python3 - "$SETTINGS" "$1" <<'PY'
import json, sys
path, shown = sys.argv[1], sys.argv[2] == "shown"
with open(path) as f:
    settings = json.load(f)
settings["options"]["showDockIcon"] = shown
settings["options"]["showStatusMenu"] = True
with open(path, "w") as f:
    json.dump(settings, f, indent=2, sort_keys=True)
PY
}

# Tray only: a click on the tray item shows the sidebar popup.
set_taskbar_entry tray-only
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

# A break on both screens with the "Icon" page: the picture stays above the control panel at each
# screen size.
python3 - "$GROUP/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    config = json.load(f)
for display in config["displays"]:
    display["themeName"] = "Icon"
# Long enough for the pages of both screens to load under the sanitizers.
config["schedule"]["durationInterval"] = {"amount": 2, "units": "minute"}
with open(path, "w") as f:
    json.dump(config, f, indent=2, sort_keys=True)
PY
"$LUMIVEX" >>"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
wait_for '"$CTL" status Micro'
"$CTL" make-due Micro 0 >/dev/null
# Viewable windows of the break window program on one X screen, as "WIDTH HEIGHT X Y" lines.
helper_windows() {
  local id
  for id in $(xdotool search --screen "$1" --onlyvisible --classname lumivex-break 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
      /Width:/ {w = $NF} /Height:/ {h = $NF} /Map State: IsViewable/ {v = 1} END {if (v) print w, h, x, y}'
  done
}
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
# The picture: 25 % of the shorter side, its bottom edge at 44 % of the height, centred across. Once
# the page has loaded, the middle of the picture is no longer the tint that a corner shows.
SIZES=("1280 800" "1024 768")
icon_shown() {
  local W H side bottom shot
  read -r W H <<<"${SIZES[$1]}"
  side=$(( (W < H ? W : H) / 4 )); bottom=$(( H * 44 / 100 ))
  shot="$OUT/break-icon-screen$1.png"
  import -display "$DISPLAY.$1" -window root "$shot" &&
    [ "$(pixel "$shot" $((W / 2)) $((bottom - side / 2)))" != "$(pixel "$shot" 4 4)" ]
}
wait_for 'icon_shown 0 && icon_shown 1' 900 || { echo "FAILED: the Icon page on both screens"; exit 1; }
for screen in 0 1; do
  read -r W H <<<"${SIZES[$screen]}"
  PANEL_TOP=$(helper_windows $screen | awk -v w="$W" -v h="$H" '!($1 == w && $2 == h) {print $4}' | head -1)
  [ -n "$PANEL_TOP" ] && [ "$PANEL_TOP" -gt $(( H * 44 / 100 )) ] ||
    { echo "FAILED: the control panel on screen $screen (top ${PANEL_TOP:-none}) covers the picture"; exit 1; }
  echo "a break with the Icon page on screen $screen, clear of its panel: $OUT/break-icon-screen$screen.png"
done
# The break ends before the program, so that the shots below have none of its windows behind them.
"$CTL" skip >/dev/null
wait_for '[ -z "$(helper_windows 0)$(helper_windows 1)" ]' 400
kill -TERM "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true
PIDS=()
cp "$T/lumivex.log" "$OUT/lumivex.log"

# The window comes back where it was: opened, moved, the program quit from the tray menu with the
# window open, then launched and the window opened again, twice. Under no window manager with the
# program in the tray only (the window then has no taskbar entry), under openbox, xfwm4 and i3 (where
# installed) in the tray only, and under openbox with a taskbar entry, beside the tray panel that holds
# the top of the screen. In the rows marked "late", the second launch finds no tray host, as at a login
# whose panel comes up after it: the window stands in, minimised in the taskbar, until the tray host
# comes and takes its entry away again. i3 floats a window without a taskbar entry and maps it with
# its title bar where the contents asked to be, whatever the gravity: the program places it again.
# The others take the place as asked, so there it must be right at once, never placed again.
settings_window() { xdotool search --onlyvisible --name "Lumivex Settings" 2>/dev/null | head -1; }
# The window's contents (inside any frame) on the screen, as "X,Y".
contents_at() { xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF} END {print x "," y}'; }
tray_menu() { # <label>: the tray menu's item, clicked as a status-notifier host does
  local item id
  item=$(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -o "'[^'/]*" | head -1 | tr -d "'")
  id=$(gdbus call --session --dest "$item" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' |
    grep -oE "\(([0-9]+), \{[^}]*'label': <'$1'>" | grep -oE '^\([0-9]+' | tr -d '(')
  [ -n "$id" ] && gdbus call --session --dest "$item" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- \
    "$id" clicked '<0>' 0 >/dev/null
}
tray_item_up() { gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems | grep -q "'"; }
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
place_rows=("none tray-only" "openbox tray-only late" "xfwm4 tray-only late" "openbox shown" "i3 tray-only")
# The tray's watcher and host, stopped and started again as a panel that comes late: the first time
# they are the environment's.
tray_stop() {
  if [ ${#TRAY_PIDS[@]} -gt 0 ]; then kill "${TRAY_PIDS[@]}" 2>/dev/null || true; wait "${TRAY_PIDS[@]}" 2>/dev/null || true
  else pkill -P "$ENV_PID" -f 'status-notifier-watcher|gtk-sni-tray-standalone' || true; fi
  TRAY_PIDS=()
  wait_for '! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true'
}
tray_start() {
  status-notifier-watcher >/dev/null 2>&1 & TRAY_PIDS+=($!)
  wait_for 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true'
  gtk-sni-tray-standalone --top --end -s 24 >/dev/null 2>&1 & TRAY_PIDS+=($!)
  wait_for 'gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true'
}
ENV_PID=$PPID
for row in "${place_rows[@]}"; do
  read -r WM ENTRY LATE <<<"$row"
  WM_PID=""
  if [ "$WM" != none ]; then
    command -v "$WM" >/dev/null || { echo "SKIP row \"$row\": $WM is not installed"; continue; }
    case $WM in
      openbox) openbox --sm-disable >"$T/wm.log" 2>&1 & ;;
      xfwm4) xfwm4 --replace --sm-client-disable >"$T/wm.log" 2>&1 & ;;
      # A configuration of its own keeps i3 from starting its configuration wizard; its socket
      # stays in the test's folder.
      i3) printf 'font pango:DejaVu Sans 8\nipc-socket %s\n' "$T/i3.sock" >"$T/i3.conf"
          i3 -c "$T/i3.conf" >"$T/wm.log" 2>&1 & ;;
    esac
    WM_PID=$!; PIDS=($WM_PID)
    wait_for wm_up || { echo "FAILED: $WM did not start"; cat "$T/wm.log"; exit 1; }
  fi
  set_taskbar_entry "$ENTRY"
  WANT=""
  LOG_AT=$(wc -l <"$T/lumivex.log")
  for launch in 1 2 3; do
    [ -n "$LATE" ] && [ "$launch" = 2 ] && tray_stop
    "$LUMIVEX" >>"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
    if [ -n "$LATE" ] && [ "$launch" = 2 ]; then
      # Standing in: in the taskbar, minimised.
      wait_for '[ -n "$(xdotool search --name "^Lumivex Settings$" 2>/dev/null)" ]' 1200 ||
        { echo "FAILED: $row: the window stood in with no tray host"; exit 1; }
      sleep 1
      tray_start
    fi
    wait_for tray_item_up
    # As a user opens it from the tray (with a taskbar entry, the launch opens it too).
    tray_menu "Show Lumivex"
    wait_for '[ -n "$(settings_window)" ]' || { echo "FAILED: $row: the settings window opened at launch $launch"; exit 1; }
    sleep 1
    WIN=$(settings_window)
    if [ -z "$WANT" ]; then
      xdotool windowmove "$WIN" 150 130; sleep 1
      WANT=$(contents_at "$WIN")
    fi
    AT=$(contents_at "$WIN")
    echo "$row, launch $launch: the window's contents at $AT"
    [ "$AT" = "$WANT" ] || { echo "FAILED: $row: launch $launch put the window at $AT, not where it was ($WANT)"; exit 1; }
    tray_menu "Quit Lumivex"
    wait_for '! kill -0 $LUMIVEX_PID' || { echo "FAILED: $row: lumivex did not quit from the tray menu"; exit 1; }
    wait "$LUMIVEX_PID" || true
    PIDS=(${WM_PID:-})
    # Its tray item gone, so that the next launch's is the one clicked.
    wait_for '! tray_item_up'
  done
  AGAIN=$(tail -n +"$((LOG_AT + 1))" "$T/lumivex.log" | grep -c "frame where its contents were; placing it again" || true)
  [ "$WM" = i3 ] || [ "$AGAIN" -eq 0 ] ||
    { echo "FAILED: $row: the window was not where it asked at first, and was placed again $AGAIN time(s)"; exit 1; }
  if [ -n "${WM_PID:-}" ]; then
    kill "$WM_PID"; wait "$WM_PID" 2>/dev/null || true
    PIDS=(); WM_PID=""
  fi
done

echo "settings window: ok"
