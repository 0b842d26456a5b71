#!/usr/bin/env bash
# Desktop services that go away between breaks and come back, inside tests/e2e-env.sh: each of the
# sound, notification and speech servers is killed and started again, or stopped (SIGSTOP) for a while
# and continued. The next break, made due a moment after the server is back, is the first request it
# gets: its sound must be played on the sink, its notification shown (its text as typed, & and < too)
# and its text spoken, with no failure logged. The Micro break of the shared home does all three as
# it starts, and is skipped once all three were seen: a text not begun by its break's end would be
# let go, and a speech server started again takes minutes to list its voices on a loaded machine.
# usage: desktop-services-back.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
# As scripts/run-tests has it, also when run by hand (see desktop-services-die.sh).
case ${ASAN_OPTIONS:-} in *intercept_strstr=0*) ;; *)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}:intercept_strstr=0 ;; esac
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# How long a stopped server stays stopped.
STOP_SECONDS=${SERVICES_STOP_SECONDS:-20}
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"

# shellcheck source=services.sh
. "$(dirname "$0")/services.sh"
services_home services-back-home 900
start_lumivex
trap stop_started EXIT

# The server goes away by the row's way and is back when this returns.
killed_then_started() { # <server>
  local pid
  pid=$(server_pid "$1") || fail "a $1 of the test desktop to kill" "none"
  kill -KILL "$pid"
  wait_for '! running '"$pid" 200 || fail "$1 ($pid) to end" "still running"
  case $1 in
    # The speech server does not outlive its sound server: its next utterance aborts it (its sound
    # module writes to the dead connection). It is started again with the sound server, as a session
    # starts its services again.
    pulseaudio) start_sound
                pid=$(server_pid speech-dispatcher) && kill -KILL "$pid" && wait_for '! running '"$pid" 200
                start_speech ;;
    dunst) start_notifications ;;
    speech-dispatcher) start_speech ;;
  esac
}
stopped_then_continued() { # <server>
  STOPPED=$(server_pid "$1") || fail "a $1 of the test desktop to stop" "none"
  kill -STOP "$STOPPED"
  sleep "$STOP_SECONDS"
  kill -CONT "$STOPPED"
  STOPPED=
}

# What the break's requests left behind: a new stream of lumivex's own on the sink, sound recorded from
# the speech server's stream (which stays on the sink between utterances), and a notification in dunst
# (shown or waiting).
streams() { # <speech|other>: the sink's inputs of the speech server or of anybody else, by index
  pactl list sink-inputs 2>/dev/null | awk -v want="$1" '/^Sink Input #/ {i = substr($3, 2)}
    /application.name = / {s = /speech-dispatcher-/ && !/dummy/; o = !/speech-dispatcher/
                           if ((want == "speech" && s) || (want == "other" && o)) print i}'
}
# A stream made since the break was asked for that is not the speech server's: the sound played. The
# sound server's own events are read, as a short sound's stream may be gone before a look at the
# sink finds it on a loaded machine.
EVENTS=$E2E_ENV_DIR/sink-events.txt
watch_streams() { : >"$EVENTS"; pactl subscribe >"$EVENTS" 2>/dev/null & SUBSCRIBER=$!; }
new_stream() {
  local speech
  speech=$(pactl list sink-inputs 2>/dev/null | awk '/^Sink Input #/ {i = substr($3, 2)} /application.name = "speech-dispatcher/ {print i}')
  grep -o "Event 'new' on sink-input #[0-9]*" "$EVENTS" | grep -o '[0-9]*$' | grep -vxF -f <(echo "${speech:-none}") | grep -q .
}
SPEECH_RECORDING=$E2E_ENV_DIR/speech.raw
record_speech() {
  local stream; stream=$(streams speech | head -1)
  [ -n "$stream" ] || return 1
  timeout "$LIMIT" parec --monitor-stream="$stream" --raw --format=s16le --rate=8000 --channels=1 >"$SPEECH_RECORDING" 2>/dev/null &
  RECORDER=$!
}
recorded_speech() {
  python3 -c 'import array, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("h", data[: len(data) // 2 * 2])
sys.exit(0 if samples and max(map(abs, samples)) > 300 else 1)' "$SPEECH_RECORDING"
}
# Those shown before the break go to the history first: dunst folds a notification like one on the
# screen into it, and the count would not move.
notifications() { # [history]: those gone to the history count too
  local n=0 kind
  for kind in displayed waiting ${1:-}; do n=$((n + $(dunstctl count "$kind" 2>/dev/null || echo 0))); done
  echo "$n"
}
failures_since() { tail -n +"$(($1 + 1))" "$LOG" | grep -e 'Unable to' -e 'Speak Text "' || true; }
DONE=0
# The first speech lists the speech server's voices, as does the first after the server came back:
# minutes under the sanitizers on a loaded machine.
LIMIT=300
next_break() { # <row>
  local mark began sound='' failed=''
  mark=$(wc -l <"$LOG")
  dunstctl close-all
  wait_for '[ "$(notifications)" = 0 ]' 100 || fail "$1: dunst to close what it showed" "$(notifications) shown"
  # On a loaded machine the break's notification may have been shown and timed out into the history
  # by the time the speech is heard.
  NOTES_BEFORE=$(notifications history)
  watch_streams
  RECORDER=
  : >"$SPEECH_RECORDING"
  SPEECH_BEFORE=$(streams speech)
  record_speech || true
  DONE=$((DONE + 1))
  user_at_work
  "$CTL" make-due Micro 0 >/dev/null || fail "$1: make-due to be accepted" "exit status $?"
  began=$SECONDS
  until [ -n "$sound" ] && [ -n "$RECORDER" ] && [ "$(grep -c "Beginning Micro break" "$LOG")" -ge "$DONE" ]; do
    [ -n "$RECORDER" ] || record_speech || true
    new_stream && sound=yes
    alive
    failed=$(failures_since "$mark")
    [ -z "$failed" ] || fail "$1: the first break after the server's return to play, notify and speak" "$failed"
    [ $((SECONDS - began)) -le $LIMIT ] || fail "$1: the break to begin, its sound played and the speech server's stream on the sink within $LIMIT s" \
      "begun: $(grep -c "Beginning Micro break" "$LOG"), played: ${sound:-no}, speech stream: ${RECORDER:-none}; $(tail -n +"$((mark + 1))" "$LOG" | tail -5)"
    sleep 0.05
  done
  wait_for '[ "$(notifications history)" -gt "$NOTES_BEFORE" ]' 1200 ||
    fail "$1: the break's notification shown by dunst" "none shown; $(cat "$E2E_ENV_DIR"/dunst*.log | tail -3)"
  # Closed, it is in the history with the text dunst showed.
  dunstctl close-all
  local shown
  shown=$(note_shown_as_typed "Micro break") || fail "$1: the break's notification shown as typed" "$shown"
  # A speech server started again opens its stream on the sink only to speak: that stream is the text
  # spoken (its start may be over before a recording of it begins). An older stream must carry the
  # speech: recorded until it is heard, or for a minute.
  if [ -n "$(comm -13 <(sort <<<"$SPEECH_BEFORE") <(streams speech | sort))" ]; then
    echo "$1: the speech server's stream opened for the break's text"
  else
    wait_for 'recorded_speech || ! running "$RECORDER"' 1200 || true
    recorded_speech || fail "$1: the break's text spoken on the sink" "silence ($(stat -c %s "$SPEECH_RECORDING") bytes recorded); $(failures_since "$mark")"
  fi
  kill "$RECORDER" "$SUBSCRIBER" 2>/dev/null || true
  wait "$RECORDER" 2>/dev/null || true
  failed=$(failures_since "$mark")
  [ -z "$failed" ] || fail "$1: no failure logged for the first break after the server's return" "$failed"
  "$CTL" skip >/dev/null || fail "$1: the break to be skipped" "exit status $?"
  SKIPPED_WANT=$DONE
  wait_for '[ "$(state "[\"counts\"][\"totalSkip\"]")" = "$SKIPPED_WANT" ]' 2400 ||
    fail "$1: the break to end, skipped" "counts: $(state '["counts"]' 2>&1)"
  wait_break_program_gone "$1"
  echo "$1: played, notified and spoken after $((SECONDS - began)) s"
}

next_break "every service running"
for way in killed_then_started stopped_then_continued; do
  for server in pulseaudio dunst speech-dispatcher; do
    "$way" "$server"
    next_break "$server ${way//_/ }"
  done
done
