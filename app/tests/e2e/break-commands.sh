#!/usr/bin/env bash
# Commands from outside on a real desktop, run inside tests/e2e-env.sh: pause and resume, postpone and skip,
# each given once through lumivexctl and once as a URL to a second lumivex (which hands it to the running one
# and exits). A running break's windows go at once and its run state counts the outcome; the tray item's
# tool tip, read over D-Bus as the status-notifier host reads it, follows every change. Then the settings
# window's own: Escape and Backspace typed into shortcut fields are no global shortcut, and each item of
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
