#!/usr/bin/env bash
# What the user did is on disk when it happens: lumivex killed (SIGKILL) at a point of the table below,
# started again, and the records read after that launch: the Activity day file, Statistics.lvstats and
# the break's State.json. The next launch goes on from the day's counts on disk (one more postpone
# after it counts one more), and the Activity log keeps the breaks taken before the kill, once.
# Run inside tests/e2e-env.sh; one row after the other, each with a home and a runtime folder of its own.
# usage: records-across-kills.sh <lumivex> <lumivexctl> <lumivex_app_tests> <log folder> [row filter (regex)]
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4 FILTER=${5:-}
for tool in jq; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
WINDOW_PROGRAM=$(dirname "$LUMIVEX")/lumivex-break
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:disable_coredump=1
ulimit -c 0
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
rm -rf "$OUT"; mkdir -p "$OUT"

# Kill points:
#   during-break      the break's clock runs
#   after-end         the break has just ended by its clock (counted done)
#   after-postpone    two postpones of the break made outside it (lumivexctl)
#   after-skip        two skips of the break made outside it (lumivex://break/micro/skip)
#   panel-postpone    the first postpone button pressed in the break's panel
#   closing-fade      the break's length shown, killed as it waits for the user to end it (counted done at
#                     launch); without a compositor its windows go at once, with no closing fade to land in
#   window-stopped    the break window program stopped (SIGSTOP) for a while in the break, which then ends
#   lumivex-stopped   lumivex stopped in the break until a while after the window ended it
#   window-killed     the break window program killed (SIGKILL) in the break, which a fresh one shows
#                     again from its beginning to its end: one break, started once
#   large-file        beside the break, a break whose Config.json is 50 MB (valid, with a 50 MB comment):
#                     it is left as it is, lumivexctl gets its answers and SIGTERM ends lumivex
# Rows of a date met again, with both programs on libfaketime (the row sets their clock through a file):
#   clock-back-midnight   a break at 22:00, the clock set on past midnight and a postpone there, then set
#                         back to 23:56 and a second break, killed in its closing fade, the next launch
#                         after midnight: the earlier date's Activity file and statistics record hold
#                         both breaks
#   zone-round-trip       a break in Berlin at 23:40, a postpone after a launch in Kolkata (the next date
#                         there), a break after a launch in Berlin again: Berlin's date holds both breaks
# Rows of every break filed once, in the day file of the date it began on and the statistics record of
# the date it counted on:
#   first-after-midnight  launched at 23:59:50, the first break after midnight: none in the day before
#   across-midnight       a 20 s break from 23:59:45: in the earlier date's file only
#   stopped-at-midnight   lumivex stopped in a break the window ends before midnight, until after it:
#                         in the earlier date's file only, counted done on that date
#   zone-while-running    Berlin, London, Berlin on one date, the zone changed as the system's settings
#                         change it (/etc/localtime replaced, TZ unset), a break in each: all three in
#                         that date's file and record
#   kiritimati            UTC at 21:00, a launch in Kiritimati (the next date there, 26 hours from UTC's
#                         west end), UTC again, a break at each launch; then Los Angeles and Sydney:
#                         each date's file and record hold its own breaks, and the records add up
#   traveller             two breaks in New York one day, one in Berlin the next, a launch in Tokyo the
#                         day after: both days keep their own records
# Every row with a break: its Activity entry lasts what the counters count.
TABLE="
during-break
after-end
after-postpone
after-skip
panel-postpone
closing-fade
window-stopped
lumivex-stopped
window-killed
large-file
clock-back-midnight
zone-round-trip
first-after-midnight
across-midnight
stopped-at-midnight
zone-while-running
kiritimati
traveller
"
# The break's length: long where the kill or the click must land inside it however slow the machine,
# short where it is waited out.
declare -A BREAK_SECONDS=([during-break]=120 [after-end]=10 [panel-postpone]=120 [after-postpone]=120 [after-skip]=120
                          [closing-fade]=10 [window-stopped]=15 [lumivex-stopped]=15 [window-killed]=8 [large-file]=120
                          [clock-back-midnight]=3 [zone-round-trip]=3 [first-after-midnight]=3 [across-midnight]=20
                          [stopped-at-midnight]=12 [zone-while-running]=3 [kiritimati]=3 [traveller]=3)
# The closing fade outlasts the kill however slow the machine, and ends within the wait for the break
# window program to follow lumivex; a stop lasts a third of the break or more.
declare -A ENDING_SECONDS=([closing-fade]=12 [clock-back-midnight]=12)
STOP_SECONDS=6
FAKETIME_LIBRARY=$(find /usr/lib /usr/lib64 -name libfaketime.so.1 2>/dev/null | head -1)

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
row_wait() { # <condition> <seconds> <what>
  local until=$(( $(now_ms) + $2 * 1000 ))
  until eval "$1" >/dev/null 2>&1; do
    [ "$(now_ms)" -lt "$until" ] || row_fail "$3 within $2 s" "$(row_seen)"
    sleep 0.1
  done
}
row_seen() {
  echo "counts: $(jq -c '.counts | {todayStart, todayPostpone, todaySkip, todayDone}' "$STATE" 2>&1 | head -c 300);" \
       "statistics: $(jq -c '.[-1].breaks.Micro' "$STATISTICS" 2>&1 | head -c 200);" \
       "activity breaks: $(activity_breaks 2>&1 | head -c 300)${DATE_DAY:+; $(date_seen "$DATE_DAY")}"
}
row_fail() {
  echo "FAILED [$ROW]: expected $1"; echo "  seen: $2"
  echo "--- lumivex log (last 40 lines)"; tail -40 "$LOG" 2>/dev/null || true
  [ -f "$R/window.log" ] && { echo "--- window log (last 15 lines)"; tail -15 "$R/window.log"; }
  exit 1
}
said() { grep -q "$1" "$R/window.log" 2>/dev/null; }

# Today's Activity day file, and its entries of the Micro break as "<start> <duration>" lines.
activity_file() { echo "$GROUP/Activity/$(date +%Y)/$(date +%m)/$(date +%d).lvactivity"; }
activity_breaks() { jq -r '.activity[] | select(.type == "break" and .name == "Micro") | "\(.date) \(.duration)"' "$(activity_file)"; }
activity_seconds() { jq -r '[.activity[] | select(.type == "break" and .name == "Micro") | .duration] | .[0]' "$(activity_file)"; }
# Today's counters of the break, in its run state and in the statistics.
state_count() { jq -e ".counts.$1" "$STATE"; }
statistics_count() { jq -e ".[-1].breaks.Micro.$1" "$STATISTICS"; }
expect_count() { # <State.json key> <statistics key> <value> <when>
  COUNT_STATE=$1 COUNT_STATISTICS=$2 COUNT_WANT=$3
  row_wait '[ "$(state_count "$COUNT_STATE")" = "$COUNT_WANT" ] && [ "$(statistics_count "$COUNT_STATISTICS")" = "$COUNT_WANT" ]' 20 \
    "$4: State.json $1 and the statistics' $2 to be $3"
}

row_home() {
  mkdir -p "$GROUP"
  cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
  local settings=$GROUP/Library/Settings.lumivexsettings config=$GROUP/Items/Micro.lumivexbreak/Config.json
  jq '.options.showDockIcon = false | .activity.trackBreaks = true' "$settings" >"$settings.new" && mv "$settings.new" "$settings"
  # For the panel, one button in its middle: the first postpone.
  jq --argjson length "${BREAK_SECONDS[$ROW]}" --arg row "$ROW" --arg ending "${ENDING_SECONDS[$ROW]:-0}" '
    .schedule.durationInterval = {amount: $length, units: "second"}
    | .controls.beginningSeconds = 0 | .controls.endingSeconds = ($ending | tonumber)
    | if $row == "panel-postpone" then .controls.showSkip = false | .controls.showPostpone2 = false else . end
    | if $row == "closing-fade" or $row == "clock-back-midnight" then .controls.showEndWhenDone = true else . end' \
    "$config" >"$config.new" && mv "$config.new" "$config"
  if [ "$ROW" = large-file ]; then
    mkdir -p "$GROUP/Items/Huge.lumivexbreak"
    head -c 50000000 /dev/zero | tr '\0' a >"$R/comment"
    jq --rawfile comment "$R/comment" '.info.comments = $comment' "$config" >"$GROUP/Items/Huge.lumivexbreak/Config.json"
    rm "$R/comment"
    HUGE_SUM=$(sha256sum <"$GROUP/Items/Huge.lumivexbreak/Config.json")
  fi
}
start_lumivex_row() {
  if [ -n "$PRIVATE_ETC" ]; then
    # The machine's zone as the system's settings keep it: /etc/localtime in a private copy of /etc, no TZ.
    unshare -m --propagation private bash -c 'mount --bind "$0" /etc && exec "$@"' "$PRIVATE_ETC" \
      env -u TZ $FAKE_CLOCK "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
  else
    env $FAKE_CLOCK "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
  fi
  row_wait 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner com.zarvo.lumivex | grep -q true' \
    40 "lumivex to own its name on the session bus"
  row_wait '"$CTL" status Micro' 20 "lumivexctl to reach lumivex"
}
start_window_program() {
  env $FAKE_CLOCK "$WINDOW_PROGRAM" >>"$R/window.log" 2>&1 & WINDOW_PID=$!
  row_wait '[ -S "$XDG_RUNTIME_DIR/lumivex/break.sock" ]' 20 "the break window program to listen"
}
kill_lumivex() {
  kill -KILL "$LUMIVEX_PID"
  wait "$LUMIVEX_PID" 2>/dev/null || true
  # The break window program follows it (a break it showed ends with it).
  row_wait '[ -z "$(window_program_pids)" ]' 20 "the break window program to quit once lumivex was gone"
}
end_lumivex() {
  kill "$LUMIVEX_PID" 2>/dev/null || true
  row_wait '! kill -0 "$LUMIVEX_PID"' 30 "lumivex to end on SIGTERM"
  wait "$LUMIVEX_PID" || row_fail "lumivex to exit with status 0" "exit status $?"
}
ctl() { "$CTL" "$@" >/dev/null || row_fail "lumivexctl $* to be accepted" "exit status $?"; }
url() { timeout 20 "$LUMIVEX" "$1" >>"$R/second.log" 2>&1 || row_fail "a second lumivex to hand $1 over" "exit status $?"; }
# The middle of the break's panel on screen 0, clicked as the user does.
press_panel_button() {
  local panel x y width height
  panel=$(helper_windows_of 0 $(window_program_pids) | grep -E "^($PANEL|$PANEL_WITH_MESSAGE)\+" | head -1)
  [ -n "$panel" ] || row_fail "the break's panel on screen 0" "$(seen_windows_of $(window_program_pids))"
  x=$(cut -d+ -f2 <<<"$panel"); y=$(cut -d+ -f3 <<<"$panel")
  # The button row lies 20 pixels above the panel's bottom edge, 34 high (a message's card above it).
  read -r width height < <(sed 's/+.*//; s/x/ /' <<<"$panel")
  xdotool mousemove --screen 0 $(( x + width / 2 )) $(( y + height - 37 )) click 1
}

run_row() {
  ROW=$1
  R=$E2E_ENV_DIR/rows/$ROW
  mkdir -p "$R/home" "$R/run"; chmod 700 "$R/run"
  export HOME=$R/home XDG_RUNTIME_DIR=$R/run XDG_CONFIG_HOME=$R/home/.config XDG_CACHE_HOME=$R/home/.cache \
         XDG_DATA_HOME=$R/home/.local/share
  LOG=$R/lumivex.log GROUP=$XDG_DATA_HOME/com.zarvo.lumivex
  STATE=$GROUP/Items/Micro.lumivexbreak/State.json STATISTICS=$GROUP/Library/Statistics.lvstats
  LUMIVEX_PID= WINDOW_PID= FAKE_CLOCK= DATE_DAY= PRIVATE_ETC=
  trap 'for pid in $LUMIVEX_PID $(window_program_pids); do kill "$pid" 2>/dev/null || true; done
        mkdir -p "$OUT/$ROW" && cp "$R"/*.log "$OUT/$ROW/" 2>/dev/null || true' EXIT
  row_home
  case $ROW in *midnight|zone-*|kiritimati|traveller) run_date_row; return ;; esac
  start_lumivex_row
  # The break comes only when asked for.
  ctl make-due Micro 60
  local started=0 postponed=0 skipped=0 done=0 breaks=0
  case $ROW in
    during-break|after-end|panel-postpone|closing-fade|window-stopped|lumivex-stopped|window-killed)
      start_window_program
      user_at_work
      ctl make-due Micro 0
      row_wait 'said "Beginning Micro break"' 60 "the break's clock to start"
      started=1 breaks=1
      expect_count todayStart started 1 "at the break's start"
      case $ROW in
        during-break) said "Ending Micro break" && row_fail "the kill to land in the break" "it had ended" ;;
        after-end)
          row_wait 'said "Ending Micro break; finished: yes"' $((BREAK_SECONDS[$ROW] + 30)) "the break to end by its clock"
          done=1
          row_wait '[ "$(state_count todayDone)" = 1 ]' 20 "the break counted done" ;;
        closing-fade)
          # Where no compositor runs the windows go at once, with no closing fade to land in: the
          # break waits for the user instead, its length served; lumivex has counted nothing yet.
          row_wait 'jq -e .served "$STATE"' $((BREAK_SECONDS[$ROW] + 30)) "lumivex to mark the break served in State.json"
          said "Ended Micro break" && row_fail "the kill to land in the closing fade" "the break had ended"
          done=1 ;;
        window-stopped)
          kill -STOP "$WINDOW_PID"; sleep "$STOP_SECONDS"; kill -CONT "$WINDOW_PID"
          row_wait 'said "Ending Micro break; finished: yes"' $((BREAK_SECONDS[$ROW] + 30)) "the break to end by its clock"
          done=1
          row_wait '[ "$(state_count todayDone)" = 1 ]' 20 "the break counted done" ;;
        lumivex-stopped)
          # Stopped until a while after the window ended the break: lumivex hears of the end late.
          kill -STOP "$LUMIVEX_PID"
          row_wait 'said "Ended Micro break"' $((BREAK_SECONDS[$ROW] + 30)) "the break to end by its clock"
          sleep "$STOP_SECONDS"; kill -CONT "$LUMIVEX_PID"
          row_wait 'said "Ending Micro break; finished: yes"' $((BREAK_SECONDS[$ROW] + 30)) "the break to end by its clock"
          done=1
          row_wait '[ "$(state_count todayDone)" = 1 ]' 20 "the break counted done" ;;
        window-killed)
          sleep 2
          kill -KILL "$WINDOW_PID"
          row_wait 'grep -q "Lost the break window" "$LOG"' 20 "lumivex to lose the break window"
          # lumivex starts a fresh one after a wait.
          row_wait '[ "$(state_count todayDone)" = 1 ]' $((BREAK_SECONDS[$ROW] + 60)) "the break shown again to its end"
          done=1 ;;
        panel-postpone)
          row_wait 'break_shown_by $(window_program_pids)' 20 "the break windows and panels"
          press_panel_button
          postponed=1
          row_wait '[ "$(state_count todayPostpone)" = 1 ]' 20 "the postpone pressed in the panel counted" ;;
      esac ;;
    after-postpone)
      ctl postpone Micro 1
      expect_count todayPostpone postponed 1 "after the first postpone"
      ctl postpone Micro 1
      postponed=2
      expect_count todayPostpone postponed 2 "after the second postpone" ;;
    after-skip)
      url "lumivex://break/micro/skip"
      expect_count todaySkip skipped 1 "after the first skip"
      url "lumivex://break/micro/skip"
      skipped=2
      expect_count todaySkip skipped 2 "after the second skip" ;;
  esac
  kill_lumivex
  echo "$ROW: killed"

  start_lumivex_row
  # What was on disk is today's: the next postpone counts one more, and nothing counts down.
  ctl postpone Micro 1
  expect_count todayPostpone postponed $((postponed + 1)) "after the postpone following the launch"
  [ "$(state_count todayStart)" = "$started" ] && [ "$(statistics_count started)" = "$started" ] ||
    row_fail "$started started, in State.json and the statistics" "$(row_seen)"
  [ "$(state_count todaySkip)" = "$skipped" ] && [ "$(statistics_count skipped)" = "$skipped" ] ||
    row_fail "$skipped skipped, in State.json and the statistics" "$(row_seen)"
  [ "$(state_count todayDone)" = "$done" ] && [ "$(statistics_count done)" = "$done" ] ||
    row_fail "$done done, in State.json and the statistics" "$(row_seen)"
  end_lumivex
  # The day file as the quit wrote it: the break taken before the kill is in it, once.
  [ "$(activity_breaks | wc -l)" = "$breaks" ] || row_fail "$breaks Micro break(s) in the Activity log" "$(row_seen)"
  if [ "$ROW" = after-end ]; then
    [ "$(activity_breaks | awk -v least=$((BREAK_SECONDS[$ROW] - 1)) '{print ($2 >= least)}')" = 1 ] ||
      row_fail "the break's entry with its length, ${BREAK_SECONDS[$ROW]} s" "$(row_seen)"
  fi
  if [ "$breaks" = 1 ]; then
    # As long as the counters say it was shown: the time a program stood still is no break time, and a
    # kill once it was served leaves it with what it showed. Within a second of the counters: the two
    # are written apart, and a kill in the closing fade on a busy machine has left them 10 and 11 s.
    within_a_second() { local d=$(($1 - $2)); [ "${d#-}" -le 1 ]; }
    within_a_second "$(activity_seconds)" "$(state_count todayDuration)" &&
      [ "$(state_count todayDuration)" = "$(statistics_count duration)" ] ||
      row_fail "the break's entry as long as State.json's todayDuration and the statistics' duration" \
               "entry $(activity_seconds) s, State.json $(state_count todayDuration) s, statistics $(statistics_count duration) s"
  fi
  if [ "$ROW" = large-file ]; then
    [ "$(sha256sum <"$GROUP/Items/Huge.lumivexbreak/Config.json")" = "$HUGE_SUM" ] ||
      row_fail "the large Config.json left as it was" "$(ls -l "$GROUP/Items/Huge.lumivexbreak")"
    grep -q 'Break package "Huge.lumivexbreak" has a Config.json that cannot be read; leaving it as it is' "$LOG" ||
      row_fail "the large Config.json's package said to be left as it is" "$(grep -i huge "$LOG" | cut -c1-200 | head -5)"
  fi
  # And what came before it in the killed run, which its start wrote.
  [ "$breaks" = 0 ] || jq -e '[.activity[] | select(.type == "scheduler" and .kind == "launch")] | length == 2' "$(activity_file)" >/dev/null ||
    row_fail "both launches in the Activity log" "$(jq -c '[.activity[] | .kind // .type]' "$(activity_file)")"
  echo "$ROW: ok"
}

# The programs' clock (libfaketime): set to a local time of the zone TZ names, then running on.
set_clock() { # <time, as date -d reads it>
  CLOCK_AT=$(date -d "$1" +%s)
  printf '%+d\n' $((CLOCK_AT - $(date +%s))) >"$R/faketime"
}
# The date of the programs' clock in the zone TZ names, as the Activity folder's path and as the
# statistics record's key (local noon in UTC).
clock_date() { date -d "@$(($(date +%s) + $(cat "$R/faketime")))" +%F; }
day_file() { echo "$GROUP/Activity/${1//-//}.lvactivity"; }
day_breaks() { jq '[.activity[] | select(.type == "break" and .name == "Micro")] | length' "$(day_file "$1")"; }
record_of() { # <date> <key>
  jq -e --arg day "$(date -u -d "@$(date -d "$1 12:00" +%s)" +%FT%TZ)" \
    '[.[] | select(.date == $day)] | if length == 1 then .[0].breaks.Micro.'"$2"' else "\(length) records" end' "$STATISTICS"
}
date_seen() { # <date>
  echo "$1: Activity file $(day_breaks "$1" 2>&1 | head -c 100) Micro break(s);" \
       "statistics $(jq -c --arg day "$(date -u -d "@$(date -d "$1 12:00" +%s)" +%FT%TZ)" '.[] | select(.date == $day) | .breaks.Micro' "$STATISTICS" 2>&1 | head -c 300)"
}
# A break taken to its end; lumivex starts the break window program when none is running.
take_break() { # <what>
  TAKEN=$(jq .counts.totalDone "$STATE")
  user_at_work
  ctl make-due Micro 0
  row_wait '[ "$(jq .counts.totalDone "$STATE")" -gt "$TAKEN" ] || jq -e .served "$STATE" >/dev/null' \
    $((BREAK_SECONDS[$ROW] + 60)) "$1 to be served"
  # One that waits for the user to end it ends with its window program, served, so counted done.
  if [ "$(jq .counts.totalDone "$STATE")" -le "$TAKEN" ]; then
    for pid in $(window_program_pids); do kill -TERM "$pid" 2>/dev/null || true; done
  fi
  row_wait '[ "$(jq .counts.totalDone "$STATE")" -gt "$TAKEN" ]' 30 "$1 to be counted done"
}
# Micro breaks in a date's file, 0 without one; the statistics record that says it is of a date.
file_breaks() { if [ -f "$(day_file "$1")" ]; then day_breaks "$1"; else echo 0; fi; }
record_on() { # <date> <key>
  jq -e --arg day "$1" '[.[] | select(.day == $day)] | if length == 1 then .[0].breaks.Micro.'"$2"' // 0 elif length == 0 then 0 else "\(length) records" end' "$STATISTICS"
}
all_done() { jq '[.[] | .breaks.Micro.done // 0] | add' "$STATISTICS"; }
expect_dates() { # <what> <date>=<breaks>/<done>...
  local what=$1 item; shift
  # The Activity files first, then the records.
  for item in "$@"; do
    DATE_DAY=${item%%=*} DATE_BREAKS=${item#*=}; DATE_BREAKS=${DATE_BREAKS%/*}
    row_wait '[ "$(file_breaks "$DATE_DAY")" = "$DATE_BREAKS" ]' 20 "$what: $DATE_DAY's Activity file with $DATE_BREAKS Micro break(s)"
  done
  for item in "$@"; do
    DATE_DAY=${item%%=*} DATE_DONE=${item#*/}
    row_wait '[ "$(record_on "$DATE_DAY" done)" = "$DATE_DONE" ]' 20 "$what: the record of $DATE_DAY with $DATE_DONE done"
  done
}
# lumivex ended by SIGTERM: now and then LeakSanitizer reports a thread of Qt's network module still
# running at the exit (also with the programs before these rows), which fails the exit status; what
# these rows check is where breaks are filed.
leaks_not_checked() { export ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0; }
# A launch in the zone TZ names, with the clock at a time there; one break taken, then quit.
launch_break_quit() { # <zone> <time, or none to let the clock run on> <what>
  TZ=$1; [ -z "$2" ] || set_clock "$2"
  start_lumivex_row; ctl make-due Micro 60
  take_break "$3"
  end_lumivex
  row_wait '[ -z "$(window_program_pids)" ]' 20 "the break window program to quit with lumivex"
}
# The system's zone changed while lumivex runs: the link replaced, as the system's settings do it.
set_system_zone() { # <zone>
  ln -s "/usr/share/zoneinfo/$1" "$PRIVATE_ETC/localtime.new" && mv -T "$PRIVATE_ETC/localtime.new" "$PRIVATE_ETC/localtime"
  TZ=$1 ZONE_NOW=$1
  row_wait '[ "$(jq -r .dates.timeZone "$STATE")" = "$ZONE_NOW" ]' 30 "lumivex to take the zone $1"
}

expect_date() { # <date> <breaks> <done> <what>
  DATE_DAY=$1 DATE_BREAKS=$2 DATE_DONE=$3
  row_wait '[ "$(day_breaks "$DATE_DAY")" = "$DATE_BREAKS" ] && [ "$(record_of "$DATE_DAY" done)" = "$DATE_DONE" ]' 20 \
    "$4: $1's Activity file with $2 Micro break(s) and its statistics record with $3 done"
}

# A date met again: the records of the date first met keep all it held.
run_date_row() {
  [ -n "$FAKETIME_LIBRARY" ] || { echo "$ROW: SKIP (libfaketime is not installed)"; return; }
  FAKE_CLOCK="LD_PRELOAD=$FAKETIME_LIBRARY FAKETIME_TIMESTAMP_FILE=$R/faketime FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1"
  local first next
  case $ROW in
    clock-back-midnight)
      set_clock "22:00"; first=$(clock_date)
      start_lumivex_row; ctl make-due Micro 60
      take_break "the break at 22:00"
      expect_date "$first" 1 1 "after the break at 22:00"
      # Past midnight, where the new date is begun and written.
      set_clock "@$(($(date -d "$first 23:59:59" +%s) + 41))"; next=$(clock_date)
      row_wait 'grep -q "The clock was set forward" "$LOG"' 30 "lumivex to see the clock set on"
      ctl postpone Micro 1
      row_wait '[ "$(record_of "$next" postponed)" = 1 ]' 30 "the postpone counted on $next"
      # Back before midnight (room for a slow break before it), a break killed in its closing fade.
      set_clock "$first 23:56"
      row_wait 'grep -q "The clock was set back" "$LOG"' 30 "lumivex to see the clock set back"
      row_wait '[ -z "$(window_program_pids)" ]' 20 "the first break's window program to quit"
      start_window_program
      user_at_work
      ctl make-due Micro 0
      row_wait 'jq -e .served "$STATE"' $((BREAK_SECONDS[$ROW] + 60)) "lumivex to mark the break served in State.json"
      [ "$(jq .counts.totalDone "$STATE")" = 1 ] || row_fail "the kill to land in the closing fade" "the break had ended"
      # Both programs end with the served break: only the mark on disk is left to count it.
      kill -KILL "$LUMIVEX_PID"; wait "$LUMIVEX_PID" 2>/dev/null || true
      for pid in $(window_program_pids); do kill -KILL "$pid" 2>/dev/null || true; done
      row_wait '[ -z "$(window_program_pids)" ]' 20 "the break window program to be gone"
      [ "$(clock_date)" = "$first" ] || row_fail "the kill before midnight" "it was $(clock_date)"
      # Started again after midnight: the break is counted at the launch, on the date it was served.
      set_clock "@$(($(date -d "$first 23:59:59" +%s) + 31))"
      start_lumivex_row
      row_wait 'grep -q "counted done at launch" "$LOG"' 30 "the break counted done at launch"
      ctl postpone Micro 1
      row_wait '[ "$(record_of "$next" postponed)" = 2 ]' 30 "the postpone counted on $next"
      end_lumivex
      expect_date "$first" 2 2 "after the launch on $next"
      [ "$(record_of "$next" done)" = 0 ] || row_fail "nothing done on $next" "$(date_seen "$next")" ;;
    zone-round-trip)
      export TZ=Europe/Berlin
      set_clock "23:40"; first=$(clock_date)
      start_lumivex_row; ctl make-due Micro 60
      take_break "the break in Berlin"
      expect_date "$first" 1 1 "after the break in Berlin"
      end_lumivex
      row_wait '[ -z "$(window_program_pids)" ]' 20 "the break window program to quit with lumivex"
      TZ=Asia/Kolkata; next=$(clock_date)
      [ "$next" != "$first" ] || row_fail "a later date in Kolkata than $first" "$next"
      start_lumivex_row
      ctl postpone Micro 1
      row_wait '[ "$(record_of "$next" postponed)" = 1 ]' 30 "the postpone counted on $next in Kolkata"
      end_lumivex
      row_wait '[ -z "$(window_program_pids)" ]' 20 "the break window program to quit with lumivex"
      TZ=Europe/Berlin
      [ "$(clock_date)" = "$first" ] || row_fail "Berlin's date still $first" "$(clock_date)"
      start_lumivex_row
      take_break "the break in Berlin again"
      expect_date "$first" 2 2 "after the break in Berlin again"
      end_lumivex ;;
    first-after-midnight)
      leaks_not_checked
      set_clock "23:59:50"; first=$(clock_date)
      start_lumivex_row; ctl make-due Micro 60
      row_wait '[ "$(clock_date)" != "$first" ]' 30 "midnight"
      next=$(clock_date)
      take_break "the first break after midnight"
      end_lumivex
      expect_dates "the first break after midnight" "$first=0/0" "$next=1/1" ;;
    across-midnight)
      leaks_not_checked
      set_clock "23:59:35"; first=$(clock_date)
      start_lumivex_row; ctl make-due Micro 60
      row_wait '[ "$(date -d "@$(($(date +%s) + $(cat "$R/faketime")))" +%T)" \> "23:59:44" ]' 30 "23:59:45"
      take_break "the break across midnight"
      next=$(clock_date)
      [ "$next" != "$first" ] || row_fail "the break to end after midnight" "it ended on $next"
      end_lumivex
      expect_dates "the break across midnight" "$first=1/0" "$next=0/1" ;;
    stopped-at-midnight)
      leaks_not_checked
      set_clock "23:59:25"; first=$(clock_date)
      start_lumivex_row; ctl make-due Micro 60
      start_window_program
      user_at_work
      ctl make-due Micro 0
      row_wait 'said "Beginning Micro break"' 60 "the break's clock to start"
      row_wait '[ "$(state_count todayStart)" = 1 ]' 20 "lumivex to count the break's start"
      kill -STOP "$LUMIVEX_PID"
      row_wait 'said "Ended Micro break"' $((BREAK_SECONDS[$ROW] + 30)) "the window to end the break"
      [ "$(clock_date)" = "$first" ] || { kill -CONT "$LUMIVEX_PID"; row_fail "the window's end before midnight" "$(clock_date)"; }
      row_wait '[ "$(clock_date)" != "$first" ]' 40 "midnight, lumivex stopped"
      next=$(clock_date)
      kill -CONT "$LUMIVEX_PID"
      row_wait '[ "$(jq .counts.totalDone "$STATE")" = 1 ]' 30 "the break counted done"
      end_lumivex
      expect_dates "the break heard of after midnight" "$first=1/1" "$next=0/0" ;;
    zone-while-running)
      leaks_not_checked
      command -v unshare >/dev/null && unshare -m true 2>/dev/null || { echo "$ROW: SKIP (no mount namespace can be made here)"; return; }
      PRIVATE_ETC=$R/etc; mkdir -p "$PRIVATE_ETC"; cp -a /etc/. "$PRIVATE_ETC/" 2>/dev/null || true
      rm -f "$PRIVATE_ETC/timezone"; ln -sfn /usr/share/zoneinfo/Europe/Berlin "$PRIVATE_ETC/localtime"
      export TZ=Europe/Berlin
      set_clock "11:00"; first=$(clock_date)
      start_lumivex_row; ctl make-due Micro 60
      take_break "the break in Berlin"
      set_system_zone Europe/London
      take_break "the break in London"
      set_system_zone Europe/Berlin
      take_break "the break in Berlin again"
      [ "$(clock_date)" = "$first" ] || row_fail "all on $first" "$(clock_date)"
      end_lumivex
      expect_dates "a zone round trip on $first" "$first=3/3" ;;
    kiritimati)
      leaks_not_checked
      export TZ=UTC
      set_clock "21:00"; first=$(clock_date)
      launch_break_quit UTC "" "the break in UTC"
      TZ=Pacific/Kiritimati; next=$(clock_date)
      launch_break_quit Pacific/Kiritimati "" "the break in Kiritimati"
      launch_break_quit UTC "" "the break in UTC again"
      expect_dates "UTC, Kiritimati, UTC" "$first=2/2" "$next=1/1"
      # Los Angeles in the evening, Sydney the next date there.
      TZ=America/Los_Angeles
      launch_break_quit America/Los_Angeles "$(date -d "$first 12:00 UTC" '+%F') 18:00" "the break in Los Angeles"
      local west east
      west=$(clock_date)
      TZ=Australia/Sydney; east=$(clock_date)
      launch_break_quit Australia/Sydney "" "the break in Sydney"
      [ "$(all_done)" = 5 ] || row_fail "5 done in all the records" "$(all_done) ($(jq -c '[.[] | {day, done: .breaks.Micro.done}]' "$STATISTICS"))"
      # Los Angeles' evening is UTC's first date, Sydney's morning Kiritimati's: each date's file and
      # record hold its breaks of both launches, each once.
      [ "$west" = "$first" ] && [ "$east" = "$next" ] || row_fail "Los Angeles on $first, Sydney on $next" "$west, $east"
      expect_dates "Los Angeles and Sydney after UTC and Kiritimati" "$first=3/3" "$next=2/2" ;;
    traveller)
      leaks_not_checked
      local ny berlin tokyo
      export TZ=America/New_York; set_clock "10:00"; ny=$(clock_date)
      start_lumivex_row; ctl make-due Micro 60
      take_break "the first break in New York"
      take_break "the second break in New York"
      end_lumivex
      row_wait '[ -z "$(window_program_pids)" ]' 20 "the break window program to quit with lumivex"
      berlin=$(date -d "$ny + 1 day" +%F)
      launch_break_quit Europe/Berlin "$berlin 09:00" "the break in Berlin"
      tokyo=$(date -d "$ny + 2 days" +%F)
      TZ=Asia/Tokyo; set_clock "$tokyo 09:00"
      start_lumivex_row
      ctl postpone Micro 1
      end_lumivex
      grep -q "already recorded" "$LOG" && row_fail "no records merged" "$(grep "already recorded" "$LOG")"
      [ "$(record_on "$ny" done)" = 2 ] && [ "$(record_on "$berlin" done)" = 1 ] && [ "$(all_done)" = 3 ] ||
        row_fail "2 done on $ny, 1 on $berlin" "$(jq -c '[.[] | {date, day, done: .breaks.Micro.done}]' "$STATISTICS")"
      TZ=America/New_York; [ "$(file_breaks "$ny")" = 2 ] || row_fail "2 breaks in $ny's file" "$(date_seen "$ny")"
      TZ=Europe/Berlin; [ "$(file_breaks "$berlin")" = 1 ] || row_fail "1 break in $berlin's file" "$(date_seen "$berlin")" ;;
  esac
  echo "$ROW: ok"
}

START=$(date +%s)
mapfile -t ROWS < <(sed -e 's/^ *//' -e '/^$/d' <<<"$TABLE" | { [ -n "$FILTER" ] && grep -E -- "$FILTER" || cat; })
[ "${#ROWS[@]}" -gt 0 ] || { echo "no row matches $FILTER" >&2; exit 2; }
failed=0
for row in "${ROWS[@]}"; do
  ( run_row "$row" ) >"$OUT/$row.out" 2>&1 || { failed=$((failed + 1)); echo "failed: $row"; }
  cat "$OUT/$row.out"
done
echo "${#ROWS[@]} rows in $(( $(date +%s) - START )) s, $failed failed"
[ "$failed" = 0 ]
