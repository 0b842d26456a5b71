#!/usr/bin/env bash
# The wall clock set back and forward under the real programs, run inside tests/e2e-env.sh: both run
# on libfaketime, whose offset the script changes through a file while they run (the clocks that
# count uptime and sleep stay real). Set back an hour between breaks, the Micro break is still due in
# about 15 minutes; set forward two hours during a break, the break is not taken for a sleep: it
# ends, counts once with its real length, and is due again an interval later. Paused for 30
# minutes, then the clock an hour on: still paused. A postpone given in the same moment as a change
# of ten hours counts from the new clock once.
# A calendar break due in an hour and a fixed-time break due at its minute past the hour keep
# their slots when the clock is set on and back again, and the jumps start neither; a fixed-time
# break made due in 10 minutes is still due in about 10 minutes when the clock is set back an hour.
# Started again in a zone half an hour off (TZ), the fixed-time break is due at its minute there,
# and a day's statistics stay one record per date. Postponed a quarter of an hour from its minute,
# then quit and started again, it stays postponed. Started again in Berlin's autumn night with a
# limit of one postpone an hour, the hour the night repeats allows one more.
# usage: clock-change.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
FAKETIME_LIBRARY=$(find /usr/lib /usr/lib64 -name libfaketime.so.1 2>/dev/null | head -1)
[ -n "$FAKETIME_LIBRARY" ] || { echo "SKIP: libfaketime is not installed (Debian package faketime)"; exit 77; }
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"

OFFSET_FILE=$E2E_ENV_DIR/faketime
# Each change is awaited in the log by expect_clock.
set_offset() {
  CLOCK_SEEN=$(grep -c "The clock was set" "$LOG" 2>/dev/null || true)
  echo "$1" >"$OFFSET_FILE"; OFFSET=$2
}
# lumivex logs one more change of the clock since the last set_offset, the last one "set $1 seconds".
expect_clock() {
  CLOCK_WANT="The clock was set $1 seconds; due dates move with it"
  wait_for '[ "$(grep -c "The clock was set" "$LOG")" -gt "${CLOCK_SEEN:-0}" ] &&
            grep "The clock was set" "$LOG" | tail -1 | grep -qF "$CLOCK_WANT"' 200 ||
    fail "lumivex to log \"$CLOCK_WANT\"" "$(grep -i clock "$LOG" | tail -3)"
}
set_offset "+0" 0
# File times stay real: moved ones make every font cache of the machine look out of date to the
# programs started here, which then scan the fonts again and write the moved times into the caches
# every other program shares (see programs-end.sh).
export LD_PRELOAD=$FAKETIME_LIBRARY FAKETIME_TIMESTAMP_FILE=$OFFSET_FILE FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
       NO_FAKE_STAT=1
# Under the address sanitizer the preloaded library comes before its runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
# Seconds until a break (Micro unless named) is due, on the programs' clock.
until_due() {
  python3 - "$GROUP/Items/${1:-Micro}.lumivexbreak/State.json" "$OFFSET" <<'PY'
import datetime, json, sys, time
due = json.load(open(sys.argv[1]))["dates"]["nextDue"]
due = datetime.datetime.strptime(due, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc).timestamp()
print(round(due - (time.time() + float(sys.argv[2]))))
PY
}
near() { python3 -c "import sys; sys.exit(0 if abs($1 - ($2)) <= $3 else 1)"; }

# Standup: a calendar break at a meeting every day, an hour and a quarter from now. Stretch: a break every hour
# at the minute 45 minutes from now. Both made from the Micro break of ./home, after it in the
# order of priority, neither skipped for another.
CALENDAR="$HOME/Calendars/work.ics"
mkdir -p "$(dirname "$CALENDAR")" "$XDG_CONFIG_HOME/lumivex"
START=$(date -u -d '-1 day +76 minutes' +%Y%m%dT%H%M00Z) END=$(date -u -d '-1 day +106 minutes' +%Y%m%dT%H%M00Z)
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:meeting\r\nDTSTART:%s\r\nDTEND:%s\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
  "$START" "$END" >"$CALENDAR"
python3 -c "import json,sys; json.dump({'CalendarFiles': [sys.argv[1]]}, open(sys.argv[2], 'w'))" \
  "$CALENDAR" "$XDG_CONFIG_HOME/lumivex/com.zarvo.lumivex.json"
python3 - "$E2E_HOME_FIXTURE/Items/Micro.lumivexbreak/Config.json" "$GROUP/Items" "$(realpath "$CALENDAR")" \
  $((($(date +%-M) + 45) % 60)) <<'PY'
import json, os, sys
fixture, items, calendar, minute = sys.argv[1:]
for name, schedule in (("Standup", dict(adjustment="calendar", calendarIdentifier=calendar)),
                       ("Stretch", dict(adjustment="fixedTime", adjustmentMinutes=int(minute),
                                        frequencyInterval={"amount": 1, "units": "hour"}))):
    config = json.load(open(fixture))
    config["info"].update(name=name, identifier=name)
    config["schedule"].update(skipForHigherPriority=False, **schedule)
    os.makedirs(f"{items}/{name}.lumivexbreak", exist_ok=True)
    json.dump(config, open(f"{items}/{name}.lumivexbreak/Config.json", "w"), indent=4, sort_keys=True)
PY
field_of() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))$2)" "$GROUP/Items/$1.lumivexbreak/State.json"; }

start_lumivex
unset LD_PRELOAD
"$CTL" reset Stretch >/dev/null || fail "reset to be accepted" "exit status $?"
# (Less the minutes a busy machine takes to start the program.)
wait_for 'near "$(until_due Standup)" 4200 400' 100 || fail "Standup due in about 75 minutes" "in $(until_due Standup 2>&1) s"
wait_for 'near "$(until_due Stretch)" 2400 330' 100 ||
  fail "Stretch due at its minute, 45 minutes on" "in $(until_due Stretch 2>&1) s"
standup_due=$(field_of Standup '["dates"]["nextDue"]') stretch_due=$(field_of Stretch '["dates"]["nextDue"]')
for jump in 5400 3600; do
  set_offset "+$jump" "$jump"
  expect_clock "forward by $jump"
  wait_for '[ "$(field_of Stretch "[\"dates\"][\"nextDue\"]")" != "$stretch_due" ]' 100 ||
    fail "Stretch due at its minute after the new time" "in $(until_due Stretch 2>&1) s"
  # Past the meeting, the next day's; short of it, the same.
  [ "$jump" = 3600 ] || wait_for '[ "$(field_of Standup "[\"dates\"][\"nextDue\"]")" != "$standup_due" ]' 100 ||
    fail "Standup due at the next day's meeting" "in $(until_due Standup 2>&1) s"
  set_offset "+0" 0
  expect_clock "back by $jump"
  wait_for '[ "$(field_of Standup "[\"dates\"][\"nextDue\"]")" = "$standup_due" ] &&
            [ "$(field_of Stretch "[\"dates\"][\"nextDue\"]")" = "$stretch_due" ]' 100 ||
    fail "both back at their times after the clock set $jump s on and back: $standup_due, $stretch_due" \
      "$(field_of Standup '["dates"]["nextDue"]'), $(field_of Stretch '["dates"]["nextDue"]')"
done
[ "$(field_of Standup '["counts"]["totalStart"]')$(field_of Stretch '["counts"]["totalStart"]')" = 00 ] && nothing_shown ||
  fail "no break started by the jumps" "$(field_of Standup '["counts"]') $(field_of Stretch '["counts"]'); $(seen_windows)"
echo "breaks due at times of the clock keep their slots: ok"

# A fixed-time break made due in 10 minutes: a span, which the clock set back does not lengthen.
# Real seconds pass meanwhile (many on a busy machine), and the span goes down by them.
since() { echo $(($(date +%s) - $1)); }
made_due=$(date +%s)
"$CTL" make-due Stretch 10 >/dev/null || fail "make-due to be accepted" "exit status $?"
wait_for 'near "$(until_due Stretch)" $((600 - $(since "$made_due"))) 5' 20 ||
  fail "Stretch due in 10 minutes less $(since "$made_due") s" "in $(until_due Stretch 2>&1) s"
set_offset "-1h" -3600
expect_clock "back by 3600"
sleep 2
wait_for 'near "$(until_due Stretch)" $((600 - $(since "$made_due"))) 10' 20 ||
  fail "Stretch still due in 10 minutes less $(since "$made_due") s" "in $(until_due Stretch 2>&1) s"
set_offset "+0" 0
expect_clock "forward by 3600"
# Out of the way of the Micro break's tests below.
"$CTL" pause Stretch 600 >/dev/null || fail "pause to be accepted" "exit status $?"
echo "a fixed-time break made due in 10 minutes, the clock set back: ok"

made_due=$(date +%s)
"$CTL" make-due Micro 15 >/dev/null || fail "make-due to be accepted" "exit status $?"
wait_for 'near "$(until_due)" $((900 - $(since "$made_due"))) 5' 20 ||
  fail "the Micro break due in 15 minutes less $(since "$made_due") s" "in $(until_due 2>&1) s"

# Between breaks: an hour back.
# Real seconds pass meanwhile (slowly on a busy machine): what is left goes down by them alone.
left_then=$(until_due) then=$(date +%s)
left_now() { echo $((left_then - ($(date +%s) - then))); }
set_offset "-1h" -3600
# A pass and its save later (the due date on disk first moves on the clock's hour).
expect_clock "back by 3600"
sleep 3
wait_for 'near "$(until_due)" "$(left_now)" 5' 20 ||
  fail "the Micro break still due in $(left_now) s" "in $(until_due 2>&1) s"
echo "clock set back between breaks: ok"

# During a break: two hours forward.
made_due=$(date +%s)
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "the break"
shown_at=$(date +%s)
set_offset "+1h" 3600
expect_clock "forward by 7200"
expect_nothing_shown "the break to end within 20 s" 400
expect_state '["counts"]["totalDone"]' 1
grep -q "was asleep since" "$LOG" && fail "no sleep taken for the clock change" "$(grep asleep "$LOG")"
duration=$(state '["counts"]["todayDuration"]')
near "$duration" 10 10 || fail "the break's real length (about 10 s) counted" "$duration s"
# An interval from its start, which lies between the make-due and the window seen (many seconds
# apart on a busy machine); the countdown stands while the user is away, so it may be later still.
due_again() { python3 -c "import sys; sys.exit(0 if 900 - $(since "$made_due") - 2 <= $(until_due) <= 905 else 1)"; }
wait_for due_again 20 ||
  fail "the Micro break due again 15 minutes after it started, $(since "$made_due") to $(since "$shown_at") s ago" \
    "in $(until_due 2>&1) s"
kill -0 "$LUMIVEX_PID" 2>/dev/null || fail "lumivex to keep running" "it has ended"
echo "clock set forward during a break: ok"

# A pause keeps what is left of it.
"$CTL" pause Micro 30 >/dev/null || fail "pause to be accepted" "exit status $?"
wait_for '"$CTL" status Micro | grep -q paused' 20 || fail "Micro paused" "$("$CTL" status Micro 2>&1)"
set_offset "+2h" 7200
sleep 2
"$CTL" status Micro | grep -q paused || fail "Micro still paused after the clock moved an hour on" "$("$CTL" status Micro 2>&1)"
expect_clock "forward by 3600"
"$CTL" resume Micro >/dev/null || fail "resume to be accepted" "exit status $?"
echo "a pause across a change of the clock: ok"

# A postpone in the same moment as a change of ten hours: a minute to its due date, 15 more.
"$CTL" make-due Micro 1 >/dev/null || fail "make-due to be accepted" "exit status $?"
wait_for 'near "$(until_due)" 60 5' 20 || fail "the Micro break due in a minute" "in $(until_due 2>&1) s"
set_offset "+12h" 43200
postponed=$(date +%s)
"$CTL" postpone Micro 15 >/dev/null || fail "postpone to be accepted" "exit status $?"
sleep 2
wait_for 'near "$(until_due)" $((960 - $(since "$postponed"))) 10' 20 ||
  fail "the Micro break due in 16 minutes less $(since "$postponed") s" "in $(until_due 2>&1) s"
echo "a postpone in the moment of a change of the clock: ok"

# Started again in a zone half an hour off the one its states were saved under (TZ): the fixed-time
# break is due at its minute past the hour in the new zone, half an hour earlier or later, its
# next slot as before; the start starts no break.
"$CTL" resume Stretch >/dev/null || fail "resume to be accepted" "exit status $?"
"$CTL" reset Stretch >/dev/null || fail "reset to be accepted" "exit status $?"
wait_for 'near "$(until_due Stretch)" 3600 1800' 20 || fail "Stretch due at its next minute" "in $(until_due Stretch 2>&1) s"
stretch_due=$(field_of Stretch '["dates"]["nextDue"]') stretch_starts=$(field_of Stretch '["counts"]["totalStart"]')
end_lumivex_at_exit
# Half an hour off the zone the program ran in.
ZONE=$(python3 -c "import time; print('UTC' if (-time.timezone // 60) % 60 == 30 else 'Asia/Kolkata')")
LD_PRELOAD=$FAKETIME_LIBRARY TZ=$ZONE "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
wait_for '"$CTL" status Stretch' || fail "lumivexctl to reach the program started again" "$("$CTL" status Stretch 2>&1 | head -3)"
# Moved by half an hour, to the same minute of the new zone's clock.
moved() {
  python3 - "$stretch_due" "$(field_of Stretch '["dates"]["nextDue"]')" "$ZONE" <<'PY'
import datetime, sys, zoneinfo
parse = lambda text: datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)
old, new, zone = parse(sys.argv[1]), parse(sys.argv[2]), zoneinfo.ZoneInfo(sys.argv[3])
sys.exit(0 if abs((new - old).total_seconds()) == 1800 and new.astimezone(zone).minute == old.astimezone().minute else 1)
PY
}
wait_for moved 100 || fail "Stretch due at its minute in $ZONE, half an hour from $stretch_due" \
  "$(field_of Stretch '["dates"]["nextDue"]')"
[ "$(field_of Stretch '["counts"]["totalStart"]')" = "$stretch_starts" ] || fail "no break started by the zone" \
  "$(field_of Stretch '["counts"]')"
echo "a fixed-time break saved under another zone: ok"

# One statistics record per date in the zone the program now runs in, whichever zone made it: the
# launch's catch-up and the postpone below record into the day begun in the other zone.
one_record_a_date() {
  python3 - "$GROUP/Library/Statistics.lvstats" "$ZONE" <<'PY'
import collections, datetime, json, sys, zoneinfo
zone = zoneinfo.ZoneInfo(sys.argv[2])
dates = [datetime.datetime.strptime(day["date"], "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)
         .astimezone(zone).date() for day in json.load(open(sys.argv[1]))]
twice = [d for d, n in collections.Counter(dates).items() if n > 1]
print(" ".join(map(str, twice)))
sys.exit(1 if twice else 0)
PY
}

# Postponed 15 minutes from its minute past the hour (a quarter hour off it, as a slot of another
# zone would be), then quit and started again in the same zone: the postpone holds.
"$CTL" reset Stretch >/dev/null || fail "reset to be accepted" "exit status $?"
wait_for 'near "$(until_due Stretch)" 3600 1800' 20 || fail "Stretch due at its next minute" "in $(until_due Stretch 2>&1) s"
slot=$(field_of Stretch '["dates"]["nextDue"]')
"$CTL" postpone Stretch 15 >/dev/null || fail "postpone to be accepted" "exit status $?"
wait_for '[ "$(field_of Stretch "[\"dates\"][\"nextDue\"]")" != "$slot" ]' 20 || fail "Stretch postponed" "due $slot still"
postponed_due=$(field_of Stretch '["dates"]["nextDue"]')
python3 -c "import datetime as d, sys; p = lambda t: d.datetime.strptime(t, '%Y-%m-%dT%H:%M:%SZ')
sys.exit(0 if (p('$postponed_due') - p('$slot')).total_seconds() == 900 else 1)" ||
  fail "Stretch due 15 minutes after its slot $slot" "$postponed_due"
wait_for one_record_a_date 20 || fail "one statistics record a date in $ZONE" "twice: $(one_record_a_date)"
end_lumivex_at_exit
LD_PRELOAD=$FAKETIME_LIBRARY TZ=$ZONE "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
wait_for '"$CTL" status Stretch' || fail "lumivexctl to reach the program started again" "$("$CTL" status Stretch 2>&1 | head -3)"
# A pass and its save.
sleep 3
[ "$(field_of Stretch '["dates"]["nextDue"]')" = "$postponed_due" ] ||
  fail "Stretch still due at $postponed_due after the restart" "$(field_of Stretch '["dates"]["nextDue"]')"
one_record_a_date || fail "one statistics record a date in $ZONE" "twice: $(one_record_a_date)"
echo "a postponed slot across a restart, one record a date: ok"

# Berlin's autumn night with a limit of one postpone an hour: one at 02:00 summer time, and one an
# hour later at 02:00 winter time, in the hour the night repeats, which is a new hour; a second one
# in that hour is refused.
end_lumivex_at_exit
python3 - "$GROUP/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config["controls"].update(limitPostpone=True, postponeLimit=1, postponeLimitKind="hour")
json.dump(config, open(sys.argv[1], "w"), indent=4, sort_keys=True)
PY
# 02:00:05 summer time is 00:00:05 UTC: a year or more back.
night=$(($(date -u -d '2025-10-26 00:00:05' +%s) - $(date +%s)))
set_offset "$night" "$night"
LD_PRELOAD=$FAKETIME_LIBRARY TZ=Europe/Berlin "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program started again" "$("$CTL" status Micro 2>&1 | head -3)"
"$CTL" postpone Micro 5 >/dev/null || fail "a postpone in the first 02:00 hour to be accepted" "exit status $?"
set_offset "$((night + 3600))" "$((night + 3600))"
expect_clock "forward by 3600"
answer=$("$CTL" postpone Micro 5 2>&1) || fail "a postpone in the repeated 02:00 hour to be accepted" "$answer"
# Refused by its answer (exit 1, the limit's words), not by any failure: a timeout exits 3.
refusal=0; answer=$("$CTL" postpone Micro 5 2>&1) || refusal=$?
[ "$refusal" = 1 ] && [[ $answer == *"cannot be postponed with its current schedule or postpone limits"* ]] ||
  fail "a second postpone in the repeated hour to be refused for its limit" "exit status $refusal: $answer"
echo "a limit of a postpone an hour in the hour a night repeats: ok"
