#!/usr/bin/env bash
# Commands from outside on a real desktop, run inside tests/e2e-env.sh: pause and resume, postpone and skip,
# each given once through lumivexctl and once as a URL to a second lumivex (which hands it to the running one
# and exits). A running break's windows go at once and its run state counts the outcome; the tray item's
# tool tip, read over D-Bus as the status-notifier host reads it, follows every change. Then the settings
# window's own: Escape and Backspace typed into shortcut fields are no global shortcut, a shortcut field
# keeps what it holds through keys it cannot store, the Name page's records a taken combination without
# starting a break, and each item of
# the sidebar's ☰ menu does what it says (the last one quits).
# Screenshots of both screens go to <screenshot folder> when a step fails.
# usage: break-commands.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# A second copy of the program with a URL: it must hand the URL over and end by itself.
url() {
  timeout 15 "$LUMIVEX" "$1" >>"$E2E_ENV_DIR/second-copy.log" 2>&1 ||
    fail "a second lumivex given $1 to hand it over and exit 0" "exit status $? ($(tail -3 "$E2E_ENV_DIR/second-copy.log"))"
  kill -0 "$LUMIVEX_PID" 2>/dev/null || fail "the first lumivex to keep running after $1" "it has ended"
}
ctl() { "$CTL" "$@" >/dev/null || fail "lumivexctl $* to be accepted" "exit status $?"; }

# A minute's break, so that a command from outside lands inside it however long a busy machine takes
# to start the second copy; each is ended by its command long before.
micro_home_with_actions minute-break 60 <<<"[]"
start_lumivex
expect_tooltip "Micro break due in about"

# Pause and resume, each way.
ctl pause 30
expect_tooltip "Paused about 30 minutes"
url "lumivex://resume"
expect_tooltip "Micro break due in about"
url "lumivex://pause/2h"
expect_tooltip "Paused about 2 hours"
ctl resume
expect_tooltip "Micro break due in about"
echo "pause and resume: ok"

# Postponing a break that waits moves it from its due date.
ctl make-due Micro 10
expect_tooltip "Micro break due in about 10 minutes"
ctl postpone Micro 20
expect_tooltip "Micro break due in about 30 minutes"
url "lumivex://break/micro/postpone/15"
expect_tooltip "Micro break due in about 45 minutes"
expect_state '["counts"]["totalPostpone"]' 2
echo "postponing a waiting break: ok"

# A running break ended from outside: its windows go long before its minute is up, the outcome is
# counted, and the next due date shows. Each break is made due as soon as the one before has ended;
# while it runs, making it due again is refused.
running_break_ended_by() {
  local what=$1 counter=$2 count=$3 due=$4; shift 4
  ctl make-due Micro 0
  expect_break_shown "a break before \"$what\""
  # Made due again while it runs, it is refused with why: its end would undo the new due date.
  local answer
  answer=$("$CTL" make-due Micro 0 2>&1) && fail "make-due of the running break to be refused" "accepted: $answer"
  [[ $answer == *"Micro is running now, and its end sets when it is next due."* ]] ||
    fail "make-due of the running break answered why it is refused" "$answer"
  "$@"
  expect_nothing_shown "\"$what\" to end the break within 4 s" 80
  expect_state "[\"counts\"][\"$counter\"]" "$count"
  expect_tooltip "Micro break due in about $due"
  echo "$what during a break: ok"
}
running_break_ended_by "lumivexctl skip" totalSkip 1 "15 minutes" ctl skip
running_break_ended_by "lumivex://break/micro/postpone1" totalPostpone 3 "5 minutes" url "lumivex://break/micro/postpone1"
running_break_ended_by "lumivexctl postpone 7" totalPostpone 4 "7 minutes" ctl postpone 7
running_break_ended_by "lumivex://break/micro/skip" totalSkip 2 "15 minutes" url "lumivex://break/micro/skip"

# No break ran to its end, and none was passed over for starting right after another.
expect_state '["counts"]["totalStart"]' 4
expect_state '["counts"]["totalDone"]' 0
grep -q "skipped, in another break" "$LOG" &&
  fail "no break skipped for the one before it" "$(grep -F "we can not start" "$LOG" | tail -3)"
for line in "Skipped the break." "Postponed the break by 5 minutes" "Postponed the break by 7 minutes"; do
  grep -qF "$line" "$LOG" || fail "the log to hold \"$line\"" "$(grep -E 'Skipped|Postponed|Finished' "$LOG" | tail -5)"
done
expect_files_complete "after the commands"
echo "commands from outside: ok"

# Escape and Backspace typed into shortcut fields of Settings › Shortcuts give nothing up to the
# desktop: Escape leaves "Pause All Indefinitely" empty, Backspace clears "Resume All Breaks", and
# afterwards the two keys reach the window in front and neither pauses nor resumes the breaks.
SETTINGS="$GROUP/Library/Settings.lumivexsettings"
shortcut() { python3 -c "import json,sys; s = json.load(open(sys.argv[1]))['shortcuts'][sys.argv[2]]; print(s['keyCode'], s['modifierFlags'])" "$SETTINGS" "$1"; }
paused() { "$CTL" status Micro | grep -q paused; }
SHORTCUTS_X=${SHORTCUTS_X:-54} SHORTCUTS_Y=${SHORTCUTS_Y:-267} FIELD_X=${FIELD_X:-688} PAUSE_FIELD_Y=${PAUSE_FIELD_Y:-216}
RESUME_FIELD_Y=${RESUME_FIELD_Y:-248}
open_settings_window
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
xdotool mousemove --window "$WIN" "$SHORTCUTS_X" "$SHORTCUTS_Y" click 1
wait_for 'grep -q "sidebarSelectedItemIdentifier.*shortcutsDetail" "$XDG_CONFIG_HOME"/*/*.json' ||
  fail "the Shortcuts pane shown" "$(cat "$XDG_CONFIG_HOME"/*/*.json | tr -d '\n' | head -c 300)"
xdotool mousemove --window "$WIN" "$FIELD_X" "$PAUSE_FIELD_Y" click 1 sleep 0.5 key Escape
xdotool mousemove --window "$WIN" "$FIELD_X" "$RESUME_FIELD_Y" click 1 sleep 0.5 key BackSpace
# A recorded shortcut is saved at once: a moment is all the file needs.
sleep 1
[ "$(shortcut pauseIndefinitely)" = "0 0" ] && [ "$(shortcut resume)" = "0 0" ] ||
  fail "no shortcut stored for Escape and Backspace" "pause: $(shortcut pauseIndefinitely), resume: $(shortcut resume)"
xdotool key Escape; sleep 1
paused && fail "Escape on the desktop to leave the breaks running" "$("$CTL" status Micro)"
ctl pause 30
xdotool key BackSpace; sleep 1
paused || fail "Backspace on the desktop to leave the breaks paused" "$("$CTL" status Micro)"
ctl resume
echo "Escape and Backspace in shortcut fields: ok"

# "Start Next Break" holds Ctrl+Alt+N. Keys it cannot keep and a modifier alone then Tab store nothing
# and leave it shown; the clear button clears it, and left, it shows empty. Each row is followed by
# a combination recorded into "Start Micro Break", the row above, which a note under "Start Next
# Break" does not move: once the break's file has it, the program has taken every key before it.
# A field's look is the hash of its pixels, compared with how it looked holding Ctrl+Alt+N or nothing.
START_FIELD_Y=${START_FIELD_Y:-88} MICRO_FIELD_Y=${MICRO_FIELD_Y:-56} CLEAR_X=${CLEAR_X:-736}
CTRL_ALT_N="45 1572864"
MICRO_CONFIG="$GROUP/Items/Micro.lumivexbreak/Config.json"
micro_shortcut() { python3 -c "import json,sys; s = json.load(open(sys.argv[1]))['local']['startShortcut']; print(s['keyCode'], s['modifierFlags'])" "$MICRO_CONFIG"; }
look() {
  import -window "$WIN" -crop "120x16+$(($1 - 60))+$(($2 - 8))" "$E2E_ENV_DIR/look.rgb" 2>/dev/null &&
    [ -s "$E2E_ENV_DIR/look.rgb" ] && md5sum <"$E2E_ENV_DIR/look.rgb"
}
start_look() { look "$FIELD_X" "$START_FIELD_Y"; }
SYNC_KEYS=(b c d e f g h j) SYNC=0 SYNC_SEEN=$(micro_shortcut)
synced() {
  xdotool mousemove --window "$WIN" "$FIELD_X" "$MICRO_FIELD_Y" click 1 key "ctrl+alt+${SYNC_KEYS[SYNC]}"
  SYNC=$((SYNC + 1))
  wait_for '[ "$(micro_shortcut)" != "$SYNC_SEEN" ]' ||
    fail "a combination recorded into \"Start Micro Break\"" "$(micro_shortcut)"
  SYNC_SEEN=$(micro_shortcut)
}
start_field() { xdotool mousemove --window "$WIN" "$FIELD_X" "$START_FIELD_Y" click 1; }
EMPTY_LOOK=$(start_look)
start_field; xdotool key ctrl+alt+n
synced
[ "$(shortcut start)" = "$CTRL_ALT_N" ] || fail "Ctrl+Alt+N recorded as Start Next Break" "$(shortcut start)"
HELD_LOOK=$(start_look)
for keys in ctrl+Insert F20 ctrl+Pause "ctrl Tab"; do
  start_field; xdotool key $keys
  synced
  [ "$(shortcut start)" = "$CTRL_ALT_N" ] || fail "Start Next Break kept through $keys" "$(shortcut start)"
  [ "$(start_look)" = "$HELD_LOOK" ] || fail "Start Next Break shown as Ctrl+Alt+N after $keys" "another look"
done
start_field; xdotool mousemove --window "$WIN" "$CLEAR_X" "$START_FIELD_Y" click 1
synced
[ "$(shortcut start)" = "0 0" ] || fail "the clear button to clear Start Next Break" "$(shortcut start)"
[ "$(start_look)" = "$EMPTY_LOOK" ] || fail "Start Next Break shown empty once cleared and left" "another look"
start_field; xdotool key ctrl+alt+n
synced
[ "$(shortcut start)" = "$CTRL_ALT_N" ] || fail "Ctrl+Alt+N recorded again" "$(shortcut start)"
echo "the keys of a shortcut field: ok"

# The Name page's Start shortcut takes Ctrl+Alt+N, held by Start Next Break, as a field of the
# Shortcuts pane does: a note says it is taken, nothing is stored and no break starts. Out of the
# field the same keys start the next break.
xdotool mousemove --window "$WIN" "${MICRO_X:-100}" "${MICRO_Y:-170}" click 1
NAME_FIELD_X=${NAME_FIELD_X:-567} NAME_FIELD_Y=${NAME_FIELD_Y:-457}
# The segment is clicked until the page is shown: the pane may not be up at the first click.
wait_for 'xdotool mousemove --window "$WIN" "${NAME_SEGMENT_X:-366}" "${NAME_SEGMENT_Y:-37}" click 1 &&
          grep -Eq "\"breakPage\": *\"breakNamePage\"" "$XDG_CONFIG_HOME"/*/*.json' ||
  fail "the Micro break's Name page shown" "$(cat "$XDG_CONFIG_HOME"/*/*.json | tr -d '\n' | head -c 300)"
NOTE_LOOK=$(look "$NAME_FIELD_X" $((NAME_FIELD_Y + 22)))
# The field gives the hot keys up as it takes the focus; a command answered after the click is
# answered after that.
name_field() { xdotool mousemove --window "$WIN" "$NAME_FIELD_X" "$NAME_FIELD_Y" click 1; ctl status Micro; }
name_field
STARTS=$(state '["counts"]["totalStart"]') MICRO_BEFORE=$(micro_shortcut)
xdotool key ctrl+alt+n
wait_for '[ "$(look "$NAME_FIELD_X" $((NAME_FIELD_Y + 22)))" != "$NOTE_LOOK" ] || ! nothing_shown' ||
  fail "a note under the Start shortcut field for Ctrl+Alt+N" "none"
nothing_shown || fail "no break started by Ctrl+Alt+N typed into the Start shortcut" "$(seen_windows)"
name_field; xdotool key ctrl+alt+m
wait_for '[ "$(micro_shortcut)" = "46 1572864" ]' || fail "Ctrl+Alt+M recorded on the Name page" "$(micro_shortcut)"
nothing_shown && [ "$(state '["counts"]["totalStart"]')" = "$STARTS" ] ||
  fail "no break started by Ctrl+Alt+N typed into the Start shortcut" "$(seen_windows), totalStart $(state '["counts"]["totalStart"]')"
# The hot keys are taken again just after the field is done; a command answered comes after that.
ctl status Micro
xdotool key ctrl+alt+n
expect_break_shown "Ctrl+Alt+N out of the field to start the next break"
ctl skip
expect_nothing_shown "the break skipped" 80
echo "the Name page's Start shortcut records a taken combination: ok"

# After a restart the Shortcuts pane shows what is stored.
end_lumivex_at_exit
"$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
wait_for '"$CTL" status Micro' || fail "lumivex back after a restart" "$("$CTL" status Micro 2>&1 | head -3)"
open_settings_window
xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
xdotool mousemove --window "$WIN" "$SHORTCUTS_X" "$SHORTCUTS_Y" click 1
wait_for '[ "$(start_look)" = "$HELD_LOOK" ]' ||
  fail "Start Next Break shown as Ctrl+Alt+N after a restart" "stored: $(shortcut start)"
echo "shortcuts after a restart: ok"

# Each item of the sidebar's ☰ menu does what it says, chosen from the menu as a user does. The update
# site cannot be looked up on the test desktop: the check answers that the computer is offline.
menu_item() { xdotool mousemove --window "$WIN" "${MENU_X:-204}" "${MENU_Y:-42}" click 1 sleep 1 mousemove "$1" "$2" click 1; }
menu_item "${UPDATES_X:-280}" "${UPDATES_Y:-111}"
wait_for 'xdotool search --onlyvisible --name "^Software Update$"' ||
  fail "\"Check for Updates…\" to answer" "$(grep -i update "$LOG" | tail -3)"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^Software Update$" | head -1)" key Return
wait_for '! xdotool search --onlyvisible --name "^Software Update$"' || fail "the update answer closed by OK" "still shown"
menu_item "${SETUP_X:-272}" "${SETUP_Y:-133}"
wait_for 'xdotool search --onlyvisible --name "Welcome to Lumivex"' || fail "\"Setup Assistant…\" to open the assistant" "none"
SETUP=$(xdotool search --onlyvisible --name "Welcome to Lumivex" | head -1)
xdotool mousemove --window "$SETUP" "${SKIP_X:-49}" "${SKIP_Y:-285}" click 1
wait_for '! xdotool search --onlyvisible --name "Welcome to Lumivex"' || fail "the assistant closed by Skip" "still shown"
menu_item "${QUIT_X:-260}" "${QUIT_Y:-157}"
wait_for '! kill -0 "$LUMIVEX_PID"' 600 || fail "\"Quit Lumivex\" to end Lumivex" "still running"
echo "the sidebar's ☰ menu: ok"
