#!/usr/bin/env bash
# A calendar file removed under the running program and put back as an editor saves it, run inside
# tests/e2e-env.sh: the calendar break that uses it says at once what a restart would, through lumivexctl.
# usage: calendar-file-removed.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# A meeting every day, three hours from now.
CALENDAR="$HOME/Calendars/work.ics"
mkdir -p "$(dirname "$CALENDAR")"
START=$(date -u -d '-1 day +3 hours' +%Y%m%dT%H%M00Z) END=$(date -u -d '-1 day +3 hours 30 minutes' +%Y%m%dT%H%M00Z)
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:meeting\r\nDTSTART:%s\r\nDTEND:%s\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
  "$START" "$END" >"$CALENDAR.saved"
cp "$CALENDAR.saved" "$CALENDAR"
mkdir -p "$XDG_CONFIG_HOME/lumivex"
python3 -c "import json,sys; json.dump({'CalendarFiles': [sys.argv[1]]}, open(sys.argv[2], 'w'))" \
  "$CALENDAR" "$XDG_CONFIG_HOME/lumivex/com.zarvo.lumivex.json"
# The Micro break of ./home made a calendar break named Meeting.
mkdir -p "$GROUP/Items/Meeting.lumivexbreak"
python3 - "$E2E_HOME_FIXTURE/Items/Micro.lumivexbreak/Config.json" "$GROUP/Items/Meeting.lumivexbreak/Config.json" \
  "$(realpath "$CALENDAR")" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config["info"].update(name="Meeting", identifier="Meeting")
config["schedule"].update(adjustment="calendar", calendarIdentifier=sys.argv[3])
json.dump(config, open(sys.argv[2], "w"), indent=4, sort_keys=True)
PY

start_lumivex
meeting() { "$CTL" status Meeting 2>&1; }
expect_meeting() {
  MEETING_WANT=$2
  wait_for 'meeting | grep -qE "$MEETING_WANT"' "${3:-100}" || fail "lumivexctl status Meeting $1: \"$2\"" "$(meeting)"
}
expect_meeting "with its calendar file" "^Meeting is due in (2|3) hours" 400

rm "$CALENDAR"
expect_meeting "within 5 s of the file's removal" "^Meeting has no scheduled due date"
grep -qF "Calendar files changed on disk; reading them again" "$LOG" || fail "the log to say why" "$(tail -5 "$LOG")"

# Put back as editors save: a new file renamed over the name.
cp "$CALENDAR.saved" "$CALENDAR.new" && mv "$CALENDAR.new" "$CALENDAR"
expect_meeting "within 5 s of the file coming back" "^Meeting is due in (2|3) hours"
echo "a calendar file removed and put back: ok"
