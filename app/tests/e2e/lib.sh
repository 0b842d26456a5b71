# Shared by the end-to-end scripts that run the real programs inside tests/e2e-env.sh: starting the
# program on a break from ./home, finding the break windows, control panels and tray item, reading the
# run state, and failing with what was expected, what was seen, the screens and the log.
# Before sourcing, set LUMIVEX, CTL, TESTS (lumivex_app_tests, for screenshots without ImageMagick) and OUT.
# shellcheck shell=bash
for tool in xdotool xwininfo gdbus python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "${E2E_ENV_DIR:-}" ] || { echo "run inside tests/e2e-env.sh" >&2; exit 2; }
# Its Micro break shows no theme page on either display ("[BLANK]"): these tests are about breaks, and
# the web engine would only slow them down under the sanitizers (break-windows.sh shows a page).
E2E_HOME_FIXTURE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/home
LOG=$E2E_ENV_DIR/lumivex.log
GROUP="$XDG_DATA_HOME/com.zarvo.lumivex"
# The program's own preferences (the page its break pane shows among them).
DEFAULTS="$XDG_CONFIG_HOME/lumivex/com.zarvo.lumivex.json"
LUMIVEX_PID=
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
  [ -f "$LOG" ] && mkdir -p "$OUT" && cp "$LOG" "$OUT/failure-lumivex.log" &&
    { echo "--- lumivex log (last 60 lines)"; tail -60 "$LOG"; }
  exit 1
}
# The user is at the computer: a pointer moved by a pixel and back, which the program takes as input.
# A minute without any (a slow test on a busy machine) and a break made due is taken as a natural
# break instead of shown.
user_at_work() { xdotool mousemove_relative -- 1 0 mousemove_relative -- -1 0 >/dev/null 2>&1 || true; }
# Polls every 0.05 s; the limit is in polls (400: 20 s). A poll that takes longer (many windows to
# list, a busy machine) is followed by a pause as long as it, up to 0.25 s, so that waiting never
# keeps a core busy by itself. The user stays at work meanwhile (see user_at_work).
wait_for() { local n=0 limit=${2:-400} _wait_start _wait_us _wait_s _worked=$SECONDS
             user_at_work
             until _wait_start=${EPOCHREALTIME/./}; eval "$1" >/dev/null 2>&1; do
               n=$((n+1)); [ $n -gt "$limit" ] && return 1
               [ $((SECONDS - _worked)) -lt 10 ] || { user_at_work; _worked=$SECONDS; }
               _wait_us=$((${EPOCHREALTIME/./} - _wait_start))
               _wait_us=$((_wait_us < 50000 ? 50000 : _wait_us > 250000 ? 250000 : _wait_us))
               printf -v _wait_s 0.%06d "$_wait_us"; sleep "$_wait_s"; done; }

# A window as "WIDTHxHEIGHT+X+Y" if it is viewable.
window_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} /Map State: IsViewable/ {v = 1} END {if (v) print w "x" h "+" x "+" y}'
}
# Viewable windows of the break window program on one X screen, as "WIDTHxHEIGHT+X+Y" lines.
helper_windows() {
  local id
  for id in $(xdotool search --screen "$1" --onlyvisible --classname lumivex-break 2>/dev/null); do
    window_geometry "$id"
  done
}
break_windows() { helper_windows "$1" | sed 's/+.*//'; }
covered() { break_windows "$1" | grep -x "$2" >/dev/null; }
# The control panel a break shows on a screen of WIDTHxHEIGHT: one window of the panel's size, first
# placed at the middle of the screen across (a panel the user dragged elsewhere would move it).
# A panel that shows an in-app message's card below its buttons is taller.
SCREENS=(1280x800 1024x768)
PANEL=471x118
PANEL_WITH_MESSAGE=471x188
panel_on() { panel_in "$(helper_windows "$1")" "$1"; }
# The break windows and a control panel on both screens (each screen's windows listed once a look).
break_shown() { break_in "$(helper_windows 0)" "$(helper_windows 1)"; }
nothing_shown() { [ -z "$(helper_windows 0)$(helper_windows 1)" ]; }
seen_windows() { echo "screen 0: [$(helper_windows 0 | xargs)], screen 1: [$(helper_windows 1 | xargs)]"; }
expect_break_shown() {
  wait_for break_shown "${2:-300}" ||
    fail "$1: a ${SCREENS[0]} break window and a $PANEL (or $PANEL_WITH_MESSAGE) control panel in the middle of screen 0, and a ${SCREENS[1]} one and a panel on screen 1" \
      "$(seen_windows)"
}
expect_nothing_shown() {
  wait_for nothing_shown "${2:-200}" || fail "$1: no window of the break window program" "$(seen_windows)"
}

# A value of the Micro break's run state, e.g. state '["counts"]["totalDone"]'.
# A copy of the test home ($1, under the environment's folder) whose Micro break lasts $2 seconds
# without fades and runs the actions of the Python list on standard input, each made with
# action(kind, identifier, offset=seconds after the start, **fields).
micro_home_with_actions() {
  local fixture=$E2E_ENV_DIR/$1
  cp -r "$E2E_HOME_FIXTURE" "$fixture"
  E2E_HOME_FIXTURE=$fixture
  python3 - "$fixture/Items/Micro.lumivexbreak/Config.json" "$2" "$(cat)" <<'PY'
import json, sys
path, seconds, actions = sys.argv[1], int(sys.argv[2]), sys.argv[3]
config = json.load(open(path))
config["schedule"]["durationInterval"] = {"amount": seconds, "units": "second"}
config["controls"]["beginningSeconds"] = 0
config["controls"]["endingSeconds"] = 0
def action(kind, identifier, offset=0, **fields):
    return dict(kind=kind, version=1, identifier=identifier, offsetInterval={"amount": offset, "units": "second"},
                stage="afterStart", buttonTitle="", **fields)
config["actions"] = eval(actions, {"action": action})
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
}
# The test home put in the data folder, with no taskbar entry of the program's own.
home_without_taskbar_entry() {
  mkdir -p "$GROUP"
  cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
  python3 - "$GROUP/Library/Settings.lumivexsettings" <<'PY'
import json, sys
path = sys.argv[1]
settings = json.load(open(path))
settings["options"]["showDockIcon"] = False
json.dump(settings, open(path, "w"), indent=2, sort_keys=True)
PY
}
# Speech from a speech module of the test desktop's server reaches the sound server. The dummy
# module's stream opens with the server, before anything is said: it is no sign of speech.
speech_heard() { pactl list sink-inputs 2>/dev/null | grep -i 'application.name = "speech-dispatcher-' | grep -qvi dummy; }
state() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))$1)" "$GROUP/Items/Micro.lumivexbreak/State.json"; }
# The condition is evaluated inside wait_for, where $1 and $2 are its own: hand the values over by name.
expect_state() {
  STATE_KEY=$1 STATE_WANT=$2
  wait_for '[ "$(state "$STATE_KEY")" = "$STATE_WANT" ]' "${3:-100}" ||
    fail "State.json $1 to be $2" "$(state "$1" 2>&1); counts: $(state '["counts"]' 2>&1)"
}
# Every JSON document the program keeps parses.
expect_files_complete() {
  local file
  while IFS= read -r -d '' file; do
    python3 -c "import json,sys; json.load(open(sys.argv[1]))" "$file" 2>/dev/null ||
      fail "$file to be complete JSON $1" "$(head -c 300 "$file")"
  done < <(find "$GROUP" \( -name '*.json' -o -name '*.lumivexsettings' \) -print0)
}

# Starts the program on the Micro break of ./home (no setup assistant) and waits until lumivexctl reaches it.
# The settings window of the running lumivex, asked for by a second launch as a user would, at the
# top-left corner of screen 0; sets WIN.
open_settings_window() {
  timeout 60 "$LUMIVEX" "lumivex://settings" >>"$E2E_ENV_DIR/second.log" 2>&1 ||
    fail "lumivex://settings to reach the running program" "exit status $?"
  wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"' ||
    fail "the settings window within 20 s" "$(xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | head -5)"
  WIN=$(xdotool search --onlyvisible --name "Lumivex Settings" | head -1)
  xdotool windowmove --sync "$WIN" 0 0
}
# At exit the program is asked to quit and waited for (30 s at most): what its quit writes must not land
# in a home the test environment is removing.
end_lumivex_at_exit() {
  kill "$LUMIVEX_PID" 2>/dev/null || return 0
  local n=0
  while kill -0 "$LUMIVEX_PID" 2>/dev/null && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done
}
start_lumivex() {
  mkdir -p "$GROUP"
  cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
  "$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
  trap end_lumivex_at_exit EXIT
  wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program within 20 s" \
    "$("$CTL" status Micro 2>&1 | head -3)"
}

# The tray item's tool tip text, as the status-notifier host reads it over D-Bus.
TRAY_ITEM=
tray_tooltip() {
  if [ -z "$TRAY_ITEM" ]; then
    TRAY_ITEM=$(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
      --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
      sed -n "s/.*'\([^'/]*\)\(\/[^']*\)\?'.*/\1/p")
    [ -n "$TRAY_ITEM" ] || return 1
  fi
  gdbus call --session --dest "$TRAY_ITEM" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip
}
expect_tooltip() {
  TOOLTIP_WANT=$1
  wait_for 'tray_tooltip | grep -qF "$TOOLTIP_WANT"' "${2:-200}" ||
    fail "the tray item's tool tip to say \"$1\"" "$(tray_tooltip 2>&1)"
}

# The break window programs that still run with this environment's runtime folder (zombies have
# ended; another test's or row's programs, in another runtime folder, do not count).
window_program_pids() {
  local pid
  for pid in $(pgrep -x lumivex-break || true); do
    [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ] || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "$pid"
  done
  return 0
}
# The same, for the windows of the given processes alone (several programs share one desktop).
helper_windows_of() { # <screen> <pid>...
  local screen=$1 pid id
  shift
  for pid in "$@"; do
    # Top-level windows alone (no window manager reparents them): a search of the whole tree of a
    # desktop full of programs takes long.
    for id in $(xdotool search --all --screen "$screen" --maxdepth 1 --onlyvisible --pid "$pid" --classname lumivex-break 2>/dev/null); do
      window_geometry "$id"
    done
  done
}
# Over the lists of helper_windows_of, read once per screen: a break window of the screen's size,
# and one control panel in the middle of the screen across.
covers_in() { sed 's/+.*//' <<<"$1" | grep -x "${SCREENS[$2]}" >/dev/null; }
# Over the window lists of screen 0 and 1: a break window and a control panel on each.
break_in() { covers_in "$1" 0 && covers_in "$2" 1 && panel_in "$1" 0 && panel_in "$2" 1; }
panel_in() { # <windows> <screen>
  local screen_width=${SCREENS[$2]%x*} panels offset
  panels=$(grep -E "^($PANEL|$PANEL_WITH_MESSAGE)\+" <<<"$1") || return 1
  [ "$(wc -l <<<"$panels")" = 1 ] || return 1
  # Twice the distance from the middle, which may fall on half a pixel.
  offset=$(( 2 * $(cut -d+ -f2 <<<"$panels") - (screen_width - ${PANEL%x*}) ))
  [ "${offset#-}" -le 2 ]
}
break_shown_by() {
  [ $# -gt 0 ] || return 1
  break_in "$(helper_windows_of 0 "$@")" "$(helper_windows_of 1 "$@")"
}
# A break that waits for the user to start it: its panels, and no break window yet.
waiting_shown_by() {
  [ $# -gt 0 ] || return 1
  local w0 w1; w0=$(helper_windows_of 0 "$@"); w1=$(helper_windows_of 1 "$@")
  panel_in "$w0" 0 && panel_in "$w1" 1 && ! covers_in "$w0" 0 && ! covers_in "$w1" 1
}
nothing_shown_by() { [ -z "$(helper_windows_of 0 "$@")$(helper_windows_of 1 "$@")" ]; }
seen_windows_of() { echo "screen 0: [$(helper_windows_of 0 "$@" | xargs)], screen 1: [$(helper_windows_of 1 "$@" | xargs)] (processes: $*)"; }

# The page the break's pane shows: the program stores it once the page is shown.
shown_page() { python3 -c "import json,sys; print(json.load(open(sys.argv[1])).get('breakPage', ''))" "$DEFAULTS" 2>/dev/null; }
# With no page stored the break pane opens on the Schedule page.
forget_page() {
  python3 - "$DEFAULTS" <<'PY'
import json, os, sys
path = sys.argv[1]
if os.path.exists(path):
    values = json.load(open(path))
    values.pop("breakPage", None)
    json.dump(values, open(path, "w"))
PY
}
