#!/usr/bin/env bash
# Desktop services that die under the running program, inside tests/e2e-env.sh. The Micro break of the
# shared home, one second long, speaks, plays a sound and shows a notification as it starts. The speech
# server is killed: two breaks run, each logs its speech failure, lumivex goes on; a speech server is
# started again and the next break speaks. Then the sound server (and the notification server) go: two
# breaks again, each failure logged; with them back the next break logs no failure. Last, the speech
# server is killed between breaks and started again: the next break speaks, with no failure logged.
# usage: desktop-services-die.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
# As scripts/run-tests has it, also when run by hand: the checked strstr makes the speech server's
# client library take minutes over its long voice list.
case ${ASAN_OPTIONS:-} in *intercept_strstr=0*) ;; *)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}:intercept_strstr=0 ;; esac
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"

# shellcheck source=services.sh
. "$(dirname "$0")/services.sh"
services_home services-home 1
start_lumivex
trap stop_started EXIT
stop_server() {
  local pid
  pid=$(server_pid "$1") || fail "a $1 of the test desktop to stop" "none"
  kill -KILL "$pid"
  wait_for '! running '"$pid" 200 || fail "$1 ($pid) to end" "still running"
}
count() { grep -cF "$1" "$LOG" || true; }
SPEECH_FAILED='Speak Text "Time for a short break.":'
SOUND_FAILED='Unable to play the sound of action SOUND'
NOTE_FAILED='Unable to display notification action:'
DONE=0
# One break through to its end; with "speech", also until the speech server played into the sink.
# The first speech lists the engine's voices (more than a thousand), which takes a while under the
# sanitizers: a minute is allowed for it, half a minute for the others.
LIMIT=60
run_break() {
  DONE=$((DONE + 1))
  HEARD=
  # The user is at the computer: a long wait for a failure line must not leave them idle for a minute.
  user_at_work
  "$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
  local began=$SECONDS
  until [ "$(state '["counts"]["totalDone"]' 2>/dev/null)" = "$DONE" ] && { [ "${1:-}" != speech ] || [ -n "$HEARD" ]; }; do
    speech_heard && HEARD=yes
    alive
    [ $((SECONDS - began)) -gt $LIMIT ] && fail "break $DONE to end and count${1:+ and to be spoken} within $LIMIT s" \
      "totalDone $(state '["counts"]["totalDone"]' 2>&1), spoken: ${HEARD:-no}; $(grep -F -e "Speech engine" -e "Speak Text" "$LOG" | tail -3)"
    sleep 0.05
  done
  LIMIT=30
  echo "break $DONE done$([ -n "$HEARD" ] && echo ", spoken,") after $((SECONDS - began)) s"
  alive
}
# Failures are found by the speech engine's own thread and the sound check, so their lines may come
# a moment after the break ended: waited for (by default a few seconds), then counted.
expect_count() {
  COUNT_WANT=$1 COUNT_TEXT=$2
  wait_for '[ "$(count "$COUNT_TEXT")" -ge "$COUNT_WANT" ]' "${COUNT_WAIT:-100}" || true
  local seen; seen=$(count "$2")
  [ "$seen" = "$1" ] || fail "$1 log lines with \"$2\" $3" "$seen: $(grep -F -e "$2" -e "Speech engine" "$LOG" | tail -5)"
}

run_break speech
expect_count 0 "$SPEECH_FAILED" "with every service running"
echo "break 1, every service running: spoken"

stop_server speech-dispatcher
run_break
expect_count 1 "$SPEECH_FAILED" "after the first break without a speech server"
run_break
expect_count 2 "$SPEECH_FAILED" "after the second break without a speech server"
expect_count 0 "$SOUND_FAILED" "while the sound server runs"
expect_count 0 "$NOTE_FAILED" "while the notification server runs"
echo "breaks 2 and 3 without a speech server: lumivex runs, each failure logged"

start_speech
run_break speech
expect_count 2 "$SPEECH_FAILED" "once the speech server is back"
echo "break 4, the speech server back: spoken"

stop_server pulseaudio
stop_server dunst
# Each break's failure is counted before the next break: the speech of break 4 may still be playing
# when the sound server goes, and stopping it can keep the engine's thread waiting on the speech server
# for seconds. A next break's speech meanwhile would take the place of this one's, unspoken and untold.
# The engine answers every utterance within its bound of 60 s, failing it if need be.
run_break
COUNT_WAIT=1300 expect_count 3 "$SPEECH_FAILED" "after the first break without a sound server"
run_break
COUNT_WAIT=1300 expect_count 4 "$SPEECH_FAILED" "after two breaks without a sound server"
expect_count 2 "$SOUND_FAILED" "after two breaks without a sound server"
expect_count 2 "$NOTE_FAILED" "after two breaks without a notification server"
echo "breaks 5 and 6 without sound and notification servers: lumivex runs, each failure logged"

start_sound
start_notifications
# speech-dispatcher may have ended with the sound server, as it does without one to play to.
server_pid speech-dispatcher >/dev/null || start_speech
run_break
expect_count 4 "$SPEECH_FAILED" "once the servers are back"
expect_count 2 "$SOUND_FAILED" "once the servers are back"
expect_count 2 "$NOTE_FAILED" "once the servers are back"
echo "break 7, the servers back: no failure logged"

# Killed between breaks, while nothing is spoken, and started again: lumivex learns of it only from
# the next utterance, which must still be spoken and end without a failure. What the breaks before
# logged late is left out: only the lines from here on count.
sleep 5
MARK=$(wc -l <"$LOG")
stop_server speech-dispatcher
start_speech
sleep 2
run_break speech
# Its end (and a failure, were there one) is told once the utterance was played out.
sleep 5
FAILED_AGAIN=$(tail -n +"$((MARK + 1))" "$LOG" | grep -F -e "$SPEECH_FAILED" -e "Speech engine" || true)
[ "$(grep -cF "$SPEECH_FAILED" <<<"$FAILED_AGAIN")" = 0 ] ||
  fail "no speech failure once the speech server killed between breaks is back" "$FAILED_AGAIN"
echo "break 8, the speech server killed between breaks and back: spoken, no failure"
