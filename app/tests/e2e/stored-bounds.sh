#!/usr/bin/env bash
# A break file edited by hand, run inside tests/e2e-env.sh: a frequency of 2000 years, postpones of 0 and
# -3 minutes and fades of -10 and 99999999999 seconds. The program reads each as the nearest value its
# settings window allows, keeps the original file as a backup and writes the bounded one; the break starts
# on both screens without a crash, the break window program is handed postpones of a minute, and the
# second postpone moves the break a minute on. A second launch reads the file it wrote and leaves it as it is.
# A break in units the schedule page lacks is written once in units it offers; the settings window writes nothing.
# usage: stored-bounds.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

FIXTURE=$E2E_ENV_DIR/bounds-home
cp -r "$E2E_HOME_FIXTURE" "$FIXTURE"
E2E_HOME_FIXTURE=$FIXTURE
python3 - "$FIXTURE/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["schedule"]["frequencyInterval"] = {"amount": 2000, "units": "year"}
# Still on when the postpone below comes, however busy the machine: a 6-second break had ended by then.
config["schedule"]["durationInterval"] = {"amount": 10, "units": "minute"}
controls = config["controls"]
controls.update(postponeMinutes1=0, postponeMinutes2=-3, beginningSeconds=-10, endingSeconds=99999999999,
                showPostpone1=True, showPostpone2=True)
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
ORIGINAL=$(cat "$FIXTURE/Items/Micro.lumivexbreak/Config.json")
CONFIG=$GROUP/Items/Micro.lumivexbreak/Config.json
alive() { kill -0 "$LUMIVEX_PID" 2>/dev/null || fail "lumivex to keep running $1" "it ended: $(tail -5 "$LOG")"; }
# The values of Config.json, as "frequency postpone1 postpone2 beginning ending".
stored() {
  python3 - "$CONFIG" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))
f, k = c["schedule"]["frequencyInterval"], c["controls"]
print(f"{f['amount']} {f['units']} {k['postponeMinutes1']} {k['postponeMinutes2']} {k['beginningSeconds']} {k['endingSeconds']}")
PY
}
BOUNDED="999 year 1 1 0 99"

start_lumivex
wait_for '[ "$(stored)" = "$BOUNDED" ]' 200 || fail "Config.json rewritten as \"$BOUNDED\" within 10 s" "$(stored 2>&1)"
[ "$(cat "$CONFIG.backup" 2>/dev/null)" = "$ORIGINAL" ] ||
  fail "the hand-edited Config.json kept as Config.json.backup" "$(ls "$(dirname "$CONFIG")")"
grep -qF "The controls of a break held values out of range" "$LOG" &&
  grep -qF "The schedule of a break held values out of range" "$LOG" ||
  fail "the log to say the schedule and the controls were read within their ranges" "$(grep -i range "$LOG" | head -3)"
echo "read as the nearest values allowed, the original kept: ok"

# The break's start used to take the program down with a frequency of 2000 years.
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "within 15 s of make-due"
alive "once the break has started"
# The break window program's own copy of the break, from which its panel titles its postpone buttons.
wait_for 'grep -F "received startBreak:" "$LOG" | grep -qE "Controls: [a-zA-Z]+ 0 99 true true [a-z]+ [a-z]+ [a-z]+ 1 1 "' 200 ||
  fail "lumivex-break handed the break with postpones of 1 minute and fades of 0 and 99 seconds" \
    "$(grep -F "received startBreak:" "$LOG" | grep -o "Controls: [^I]*" | head -1)"

# The second postpone, as its button asks for it: a minute on, not a whole frequency.
timeout 15 "$LUMIVEX" "lumivex://break/micro/postpone2" >>"$E2E_ENV_DIR/second-copy.log" 2>&1 ||
  fail "a second lumivex given the postpone to hand it over" "exit status $? ($(tail -3 "$E2E_ENV_DIR/second-copy.log"))"
expect_nothing_shown "the postpone to end the break within 10 s"
alive "after the postpone"
# Carried out once the running copy's main queue comes to it, which may be after the windows went.
wait_for 'grep -qF "Postponed the break by 1 minutes," "$LOG"' 200 ||
  fail "the log to say the break was postponed by 1 minute" "$(grep -v "^Status: \|^[[:space:]]\|^Scheduler: " "$LOG" | tail -25)"
due_within_minutes() {
  python3 - "$GROUP/Items/Micro.lumivexbreak/State.json" "$1" <<'PY'
import datetime, json, sys
due = json.load(open(sys.argv[1]))["dates"]["nextDue"]
left = (datetime.datetime.fromisoformat(due.replace("Z", "+00:00")) - datetime.datetime.now(datetime.timezone.utc)).total_seconds()
sys.exit(0 if 0 < left <= float(sys.argv[2]) * 60 else 1)
PY
}
wait_for 'due_within_minutes 2' 200 ||
  fail "the break due again within 2 minutes" "$(state '["dates"]["nextDue"]' 2>&1)"
echo "a break started and postponed by its second button: ok"

# A second launch reads what the first wrote: the same bytes, and no second backup.
WRITTEN=$(cat "$CONFIG")
kill -TERM "$LUMIVEX_PID"
wait_for '! kill -0 "$LUMIVEX_PID"' 200 || fail "lumivex to end within 10 s of SIGTERM" "still running"
wait "$LUMIVEX_PID" 2>/dev/null || true
"$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program again within 20 s" "$("$CTL" status Micro 2>&1 | head -3)"
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted after the restart" "exit status $?"
expect_break_shown "within 15 s of make-due after the restart"
alive "once the break has started after the restart"
[ "$(python3 -c "import json,sys; c=json.load(open(sys.argv[1])); print(json.dumps(c['schedule'], sort_keys=True), json.dumps(c['controls'], sort_keys=True))" "$CONFIG")" = \
  "$(python3 -c "import json,sys; c=json.loads(sys.argv[1]); print(json.dumps(c['schedule'], sort_keys=True), json.dumps(c['controls'], sort_keys=True))" "$WRITTEN")" ] ||
  fail "the schedule and controls the first launch wrote read back unchanged" "$(stored)"
[ ! -e "$CONFIG.backup-2" ] || fail "no second backup" "$(ls "$(dirname "$CONFIG")")"
! grep -qF "held values out of range" "$LOG" || fail "nothing out of range in the file the program wrote" "$(grep -F "out of range" "$LOG")"
echo "the file it wrote read back as written: ok"

# A break edited by hand in units the schedule page lacks (a length of 5 days, a frequency of 2 quarters) is
# read in units the page offers and written once, after the original is kept; the settings window showing it,
# and a second launch that shows it again, write nothing more.
stop_lumivex() {
  kill -TERM "$LUMIVEX_PID"
  wait_for '! kill -0 "$LUMIVEX_PID"' 200 || fail "lumivex to end within 10 s of SIGTERM" "still running"
  wait "$LUMIVEX_PID" 2>/dev/null || true
}
launch() {
  "$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
  wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program within 20 s" "$("$CTL" status Micro 2>&1 | head -3)"
}
stop_lumivex
rm -f "$CONFIG".backup*
python3 - "$CONFIG" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["schedule"].update(durationInterval={"amount": 5, "units": "day"}, frequencyInterval={"amount": 2, "units": "quarter"})
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
EDITED=$(cat "$CONFIG")
lengths() {
  python3 - "$CONFIG" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))["schedule"]
d, f = s["durationInterval"], s["frequencyInterval"]
print(f"{d['amount']} {d['units']} {f['amount']} {f['units']}")
PY
}
launch
wait_for '[ "$(lengths)" = "120 hour 6 month" ]' 200 ||
  fail "5 days and 2 quarters read as 120 hours and 6 months" "$(lengths 2>&1)"
[ "$(cat "$CONFIG.backup" 2>/dev/null)" = "$EDITED" ] ||
  fail "the hand-edited Config.json kept as Config.json.backup" "$(ls "$(dirname "$CONFIG")")"
REWRITTEN=$(cat "$CONFIG")
# The settings window opens on the only break; its Schedule page is shown as a user clicks it.
show_schedule() {
  open_settings_window
  xdotool mousemove --window "$WIN" 434 37 click 1
  sleep 2
  alive "with the settings window open"
  [ "$(cat "$CONFIG")" = "$REWRITTEN" ] ||
    fail "the settings window to write nothing over a break nobody touched $1" "$(lengths 2>&1)"
  [ ! -e "$CONFIG.backup-2" ] || fail "no second backup $1" "$(ls "$(dirname "$CONFIG")")"
}
show_schedule "at the first launch"
stop_lumivex
launch
show_schedule "after a restart"
! grep -qF "held values out of range" "$LOG" || fail "nothing out of range in the file the program wrote" "$(grep -F "out of range" "$LOG")"
echo "units the page lacks read once in units it offers; the window writes nothing: ok"

# A rename carries the backup a repair kept: "Micro" renamed "Stretch" on its Name page, as a user types it, and
# the hand-edited original kept as Config.json.backup is in the new package; the old one is gone.
NAME_X=${NAME_X:-366} NAME_FIELD_X=${NAME_FIELD_X:-560} NAME_FIELD_Y=${NAME_FIELD_Y:-127}
COMMENTS_X=${COMMENTS_X:-560} COMMENTS_Y=${COMMENTS_Y:-235}
name_page() {
  open_settings_window
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
  xdotool mousemove --window "$WIN" "$NAME_X" 37 click 1
  sleep 2
}
name_page
xdotool mousemove --window "$WIN" "$NAME_FIELD_X" "$NAME_FIELD_Y" click 1; sleep 0.5
xdotool key ctrl+a; sleep 0.3
xdotool type --delay 100 Stretch; xdotool key Tab
STRETCH=$GROUP/Items/Stretch.lumivexbreak
wait_for '[ -f "$STRETCH/Config.json" ] && [ ! -e "$GROUP/Items/Micro.lumivexbreak" ]' 200 ||
  { screenshots rename; fail "the break renamed Stretch, its package moved" "$(ls "$GROUP/Items" "$GROUP/Items"/* 2>&1)"; }
[ "$(cat "$STRETCH/Config.json.backup" 2>/dev/null)" = "$EDITED" ] ||
  fail "the hand-edited original kept as Config.json.backup in the renamed package" "$(ls "$STRETCH")"
grep -qF "are now kept in $STRETCH" "$LOG" || fail "the log to say where the backup is now" "$(grep -F backup "$LOG" | tail -3)"
echo "a rename takes the backup along: ok"

# A version-2 break too large to save (a comment of 1.26 MB) is imported at the first launch, scheduled but not
# saved, and the user is told; shortened on its Name page as told, it is saved. Two launches after find it once.
stop_lumivex
rm -rf "$GROUP"
mkdir -p "$GROUP"
cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
rm -rf "$GROUP/Items"
mkdir -p "$GROUP/Breaks"
python3 - "$GROUP/Breaks/Big.lvbreak" <<'PY'
import json, sys
json.dump({"config": {"identifier": "0B16B16B-0000-4000-8000-000000000001", "name": "Big", "comments": "c" * 1_260_000},
           "state": {}}, open(sys.argv[1], "w"))
PY
launch_on() {
  "$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
  wait_for "\"\$CTL\" status $1" || fail "lumivexctl to reach the program on the break $1 within 20 s" "$("$CTL" list 2>&1 | head -3)"
}
comments_of() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['info']['comments'][-12:])" "$GROUP/Items/$1.lumivexbreak/Config.json" 2>/dev/null; }
launch_on Big
wait_for 'grep -qF "The break “Big” was not saved" "$LOG"' 200 || fail "the log to say the break Big was not saved" "$(grep -F Big "$LOG" | cut -c1-200 | tail -3)"
[ ! -e "$GROUP/Items/Big.lumivexbreak" ] || fail "nothing written of a break too large to save" "$(ls -la "$GROUP/Items/Big.lumivexbreak")"
[ "$(grep -F "Loaded old break file" "$LOG" | wc -c)" -lt 1000 ] || fail "the old file named in the log, not written out" "$(grep -F "Loaded old break file" "$LOG" | wc -c) bytes"
name_page
xdotool mousemove --window "$WIN" "$COMMENTS_X" "$COMMENTS_Y" click 1; sleep 0.5
xdotool key ctrl+a; sleep 0.5
xdotool type --delay 100 short
wait_for '[ "$(comments_of Big)" = short ]' 400 || { screenshots big-shortened; fail "the break Big saved once its comment was shortened" "$(ls "$GROUP/Items" 2>&1)"; }
stop_lumivex
for next in 2 3; do
  launch_on Big
  [ "$("$CTL" list | wc -l)" = 1 ] || fail "launch $next: the version-2 break once, not imported again" "$("$CTL" list)"
  [ "$(ls "$GROUP/Items")" = Big.lumivexbreak ] || fail "launch $next: one package, Big" "$(ls "$GROUP/Items")"
  stop_lumivex
done
echo "a version-2 break too large to save, shortened, is one break over three launches: ok"

# Text pasted past the limit and the program ended at once: the last save is refused, and the quit says so on the
# desktop, naming the break; the file keeps the break as last saved.
rm -rf "$GROUP"
mkdir -p "$GROUP"
cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
python3 - "$GROUP/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["info"]["comments"] = "w" * 600_000 + " end"
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
launch_on Micro
name_page
xdotool mousemove --window "$WIN" "$COMMENTS_X" "$COMMENTS_Y" click 1; sleep 0.5
# The whole comment copied and pasted after itself: 1.2 MB.
xdotool key ctrl+a; sleep 0.5; xdotool key ctrl+c; sleep 0.5; xdotool key ctrl+End; sleep 0.3; xdotool key ctrl+v
# A megabyte pasted into a text field takes a while on a crowded machine.
wait_for 'grep -qF "The break “Micro” was not saved" "$LOG"' 1200 ||
  { screenshots pasted; fail "the save of the pasted comment refused" "$(grep -F Micro "$LOG" | cut -c1-200 | tail -3)"; }
[ $(($(dunstctl count displayed) + $(dunstctl count waiting))) -eq 0 ] || dunstctl close-all
kill -TERM "$LUMIVEX_PID"
wait_for '! kill -0 "$LUMIVEX_PID"' 1200 || fail "lumivex to end within a minute of SIGTERM" "still running"
wait "$LUMIVEX_PID" 2>/dev/null || true
told_at_quit() {
  [ $(($(dunstctl count displayed) + $(dunstctl count waiting))) -eq 0 ] || dunstctl close-all
  dunstctl history | python3 -c '
import json, sys
shown = [(n["summary"]["data"], n["body"]["data"]) for n in json.load(sys.stdin)["data"][0]]
sys.exit(0 if any(s == "Changes not saved" and "\u201cMicro\u201d" in b for s, b in shown) else 1)'
}
wait_for told_at_quit 100 || fail "the quit to say on the desktop that the break Micro was not saved" \
  "$(dunstctl history 2>&1 | grep -o '"summary"[^}]*' | head -3; grep -F "not saved" "$LOG" | cut -c1-200)"
[ "$(comments_of Micro)" = "wwwwwwww end" ] || fail "the break kept as last saved" "$(comments_of Micro)"
echo "a comment pasted past the limit, then a quit: told on the desktop: ok"
