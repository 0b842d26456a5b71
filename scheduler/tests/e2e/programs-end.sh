#!/usr/bin/env bash
# Every way either program stops or ends, in every stage of a break, run inside tests/e2e-env.sh: one
# row of the table below per case, several rows at once on the one desktop. Each row has a home, a
# runtime folder, a session bus and a tray host of its own (lumivexctl finds the program by its bus
# name, the break window program by the runtime folder), and tells its windows apart from the other
# rows' by the process that owns them.
#
# Stages: countdown (the break's clock runs), waiting (the break asks first: the panels wait for the
# user before it starts) and overtime (its length served, it waits for the user to end it).
# Ways: stop (SIGSTOP, three minutes pass on the stopped program's clocks through libfaketime, then
# SIGCONT), halt (SIGSTOP for 40 s of real time, longer than lumivex waits for a silent break window,
# then SIGCONT), term, int, kill, segv, abrt (signals) and quit (the tray menu's Quit).
# Expected:
# - goes-on: the stopped program goes on where it stood; the break counts once, with the time it
#   showed, not the stop.
# - again: the break window was lost before the length was served: it is given again, once, by a
#   fresh break window program, and counted once.
# - done: the length was served: the break counts done once (after a kill of lumivex, at its next
#   launch) and is not given again.
# - cut: lumivex ended before the length was served: the windows go with it, the break counts its
#   start alone and leaves no mark to count later (after a kill, the next launch counts nothing and
#   shows nothing).
# Each row checks the windows of its programs, the counts of the break's State.json and today's in
# Statistics.lvstats, and the lines lumivex logs when it gives a break again.
# usage: programs-end.sh <lumivex> <lumivexctl> <lumivex_app_tests> <log folder> [row filter (regex)]
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4 FILTER=${5:-}
FAKETIME_LIBRARY=$(find /usr/lib /usr/lib64 -name libfaketime.so.1 2>/dev/null | head -1)
[ -n "$FAKETIME_LIBRARY" ] || { echo "SKIP: libfaketime is not installed (Debian package faketime)"; exit 77; }
for tool in status-notifier-watcher gtk-sni-tray-standalone dbus-daemon flock jq; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
WINDOW_PROGRAM=$(dirname "$LUMIVEX")/lumivex-break
# Under the address sanitizer the preloaded library comes before its runtime; a crash leaves no core.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:disable_coredump=1
ulimit -c 0
# The rows share the desktop's sound server, which listens in its runtime folder.
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
rm -rf "$OUT"; mkdir -p "$OUT"

#   program        way   stage      expected
TABLE="
    lumivex-break  stop  countdown  goes-on
    lumivex-break  stop  waiting    goes-on
    lumivex-break  stop  overtime   goes-on
    lumivex-break  halt  countdown  goes-on
    lumivex-break  halt  waiting    goes-on
    lumivex-break  halt  overtime   goes-on
    lumivex-break  term  countdown  again
    lumivex-break  term  waiting    again
    lumivex-break  term  overtime   done
    lumivex-break  kill  countdown  again
    lumivex-break  kill  waiting    again
    lumivex-break  kill  overtime   done
    lumivex-break  segv  countdown  again
    lumivex-break  segv  waiting    again
    lumivex-break  segv  overtime   done
    lumivex-break  abrt  countdown  again
    lumivex-break  abrt  waiting    again
    lumivex-break  abrt  overtime   done
    lumivex        stop  countdown  goes-on
    lumivex        stop  waiting    goes-on
    lumivex        stop  overtime   goes-on
    lumivex        term  countdown  cut
    lumivex        term  waiting    cut
    lumivex        term  overtime   done
    lumivex        int   countdown  cut
    lumivex        int   waiting    cut
    lumivex        int   overtime   done
    lumivex        quit  countdown  cut
    lumivex        quit  waiting    cut
    lumivex        quit  overtime   done
    lumivex        kill  countdown  cut
    lumivex        kill  waiting    cut
    lumivex        kill  overtime   done
"
# The break's length in each stage: long enough in the countdown for the fault to land inside it
# under load; short where the length is only waited out. Waiting: the break starts by itself after
# the ask interval.
declare -A LENGTH=([countdown]=10 [waiting]=4 [overtime]=2)
ASK_SECONDS=15

# ---- One row ----

# Milliseconds, for limits.
now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
# Every wait has a limit in seconds and names what it waited for.
row_wait() { # <condition> <seconds> <what>
  local until=$(( $(now_ms) + $2 * 1000 ))
  until eval "$1" >/dev/null 2>&1; do
    [ "$(now_ms)" -lt "$until" ] || row_fail "$3 within $2 s" "$(row_seen)"
    sleep 0.1
  done
}
# What the row did and when (seconds since it started), for a failure to be read from its report.
note() { local t=$(( $(now_ms) - ROW_START )); printf '%d.%03d %s\n' $((t / 1000)) $((t % 1000)) "$*"; }
row_seen() { echo "windows: $(seen_windows_of $(row_window_pids)); counts: $(jq -c .counts "$STATE" 2>&1 | head -c 300)"; }
row_fail() {
  echo "FAILED [$ROW]: expected $1"; echo "  seen: $2"
  # Its own lines, not the status it logs every second.
  echo "--- lumivex log (last 40 lines but the status)"; grep -v '^Status: ' "$LOG" 2>/dev/null | tail -40 | cut -c1-300 || true
  local log
  for log in "$R"/window-*.log; do
    [ -f "$log" ] && { echo "--- $(basename "$log") (last 15 lines)"; tail -15 "$log"; }
  done
  exit 1
}
# The break window programs of this row that still run, by the runtime folder in their environment.
row_window_pids() { window_program_pids; }
row_break_shown() { break_shown_by $(row_window_pids); }
row_waiting_shown() { waiting_shown_by $(row_window_pids); }
row_nothing_shown() { nothing_shown_by $(row_window_pids); }
# The break's run state is read with jq: a Python start costs more than a poll may.
counts_are() { # <started> <done>
  jq -e --argjson started "$1" --argjson done "$2" \
    '.counts | .totalStart == $started and .totalDone == $done and .totalSkip == 0 and .totalPostpone == 0' \
    "$STATE" >/dev/null 2>&1
}
expect_counts() { # <started> <done> <when>
  COUNTS_WANT="$1 $2"
  row_wait 'counts_are $COUNTS_WANT' 10 "$3: the break counted $1 started, $2 done"
}
# The statistics hold today's counters of the break as its run state does (written a moment after).
statistics_match() {
  jq -e --slurpfile state "$STATE" '(.[-1].breaks.Micro) as $m | $state[0].counts as $c
    | $m.started == $c.todayStart and $m.done == $c.todayDone and $m.duration == $c.todayDuration' \
    "$STATISTICS" >/dev/null 2>&1
}
expect_statistics() {
  row_wait statistics_match 10 "the statistics to hold the break's counts for today ($(jq -c '.counts | {todayStart, todayDone, todayDuration}' "$STATE" 2>&1))"
}
expect_duration_between() { # <least> <most> <why>
  local seconds; seconds=$(jq .counts.totalDuration "$STATE")
  [ "$1" -le "$seconds" ] && [ "$seconds" -le "$2" ] || row_fail "a counted duration of $1 to $2 s ($3)" "$seconds s"
}
# Nothing of this row shown for $1 seconds, and no lost window on the way.
expect_not_given_again() {
  local until=$(( $(now_ms) + $1 * 1000 ))
  while [ "$(now_ms)" -lt "$until" ]; do
    row_nothing_shown || row_fail "the break not given again" "$(row_seen)"
    sleep 0.1
  done
}
GIVEN_AGAIN="Lost the break window: .*; trying again in 5 seconds|giving the break to a fresh one"
no_lost_window() {
  ! grep -qE "Lost the break window|$GIVEN_AGAIN" "$LOG" || row_fail "no lost break window" "$(grep -E "Lost the break window|$GIVEN_AGAIN" "$LOG")"
}

# A session bus with a status-notifier watcher and host of the row's own: the tray item and its menu
# are the program's as on any desktop, and lumivexctl reaches this row's program alone.
row_desktop() {
  cat >"$R/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$R</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$R/bus.conf" --nofork --print-address=3 3>"$R/bus.addr" 2>/dev/null & ROW_PIDS+=($!)
  row_wait '[ -s "$R/bus.addr" ]' 10 "the row's session bus"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$R/bus.addr"); export DBUS_SESSION_BUS_ADDRESS
  status-notifier-watcher >"$R/snw.log" 2>&1 & ROW_PIDS+=($!)
  row_wait 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true' \
    10 "the row's status-notifier watcher"
  gtk-sni-tray-standalone --bottom --end -s 16 >"$R/sni-host.log" 2>&1 & ROW_PIDS+=($!)
  row_wait 'gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true' \
    10 "the row's status-notifier host"
}
# The Micro break of the test home, its fades off, set up for the stage; no taskbar entry, which
# would open the settings window at each launch.
row_home() {
  mkdir -p "$GROUP"
  cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
  local settings=$GROUP/Library/Settings.lumivexsettings config=$GROUP/Items/Micro.lumivexbreak/Config.json
  jq '.options.showDockIcon = false' "$settings" >"$settings.new" && mv "$settings.new" "$settings"
  jq --arg stage "$STAGE" --argjson length "${LENGTH[$STAGE]}" --argjson ask "$ASK_SECONDS" '
    .schedule.durationInterval = {amount: $length, units: "second"}
    | .controls.beginningSeconds = 0 | .controls.endingSeconds = 0
    | if $stage == "waiting" then .schedule.due = "ask" | .schedule.dueAskInterval = {amount: $ask, units: "second"} else . end
    | if $stage == "overtime" then .controls.showEndWhenDone = true else . end' "$config" >"$config.new" &&
    mv "$config.new" "$config"
}
# lumivex, on its own clock file when it is the program stopped.
row_start_lumivex() {
  start_on_clock lumivex "$R/lumivex.faketime" "$LUMIVEX" "$LOG"
  LUMIVEX_PID=$!
  lumivex_reachable "the row's lumivex"
}
# Starts a program in the background, appending to a log (<program name> <clock file> <path> <log>):
# on libfaketime with the clock file of its own when it is the program the row stops (through env,
# which becomes the program, so that its process is the one stopped). $! is its process.
# File times stay real (NO_FAKE_STAT): a program that saw them moved would find every font cache of
# the machine out of date, scan the fonts again and write its moved times into the shared caches,
# and every other program starting then would do the same, waiting on each other's cache locks for
# many seconds (a break window program among them, taken for stuck).
start_on_clock() {
  if [ "$PROGRAM $WAY" = "$1 stop" ]; then
    env LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME_TIMESTAMP_FILE="$2" FAKETIME_NO_CACHE=1 NO_FAKE_STAT=1 "$3" >>"$4" 2>&1 &
  else
    "$3" >>"$4" 2>&1 &
  fi
}
# Its name on the bus first: polling lumivexctl itself would load the machine.
lumivex_reachable() {
  row_wait 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner com.zarvo.lumivex | grep -q true' \
    40 "$1 to own its name on the session bus"
  row_wait '"$CTL" status Micro' 20 "lumivexctl to reach $1"
}
# The break window program started here, so that its process (and clock) is the row's to stop;
# lumivex takes the running one rather than starting its own.
row_start_window_program() {
  start_on_clock lumivex-break "$R/window.faketime" "$WINDOW_PROGRAM" "$R/window-1.log"
  WINDOW_PID=$!
  row_wait '[ -S "$XDG_RUNTIME_DIR/lumivex/break.sock" ]' 20 "the break window program to listen"
}
# The tray menu's "Quit Lumivex", clicked as a status-notifier host does.
quit_from_tray_menu() {
  local item layout id
  item=$(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    sed -n "s/.*'\([^'/]*\)\(\/[^']*\)\?'.*/\1/p")
  [ -n "$item" ] || row_fail "the tray item registered" "none"
  layout=$(gdbus call --session --dest "$item" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
  id=$(grep -oE "\(([0-9]+), \{[^}]*'label': <'Quit Lumivex'>" <<<"$layout" | grep -oE '^\([0-9]+' | tr -d '(')
  [ -n "$id" ] || row_fail "a Quit Lumivex item in the tray menu" "$(head -c 400 <<<"$layout")"
  gdbus call --session --dest "$item" --object-path /MenuBar --method com.canonical.dbusmenu.Event -- \
    "$id" clicked '<0>' 0 >/dev/null
}
row_relaunch() {
  "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
  lumivex_reachable "lumivex started again"
}
row_end_lumivex() {
  kill "$LUMIVEX_PID" 2>/dev/null || true
  row_wait '! kill -0 "$LUMIVEX_PID"' 30 "lumivex to end on SIGTERM"
  wait "$LUMIVEX_PID" || row_fail "lumivex to exit with status 0" "exit status $?"
}
# The stopped program's clocks are moved on by $2 seconds while it stands still.
stop_and_continue() { # <pid> <clock file> <seconds> [command run meanwhile...]
  kill -STOP "$1"
  echo "+$3" >"$2"
  sleep 0.3
  "${@:4}"
  kill -CONT "$1"
}
said() { grep -q "$1" "$R/window-1.log"; }
# The stage is first read from the break window program's log, which costs little to poll; its
# windows are then looked at (while it stands still, when it is the one stopped: under load a look
# at the windows can take longer than a stage lasts).
reach_stage() {
  case $STAGE in
    countdown) row_wait 'said "Beginning Micro break"' 40 "the break's clock to start" ;;
    waiting) row_wait '[ "$(grep -c "control window position" "$R/window-1.log")" -ge 2 ]' 40 "the panels of the waiting break" ;;
    overtime) row_wait 'jq -e ".served != null" "$STATE"' 40 "lumivex to mark the break served" ;;
  esac
  note "in the $STAGE stage"
  # (A waiting break's panels fade in: seen before the stop.)
  [[ ! "$PROGRAM $WAY" =~ ^lumivex-break\ (stop|halt)$ ]] || [ "$STAGE" = waiting ] || return 0
  expect_stage_shown
}
expect_stage_shown() {
  case $STAGE in
    countdown|overtime) row_wait row_break_shown 10 "the break windows and panels on both screens" ;;
    # (The panels alone show at the end of a break too, as its windows go first.)
    waiting) row_wait 'row_waiting_shown && ! said "Starting Micro break"' 10 \
               "the panels waiting for the user on both screens, no break window" ;;
  esac
}
# The fault came while the break was still in its stage (under load the row may be late for it):
# it had not ended (or, waiting, started) by itself.
still_in_stage() {
  case $STAGE in
    countdown|overtime) ! said "Ending Micro break; finished: yes" ||
                          row_fail "the fault to land in the $STAGE stage" "the break had ended by itself" ;;
    waiting) ! said "Starting Micro break" || row_fail "the fault to land while the break waited" "the break had started by itself" ;;
  esac
}
# Past the fault, the time the break showed, by stage: its length, or (overtime) up to its end.
row_check_length() {
  case $STAGE in
    countdown|waiting) expect_duration_between "$((LENGTH[$STAGE] - 1))" "$((LENGTH[$STAGE] + 3))" "the length it showed" ;;
    overtime)
      if [ "$PROGRAM $WAY" = "lumivex stop" ]; then
        # The window showed the break all through lumivex's stop, which the stopped clock makes 180 s.
        expect_duration_between $((LENGTH[overtime] + 180)) $(($(date +%s) - OVERTIME_FROM + 181)) \
          "its length and the overtime the window showed, lumivex's stop included"
      elif [ "$PROGRAM $WAY" = "lumivex-break halt" ]; then
        # The 40 s the window stood still (for real) are no break time.
        note "counted $(jq .counts.totalDuration "$STATE") s of $(($(date +%s) - OVERTIME_FROM)) s since the start"
        expect_duration_between "${LENGTH[overtime]}" $(($(date +%s) - OVERTIME_FROM + 1 - 40)) \
          "its length and the overtime it showed, not the 40 s the window was stopped"
      else
        expect_duration_between "${LENGTH[overtime]}" $(($(date +%s) - OVERTIME_FROM + 1)) \
          "its length and the overtime it showed, not a stop of the window"
      fi ;;
  esac
}

stopped_in_stage() { still_in_stage; [ "$STAGE" = waiting ] || expect_stage_shown; }
row_window_program_ends() {
  local old=$WINDOW_PID
  case $WAY in
    stop|halt)
      if [ "$WAY" = stop ]; then
        stop_and_continue "$WINDOW_PID" "$R/window.faketime" 180 stopped_in_stage
        note "continued"
        # Three minutes on its clocks, and the real time it stood still besides.
        row_wait 'grep -qE "Was stopped for (1[89][0-9]|[2-9][0-9]{2})\.[0-9] seconds" "$R/window-1.log"' 10 \
          "the break window program to leave the stop out of the break"
      else
        # Stopped for real, past the time lumivex gives a silent window (the ask interval and 15 s):
        # the time it stood still is no silence of a running program.
        kill -STOP "$WINDOW_PID"
        note "stopped"
        sleep 40
        stopped_in_stage
        kill -CONT "$WINDOW_PID" 2>/dev/null ||
          row_fail "lumivex to leave the stopped break window program alone" \
            "it was ended while it stood still: $(grep -E "has not shown|Stopped the break window|runaway" "$LOG" | tail -2)"
        note "continued"
        row_wait 'grep -qE "Was stopped for (39|[4-9][0-9])\.[0-9] seconds" "$R/window-1.log"' 10 \
          "the break window program to leave the stop out of the break"
      fi
      case $STAGE in
        countdown|overtime) row_wait row_break_shown 10 "the break to go on where it stood" ;;
        waiting) row_wait row_waiting_shown 10 "the break to wait on for the user" ;;
      esac
      if [ "$STAGE" = overtime ]; then
        # Still in overtime, still one break: the user ends it by quitting.
        counts_are 1 0 || row_fail "the break not counted again (1 started, none done)" "$(row_seen)"
        sleep 0.5; row_wait row_break_shown 10 "the break to stay in overtime"
        row_end_lumivex
      fi
      row_wait row_nothing_shown 30 "the break to end"
      expect_counts 1 1 "once over"
      no_lost_window ;;
    term|kill|segv|abrt)
      kill -"${WAY^^}" "$WINDOW_PID"
      note "SIG${WAY^^} sent"
      still_in_stage
      row_wait '! kill -0 "$WINDOW_PID" || [ "$(awk "{print \$3}" /proc/$WINDOW_PID/stat)" = Z ]' 10 "the break window program to end on SIG${WAY^^}"
      wait "$WINDOW_PID" 2>/dev/null || true
      if [ "$EXPECTED" = done ]; then
        row_wait 'grep -q "had been served when its break window was lost" "$LOG"' 20 "lumivex to count the served break as its window went"
        row_wait row_nothing_shown 10 "the break windows to be gone"
        expect_counts 1 1 "after the window went"
      else
        # A window lost in the countdown comes back after a back-off; one that had not started the
        # break yet (it waited for the user) is handed to a fresh program at once.
        row_wait 'grep -qE "$GIVEN_AGAIN" "$LOG"' 20 "lumivex to log the lost window and that it gives the break again"
        case $STAGE in
          countdown) row_wait 'row_break_shown && [ "$(row_window_pids)" != "$old" ]' 40 "the break given again by a fresh break window program" ;;
          waiting) row_wait 'row_waiting_shown && [ "$(row_window_pids)" != "$old" ]' 40 "the break given again, waiting for the user, by a fresh break window program" ;;
        esac
        row_wait row_nothing_shown 40 "the break given again to end by itself"
        # Given again, it is still one break: one start, whichever stage the window was lost in.
        expect_counts 1 1 "once given again"
        [ "$(grep -cE "$GIVEN_AGAIN" "$LOG")" = 1 ] || row_fail "the break given again once" "$(grep -E "$GIVEN_AGAIN" "$LOG")"
      fi ;;
  esac
  row_check_length
  expect_statistics
  expect_not_given_again 2
  [[ "$STAGE $WAY" =~ ^overtime\ (stop|halt)$ ]] || row_end_lumivex
}

row_lumivex_ends() {
  case $WAY in
    stop)
      case $STAGE in
        countdown)
          still_in_stage
          stop_and_continue "$LUMIVEX_PID" "$R/lumivex.faketime" 180 \
            row_wait row_nothing_shown 30 "the break window program to end the break alone while lumivex stands still" ;;
        waiting)
          # Across the whole break: it starts, counts down and ends while lumivex stands still.
          still_in_stage
          stop_and_continue "$LUMIVEX_PID" "$R/lumivex.faketime" 360 \
            row_wait 'grep -q "Ended Micro break" "$R/window-1.log" && row_nothing_shown' 40 "the break to start and end by itself while lumivex stands still" ;;
        overtime)
          stop_and_continue "$LUMIVEX_PID" "$R/lumivex.faketime" 180 still_in_stage
          sleep 0.5
          row_wait row_break_shown 10 "the break to stay in overtime"
          counts_are 1 0 || row_fail "nothing counted by the stop (1 started, none done)" "$(row_seen)"
          row_end_lumivex
          row_wait row_nothing_shown 10 "the break windows to go with lumivex" ;;
      esac
      expect_counts 1 1 "once over"
      ! grep -q "was asleep since" "$LOG" || row_fail "no sleep taken for the stop" "$(grep "asleep" "$LOG")"
      no_lost_window
      row_check_length
      expect_statistics
      if [ "$STAGE" != overtime ]; then
        expect_not_given_again 2
        kill -0 "$LUMIVEX_PID" 2>/dev/null || row_fail "lumivex to keep running" "it has ended"
        row_end_lumivex
      fi
      return ;;
    term|int|kill) kill -"${WAY^^}" "$LUMIVEX_PID" ;;
    quit) quit_from_tray_menu ;;
  esac
  note "lumivex told to end ($WAY)"
  still_in_stage
  row_wait '! kill -0 "$LUMIVEX_PID"' 30 "lumivex to end"
  if [ "$WAY" = kill ]; then wait "$LUMIVEX_PID" 2>/dev/null || true
  else wait "$LUMIVEX_PID" || row_fail "lumivex to exit with status 0" "exit status $?"; fi
  row_wait row_nothing_shown 10 "the break windows to go with lumivex"
  row_wait '[ -z "$(row_window_pids)" ]' 15 "the break window program to quit once lumivex was gone"
  local started=1; [ "$STAGE" = waiting ] && started=0
  case $EXPECTED in
    done)
      if [ "$WAY" = kill ]; then counts_are 1 0 || row_fail "the killed lumivex to have counted the start alone" "$(row_seen)"
      else counts_are 1 1 || row_fail "the break counted done at the quit" "$(row_seen)"; fi ;;
    cut) counts_are "$started" 0 || row_fail "the break counted $started started, none done" "$(row_seen)" ;;
  esac
  # A quit leaves nothing for the next launch to count: no served mark. A kill may leave one, which
  # the next launch counts, once.
  if [ "$WAY" = kill ]; then
    row_relaunch
    [ "$EXPECTED" = cut ] || expect_counts 1 1 "after the next launch"
    expect_not_given_again 2
    row_end_lumivex
  fi
  case $EXPECTED in
    done) counts_are 1 1 || row_fail "the break counted done once" "$(row_seen)"
          row_check_length
          expect_statistics
          [ "$(grep -c "counted done" "$LOG")" = 1 ] || row_fail "one line for the count" "$(grep "counted done" "$LOG")" ;;
    cut) counts_are "$started" 0 || row_fail "nothing more counted" "$(row_seen)"
         [ ! -f "$STATISTICS" ] || jq -e '(.[-1].breaks.Micro.done // 0) == 0' "$STATISTICS" >/dev/null ||
           row_fail "no break done in the statistics" "$(jq -c '.[-1]' "$STATISTICS")"
         ! grep -q "counted done" "$LOG" || row_fail "nothing counted done" "$(grep "counted done" "$LOG")" ;;
  esac
  jq -e '.served == null' "$STATE" >/dev/null || row_fail "no served mark left" "$(jq -c .served "$STATE")"
}

run_row() {
  ROW="$PROGRAM $WAY $STAGE"
  R=$E2E_ENV_DIR/rows/$PROGRAM-$WAY-$STAGE
  mkdir -p "$R/home" "$R/run"; chmod 700 "$R/run"
  export HOME=$R/home XDG_RUNTIME_DIR=$R/run XDG_CONFIG_HOME=$R/home/.config XDG_CACHE_HOME=$R/home/.cache \
         XDG_DATA_HOME=$R/home/.local/share
  LOG=$R/lumivex.log GROUP=$XDG_DATA_HOME/com.zarvo.lumivex
  STATE=$GROUP/Items/Micro.lumivexbreak/State.json STATISTICS=$GROUP/Library/Statistics.lvstats
  echo "+0" >"$R/lumivex.faketime"; echo "+0" >"$R/window.faketime"
  ROW_PIDS=() LUMIVEX_PID= WINDOW_PID= ROW_START=$(now_ms)
  # Whatever happens, the row's programs end (a stopped one is continued first), and its logs stay.
  trap 'for pid in $LUMIVEX_PID $WINDOW_PID $(row_window_pids) "${ROW_PIDS[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
        mkdir -p "$OUT/$(basename "$R")" && cp "$R"/*.log "$OUT/$(basename "$R")/" 2>/dev/null || true' EXIT
  row_desktop
  note "session bus and tray host started"
  row_home
  row_start_lumivex
  note "lumivex started"
  row_start_window_program
  note "break window program started"
  # All the break could have shown is the time since it was asked for.
  OVERTIME_FROM=$(date +%s)
  "$CTL" make-due Micro 0 >/dev/null || row_fail "make-due to be accepted" "exit status $?"
  reach_stage

  if [ "$PROGRAM" = lumivex ]; then row_lumivex_ends; else row_window_program_ends; fi
  echo "$ROW: $EXPECTED: ok"
}

# ---- The table, several rows at once ----

PARALLEL=${PROGRAMS_END_PARALLEL:-$(( $(nproc) < 4 ? 4 : $(nproc) ))}
[ "$PARALLEL" -le 6 ] || PARALLEL=6
START=$(date +%s)
mapfile -t ROWS < <(sed -e 's/^ *//' -e '/^$/d' <<<"$TABLE" | { [ -n "$FILTER" ] && grep -E -- "$FILTER" || cat; })
[ "${#ROWS[@]}" -gt 0 ] || { echo "no row matches $FILTER" >&2; exit 2; }
echo "${#ROWS[@]} rows, $PARALLEL at once"
for row in "${ROWS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
  read -r PROGRAM WAY STAGE EXPECTED <<<"$row"
  name=$PROGRAM-$WAY-$STAGE
  (
    set +e
    ( set -e; run_row ) >"$OUT/$name.out" 2>&1
    status=$?
    [ $status = 0 ] || echo "FAILED [$PROGRAM $WAY $STAGE] (status $status)" >>"$OUT/$name.out"
    echo $status >"$OUT/$name.status"
    # One row's report at a time.
    flock "$OUT/.print" cat "$OUT/$name.out"
  ) &
done
wait
failed=0
for row in "${ROWS[@]}"; do
  read -r PROGRAM WAY STAGE EXPECTED <<<"$row"
  [ "$(cat "$OUT/$PROGRAM-$WAY-$STAGE.status" 2>/dev/null)" = 0 ] || { failed=$((failed + 1)); echo "failed: $row"; }
done
echo "${#ROWS[@]} rows in $(( $(date +%s) - START )) s, $failed failed"
[ "$failed" = 0 ]
