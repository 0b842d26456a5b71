#!/usr/bin/env bash
# The Edit menu and its keys act on what the user is in, in the settings window of the real program
# (inside tests/e2e-env.sh, under openbox, which gives the window the keyboard as a desktop does; the
# window at the top-left corner of screen 0). Each
# row starts the program on the Micro break of app/tests/e2e/home:
#   delete-in-break-for   "Break for"'s amount selected, Edit › Delete: the amount goes (the least, 1, is
#                         taken once the field is left), the break stays
#   delete-in-next-due    "Next due"'s hour selected, Edit › Delete: the hour goes, the break stays
#   undo-typing           Ctrl+D, "7" typed into "Break for", Ctrl+Z: the typing goes, the copy stays
#   undo-after-rule       Ctrl+D, a rule removed with −, Ctrl+Z: the copy stays
#   renames               "Rest" Tab, "A" added, Tab, "B" added: Ctrl+Z three times gives "RestA", "Rest", "Micro"
# ROWS picks some (all by default).
# usage: e2e-env.sh edit-commands.sh <lumivex> <lumivex_app_tests> <lumivexctl> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 TESTS=$2 CTL=$3 OUT=$4
mkdir -p "$OUT"
# shellcheck source=../../../app/tests/e2e/lib.sh
source "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
openbox --sm-disable >"$E2E_ENV_DIR/openbox.log" 2>&1 & WM_PID=$!
stop_wm() { kill "$WM_PID" 2>/dev/null || true; wait "$WM_PID" 2>/dev/null || true; }
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || { echo "FAILED: openbox did not start"; exit 1; }
ITEMS="$GROUP/Items"
SETTINGS="$GROUP/Library/Settings.lumivexsettings"

# Places in the window (its contents at the screen's top-left corner).
EDIT_MENU=${EDIT_MENU:-"121 8"}
# The Edit menu's "Delete" item, once the menu is open.
EDIT_DELETE=${EDIT_DELETE:-"153 141"}
SEGMENT_Y=37 NAME_X=366
# "Break for"'s amount, and the hour of "Next due", on the Schedule page.
BREAK_FOR=${BREAK_FOR:-"397 86"}
NEXT_DUE_HOUR=${NEXT_DUE_HOUR:-"466 235"}
MICRO_ROW=${MICRO_ROW:-"100 150"}
BLANK=${BLANK:-"600 450"}
# The Rules row of the sidebar below two breaks, and the first rule's − button.
RULES_ROW=${RULES_ROW:-"47 371"}
REMOVE_RULE=${REMOVE_RULE:-"738 82"}
NAME_FIELD=${NAME_FIELD:-"566 127"}
NAME_END=${NAME_END:-"740 127"}

at() { local x y; read -r x y <<<"$1"; xdotool mousemove --window "$WIN" "$x" "$y" click 1; sleep "${2:-0.5}"; }
config() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))$2)" "$ITEMS/$1.lumivexbreak/Config.json"; }
packages() { (cd "$ITEMS" && ls -d ./*.lumivexbreak 2>/dev/null | sed 's|^\./||; s|\.lumivexbreak$||' | sort | paste -sd,); }
duration_of() { config "$1" '["schedule"]["durationInterval"]["amount"]' 2>/dev/null; }
rules() { python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['rules']['items']))" "$SETTINGS"; }
# The break pane opens on the Schedule page: no page stored.
open_pane() {
  forget_page
  start_lumivex
  # A failure ends the window manager too.
  trap 'end_lumivex_at_exit; stop_wm' EXIT
  open_settings_window
  timeout 5 xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
  wait_for '[ "$(shown_page)" = breakSchedulePage ]' || fail "the break pane on its Schedule page" "\"$(shown_page)\""
  # A first click on the page's blank space: the window takes the keyboard.
  at "$BLANK" 1
}
# Edit › Delete, from the menu bar as a user chooses it.
edit_delete() { at "$EDIT_MENU"; screenshots "$1-edit-menu"; at "$EDIT_DELETE" 1; }
stop() {
  kill -TERM "$LUMIVEX_PID"
  wait_for '! kill -0 "$LUMIVEX_PID"' 600 || fail "lumivex to end within 30 s" "still running"
  wait "$LUMIVEX_PID" 2>/dev/null || true
}
# The break stays: its package, and lumivexctl knows it, a moment after (a delete is at once).
expect_kept() { # <row> <break> <packages>
  sleep 2
  [ "$(packages)" = "$3" ] || fail "$1: the breaks $3 kept" "$(packages)"
  "$CTL" status "$2" >/dev/null 2>&1 || fail "$1: lumivexctl to know $2" "$("$CTL" status "$2" 2>&1 | head -2)"
}
duplicate() {
  at "$MICRO_ROW"
  xdotool key ctrl+d
  wait_for '[ "$(packages)" = "Micro,Micro copy" ]' || fail "Ctrl+D to duplicate Micro" "$(packages)"
  sleep 1
}

row_delete-in-break-for() {
  open_pane
  before=$(duration_of Micro)
  at "$BREAK_FOR"
  edit_delete delete-in-break-for
  screenshots delete-in-break-for
  expect_kept "Edit › Delete in \"Break for\"" Micro Micro
  # Left by a click elsewhere, the emptied amount is taken as the least: one.
  at "$BLANK" 1
  wait_for '[ "$(duration_of Micro)" = 1 ]' 100 ||
    fail "\"Break for\" emptied by Edit › Delete (it held $before) to be taken as 1 once left" "$(duration_of Micro)"
}

row_delete-in-next-due() {
  open_pane
  at "$NEXT_DUE_HOUR"
  edit_delete delete-in-next-due
  screenshots delete-in-next-due
  expect_kept "Edit › Delete in \"Next due\"" Micro Micro
}

row_undo-typing() {
  open_pane
  duplicate
  before=$(duration_of "Micro copy")
  at "$BREAK_FOR"
  xdotool type 7
  xdotool key ctrl+z
  screenshots undo-typing
  expect_kept "Ctrl+Z in \"Break for\" after Ctrl+D" "Micro copy" "Micro,Micro copy"
  xdotool key Tab
  sleep 2
  [ "$(duration_of "Micro copy")" = "$before" ] ||
    fail "Ctrl+Z to undo the 7 typed into \"Break for\" ($before)" "$(duration_of "Micro copy")"
}

row_undo-after-rule() {
  open_pane
  duplicate
  count=$(rules)
  at "$RULES_ROW" 2
  at "$REMOVE_RULE" 1
  screenshots undo-after-rule
  wait_for '[ "$(rules)" -lt "$count" ]' 200 || fail "− to remove a rule ($count)" "$(rules)"
  xdotool key ctrl+z
  expect_kept "Ctrl+Z after a rule removed" "Micro copy" "Micro,Micro copy"
}

row_renames() {
  open_pane
  page_click() { xdotool mousemove --window "$WIN" "$1" "$SEGMENT_Y" click 1; sleep 1; }
  page_click "$NAME_X"
  at "$NAME_FIELD"
  xdotool key ctrl+a; xdotool type Rest; xdotool key Tab
  wait_for '[ "$(packages)" = Rest ]' 200 || fail "the break renamed Rest" "$(packages)"
  # Back in the field by a click after its text, a letter added each time.
  at "$NAME_END"; xdotool type A; xdotool key Tab
  wait_for '[ "$(packages)" = RestA ]' 200 || fail "the break renamed RestA" "$(packages)"
  at "$NAME_END"; xdotool type B
  wait_for '[ "$(packages)" = RestAB ]' 200 || fail "the break renamed RestAB" "$(packages)"
  for name in RestA Rest Micro; do
    xdotool key ctrl+z
    wait_for '[ "$(packages)" = "$name" ]' 200 || fail "Ctrl+Z to rename the break back to $name" "$(packages)"
    echo "  Ctrl+Z: $name"
  done
  screenshots renames
}

for row in ${ROWS:-delete-in-break-for delete-in-next-due undo-typing undo-after-rule renames}; do
  echo "row $row"
  "row_$row"
  stop
  # The next row starts afresh: its breaks, and the window on the break's pane.
  rm -rf "$GROUP" "$DEFAULTS"
  echo "ok: $row"
done
stop_wm
