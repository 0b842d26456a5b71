#!/usr/bin/env bash
# Desktop services that die under the running program, inside tests/e2e-env.sh. The Micro break of the
# shared home speaks, plays a sound and shows a notification as it starts; each break is skipped once
# what it is watched for has happened. The speech server is killed: two breaks run, each logs that its
# text was not spoken, lumivex goes on; a speech server is started again and the next break speaks.
# Then the sound server (and the notification server) go: two breaks again, each failure logged; with
# them back the next break logs no failure. Last, the speech server is killed between breaks and
# started again: the next break speaks, with no failure logged.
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
# Long enough for a slow machine's speech server: a text not begun by its break's end is let go.
services_home services-home 900
start_lumivex
trap stop_started EXIT
# Half a second of the sink's sound, as it plays: silence once nothing plays into it.
sink_silent() {
  local heard=$E2E_ENV_DIR/sink.raw
  timeout 5 parec -d test_sink.monitor --raw --format=s16le --rate=44100 --channels=2 2>/dev/null |
    head -c 88200 >"$heard" || true
  [ "$(stat -c %s "$heard")" = 88200 ] && cmp -s "$heard" <(head -c 88200 /dev/zero)
}
# A server goes once the last break's text has been spoken to its end (a skipped break's text is spoken
# on): cut short, lumivex logs that text as not spoken too, a line the counts below do not expect.
stop_server() {
  if pactl info >/dev/null 2>&1; then
    wait_for sink_silent 200 || fail "the last break's speech to end before $1 is stopped" "the sink still plays"
    sleep 1
  fi
  local pid
  pid=$(server_pid "$1") || fail "a $1 of the test desktop to stop" "none"
  kill -KILL "$pid"
  wait_for '! running '"$pid" 200 || fail "$1 ($pid) to end" "still running"
}
count() { grep -cF "$1" "$LOG" || true; }
# A text not spoken is logged with its reason, failed or let go of: either way this line begins so.
SPEECH_FAILED='Speak Text "Time for a short break."'
SOUND_FAILED='Unable to play the sound of action SOUND'
NOTE_FAILED='Unable to display notification action:'
BEGUN=0
# One break, from its start until what it is watched for, then skipped: with "speech", until the
# speech server played into the sink; else until the log has as many lines of each text as given
# ("<count> <text>" arguments). The first speech lists the engine's voices (more than a thousand),
# which takes minutes under the sanitizers on a loaded machine, as does a server started again.
LIMIT=300
run_break() {
  BEGUN=$((BEGUN + 1))
  local began skipped
  skipped=$(state '["counts"]["totalSkip"]' 2>/dev/null || echo 0)
  # The user is at the computer: a long wait for a failure line must not leave them idle for a minute.
  user_at_work
  "$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
  began=$SECONDS
  watched() {
    [ "$(grep -c "Beginning Micro break" "$LOG")" -ge "$BEGUN" ] || return 1
    if [ "${1:-}" = speech ]; then speech_heard; return; fi
    while [ $# -ge 2 ]; do [ "$(count "$2")" -ge "$1" ] || return 1; shift 2; done
  }
  until watched "$@"; do
    alive
    [ $((SECONDS - began)) -le $LIMIT ] || fail "break $BEGUN to begin and then: ${*:-nothing} within $LIMIT s" \
      "begun: $(grep -c "Beginning Micro break" "$LOG"); $(grep -F -e "Speech engine" -e "Speak Text" -e "Unable to" "$LOG" | tail -3)"
    user_at_work
    sleep 0.2
  done
  "$CTL" skip >/dev/null || fail "break $BEGUN to be skipped" "exit status $?"
  SKIPPED_WANT=$((skipped + 1))
  wait_for '[ "$(state "[\"counts\"][\"totalSkip\"]")" = "$SKIPPED_WANT" ]' 2400 ||
    fail "break $BEGUN to end, skipped" "counts: $(state '["counts"]' 2>&1)"
  wait_break_program_gone "break $BEGUN"
  echo "break $BEGUN: ${*:-begun}, after $((SECONDS - began)) s"
  alive
}
# Lines that come after the break was watched for are waited for a few seconds, then counted.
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
run_break 1 "$SPEECH_FAILED"
expect_count 1 "$SPEECH_FAILED" "after the first break without a speech server"
run_break 2 "$SPEECH_FAILED"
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
# Each break's failures are waited for before it is skipped: stopping the sound server can keep the
# engine's thread waiting on the speech server for seconds.
run_break 3 "$SPEECH_FAILED" 1 "$SOUND_FAILED" 1 "$NOTE_FAILED"
expect_count 3 "$SPEECH_FAILED" "after the first break without a sound server"
run_break 4 "$SPEECH_FAILED" 2 "$SOUND_FAILED" 2 "$NOTE_FAILED"
expect_count 4 "$SPEECH_FAILED" "after two breaks without a sound server"
expect_count 2 "$SOUND_FAILED" "after two breaks without a sound server"
expect_count 2 "$NOTE_FAILED" "after two breaks without a notification server"
echo "breaks 5 and 6 without sound and notification servers: lumivex runs, each failure logged"

start_sound
start_notifications
# speech-dispatcher does not outlive its sound server: its next utterance aborts it (its sound module
# writes to the dead connection), sooner or later. It is started again with the sound server, as a
# session starts its services again.
if pid=$(server_pid speech-dispatcher); then
  kill -KILL "$pid"
  wait_for '! running '"$pid" 200 || fail "speech-dispatcher ($pid) to end" "still running"
fi
start_speech
run_break speech
expect_count 4 "$SPEECH_FAILED" "once the servers are back"
expect_count 2 "$SOUND_FAILED" "once the servers are back"
expect_count 2 "$NOTE_FAILED" "once the servers are back"
echo "break 7, the servers back: spoken, no failure logged"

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
