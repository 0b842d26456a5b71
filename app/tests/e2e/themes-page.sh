#!/usr/bin/env bash
# A break's Themes page in the real program, run inside tests/e2e-env.sh: after a launch that installed the
# library and one with its State.json damaged (kept aside, the installed themes listed from their folders),
# lumivex://settings opens the
# settings window on the Micro break, its Themes segment lists the library with a tile for each of the
# two screens, a click on a theme assigns it to the selected screen's display and the break is saved,
# and "Preview" starts a preview break whose window shows that theme on that screen.
# Screenshots go to <screenshot folder>: themes-page.png, themes-assigned.png, themes-preview-screen*.png.
# usage: themes-page.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
command -v import >/dev/null && command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
mkdir -p "$OUT"
CONFIG="$GROUP/Items/Micro.lumivexbreak/Config.json"
# The theme each display of the Micro break shows, in order, as "name,name".
themes() { python3 -c "import json,sys; print(','.join(d['themeName'] for d in json.load(open(sys.argv[1]))['displays']))" "$CONFIG"; }
# How many colours a 200 × 100 area just above the middle of an X screen holds (the control panel lies
# below the middle): one while the screen shows no picture.
middle_colours() {
  local size=${SCREENS[$1]} width height
  width=${size%x*} height=${size#*x}
  import -display "$DISPLAY.$1" -window root -crop "200x100+$(( width / 2 - 100 ))+$(( height / 2 - 150 ))" \
    "$E2E_ENV_DIR/middle.png" 2>/dev/null && convert "$E2E_ENV_DIR/middle.png" -format %k info:
}

start_lumivex
[ "$(themes)" = "[BLANK],[BLANK]" ] || fail "the fixture's displays to show no theme" "$(themes)"
# The library's state file damaged between two runs: the installed themes are listed all the same,
# from their folders, and the damaged file is kept aside.
THEME_STATE="$GROUP/Themes/State.json"
wait_for '[ -s "$THEME_STATE" ] && [ -d "$GROUP/Themes/Icon.lvtheme" ]' ||
  fail "the theme library installed at the first launch" "$(ls "$GROUP/Themes" 2>&1)"
kill -TERM "$LUMIVEX_PID"
wait_for '! kill -0 "$LUMIVEX_PID"' 300 || fail "lumivex to end within 15 s of SIGTERM" "still running"
wait "$LUMIVEX_PID" || true
printf 'garbage, not a state {' >"$THEME_STATE"
"$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
wait_for '"$CTL" status Micro' || fail "the relaunched program to answer lumivexctl" "$("$CTL" status Micro 2>&1 | head -3)"
wait_for 'grep -qF "$THEME_STATE could not be read" "$LOG"' ||
  fail "a log line naming the damaged $THEME_STATE" "$(grep -F State.json "$LOG" | tail -3)"
ASIDE=$(find "$GROUP/Themes" -maxdepth 1 -name 'State-unreadable-*.json' | head -1)
[ -n "$ASIDE" ] && [ "$(cat "$ASIDE")" = "garbage, not a state {" ] ||
  fail "the damaged state kept aside as State-unreadable-<time>.json" "$(ls "$GROUP/Themes")"
open_settings_window
sleep 0.5
click() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.3; xdotool click 1; sleep "${3:-0.8}"; }

# The Micro break's row, then its Themes segment.
click 100 150
click 478 38 2
import -window root "$OUT/themes-page.png"
echo "themes page: $OUT/themes-page.png"

# The second screen's tile, then the "Icon" theme's mark: that display shows it from now on, on disk too.
click 607 143
click 288 323 1.5
wait_for '[ "$(themes)" = "[BLANK],Icon" ]' 100 || fail "the second display to show Icon, saved" "$(themes)"
import -window root "$OUT/themes-assigned.png"
echo "Icon assigned to the second screen: ok"

# "Preview" of that row: a break on both screens, the theme's picture in the middle of the second one
# and none on the first, until it is stopped.
nothing_shown || fail "no break before the preview" "$(seen_windows)"
# A preview's panel holds only its stop button.
PREVIEW_PANEL=471x82
preview_shown() { covered 0 "${SCREENS[0]}" && covered 1 "${SCREENS[1]}" &&
                  helper_windows 0 | grep -q "^$PREVIEW_PANEL+" && helper_windows 1 | grep -q "^$PREVIEW_PANEL+"; }
click 703 303
wait_for preview_shown 300 ||
  fail "a preview break within 15 s of the click: a break window and a $PREVIEW_PANEL panel on each screen" "$(seen_windows)"
wait_for '[ "$(middle_colours 1)" -gt 8 ]' 600 ||
  fail "the Icon theme's picture in the middle of screen 1 within 30 s" "$(middle_colours 1) colours there"
[ "$(middle_colours 0)" -le 2 ] || fail "no picture on screen 0, whose display shows no theme" "$(middle_colours 0) colours"
screenshots themes-preview
# A preview is not a break taken: the break's own file is as the page left it.
[ "$(themes)" = "[BLANK],Icon" ] || fail "the preview to leave the break as it was" "$(themes)"
# It lasts until its stop button, in the middle of the panel, is clicked.
read -r PANEL_X PANEL_Y < <(helper_windows 0 | grep "^$PREVIEW_PANEL+" | awk -F+ '{print $2, $3}')
xdotool mousemove --screen 0 $(( PANEL_X + ${PREVIEW_PANEL%x*} / 2 )) $(( PANEL_Y + ${PREVIEW_PANEL#*x} / 2 )) click 1
expect_nothing_shown "the preview to end within 10 s of its stop button" 200
[ "$(themes)" = "[BLANK],Icon" ] || fail "the break to keep its themes after the preview" "$(themes)"
echo "preview of the Icon theme: ok"
