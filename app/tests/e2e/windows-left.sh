#!/usr/bin/env bash
# Every window of the real program can be left the desktop's way, under openbox inside
# tests/e2e-env.sh: Escape and Alt+F4 close the setup assistant as its Skip does (no break is added,
# the launch goes on), and cancel the Theme Editor as its Cancel does (an untouched new theme goes
# again); with a change typed, the editor asks first, and keeps the work unless the user discards it.
# usage: windows-left.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
mkdir -p "$OUT"
T=$E2E_ENV_DIR

openbox --sm-disable >"$T/openbox.log" 2>&1 & WM_PID=$!
stop_all() { end_lumivex_at_exit; kill "$WM_PID" 2>/dev/null || true; wait "$WM_PID" 2>/dev/null || true; }
trap stop_all EXIT
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox to start" "$(cat "$T/openbox.log")"

shown() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
breaks() { find "$GROUP/Items" -maxdepth 1 -name '*.lumivexbreak' 2>/dev/null | wc -l; }
# Keys pressed in a window as the user does: the window focused first, by the window manager.
keys_in() { local win=$1; shift; xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true; xdotool key "$@"; }

# The setup assistant of a first launch, left by Escape, then by Alt+F4 at the next launch: each time
# it goes, no break is added, and the launch goes on to the settings window.
for way in Escape alt+F4; do
  "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
  trap stop_all EXIT
  wait_for '[ -n "$(shown "Welcome to Lumivex")" ]' || fail "the setup assistant at a launch with no breaks" \
    "$(xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | head -5)"
  SETUP=$(shown "Welcome to Lumivex")
  sleep 0.5
  keys_in "$SETUP" "$way"
  wait_for '[ -z "$(shown "Welcome to Lumivex")" ]' 200 || fail "$way to close the setup assistant" "it is still shown"
  wait_for '[ -n "$(shown "Lumivex Settings")" ]' || fail "the launch to go on to the settings window after $way" \
    "$(xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | head -5)"
  [ "$(breaks)" = 0 ] || fail "$way on the setup assistant to add no break, as Skip" "$(ls "$GROUP/Items")"
  echo "ok: $way closed the setup assistant as Skip does"
  kill -TERM "$LUMIVEX_PID"
  wait_for '! kill -0 "$LUMIVEX_PID"' 600 || fail "lumivex to end within 30 s of SIGTERM" "still running"
  wait "$LUMIVEX_PID" 2>/dev/null || true
done

# The Theme Editor, opened on a new theme from the Micro break's Themes page.
start_lumivex
open_settings_window
sleep 0.5
click() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.3; xdotool click 1; sleep "${3:-0.8}"; }
THEMES_X=${THEMES_X:-508} SEGMENT_Y=${SEGMENT_Y:-38} ADD_X=${ADD_X:-725} ADD_Y=${ADD_Y:-38}
# The Micro break's row, its Themes segment.
click 100 150
click "$THEMES_X" "$SEGMENT_Y" 2
themes_listed() { find "$GROUP/Themes" -maxdepth 1 -name '*.lvtheme' | sort; }
themes_listed >"$T/themes-before"
new_theme() {
  click "$ADD_X" "$ADD_Y" 1
  wait_for '[ -n "$(shown "Theme Editor")" ]' 200 || fail "the add button to open the Theme Editor" \
    "$(xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | head -5)"
  EDITOR=$(shown "Theme Editor")
  sleep 0.5
}
for way in Escape alt+F4; do
  new_theme
  screenshots "theme-editor-before-$way"
  keys_in "$EDITOR" "$way"
  wait_for '[ -z "$(shown "Theme Editor")" ]' 200 || fail "$way to cancel the Theme Editor" "it is still shown"
  # The new theme, untouched, goes again as Cancel removes it.
  wait_for 'themes_listed | cmp -s - "$T/themes-before"' 100 ||
    fail "the untouched new theme removed as Cancel does" "$(themes_listed | diff "$T/themes-before" - | tail -3)"
  echo "ok: $way cancelled the Theme Editor on an untouched theme, with no question"
done

# A change typed into the name: Escape asks first; Escape on the question keeps editing; Alt+F4 asks
# again, and "Discard Changes" cancels the editor.
new_theme
keys_in "$EDITOR" ctrl+a
xdotool type --delay 50 "Sea"
sleep 0.5
keys_in "$EDITOR" Escape
wait_for '[ -n "$(shown "Discard Changes\\?")" ]' 200 || fail "Escape with a change typed to ask first" \
  "$(xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | head -5)"
screenshots theme-editor-question
keys_in "$(shown "Discard Changes\\?")" Escape
wait_for '[ -z "$(shown "Discard Changes\\?")" ]' 200 || fail "Escape on the question to close it" "it is still shown"
sleep 0.5
[ -n "$(shown "Theme Editor")" ] || fail "Escape on the question to keep the editor open with the change" "the editor is gone"
echo "ok: Escape with a change typed asks first, and the editor stays"
keys_in "$EDITOR" alt+F4
wait_for '[ -n "$(shown "Discard Changes\\?")" ]' 200 || fail "Alt+F4 with a change typed to ask first" \
  "$(xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | head -5)"
# The question's other button, "Discard Changes".
keys_in "$(shown "Discard Changes\\?")" Tab space
wait_for '[ -z "$(shown "Theme Editor")" ]' 200 || fail "Discard Changes to cancel the Theme Editor" "it is still shown"
wait_for 'themes_listed | cmp -s - "$T/themes-before"' 100 ||
  fail "the new theme, never saved, removed as Cancel does" "$(themes_listed | diff "$T/themes-before" - | tail -3)"
[ ! -d "$GROUP/Themes/Sea.lvtheme" ] || fail "the typed name never saved" "Sea.lvtheme exists"
echo "ok: Alt+F4 with a change typed asks first; Discard Changes cancels the editor"
echo "windows left the desktop's way: ok"
