#!/usr/bin/env bash
# A break's text when the speech server comes back slowly, inside tests/e2e-env.sh: it is spoken on the
# sink, or the log says it was not and why; it is never lost without a word. The Micro break of the
# shared home speaks, plays a sound and notifies as it starts, and lasts long enough for a slow server.
#  - The speech server killed and started again, its voice list slowed (ssip-proxy.py, as a loaded
#    machine answered it after 110 s): the next break's text waits for it and is spoken.
#  - The same, the break skipped while the voices are still being listed: "not spoken" is logged.
#  - The sound server restarted under the running speech server, which aborts at the next text it
#    is given: lumivex starts one again and the text is spoken.
#  - The sound server restarted, which ends the speech server too; lumivex starts one itself, which
#    takes 20 s to answer (a loaded machine took 21): the text waits for it and is spoken.
# usage: speech-slow-server.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
# As scripts/run-tests has it, also when run by hand (see desktop-services-die.sh).
case ${ASAN_OPTIONS:-} in *intercept_strstr=0*) ;; *)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}:intercept_strstr=0 ;; esac
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# How long the slowed server holds back its voice list, and how long the speech server it starts
# takes before it begins to.
VOICES_DELAY=${SPEECH_VOICES_DELAY:-70}
START_DELAY=${SPEECH_START_DELAY:-20}
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
# shellcheck source=services.sh
. "$(dirname "$0")/services.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

# Longer than any wait below: a break that ended by itself would let go of its text.
services_home slow-speech-home 900
# The speech server lumivex starts is this one: it passes through, or first waits while asked to.
SLOW_BIN=$E2E_ENV_DIR/slow-bin
mkdir -p "$SLOW_BIN"
REAL_SPEECHD=$(command -v speech-dispatcher)
cat >"$SLOW_BIN/speech-dispatcher" <<SH
#!/bin/sh
[ -e "$E2E_ENV_DIR/slow-start" ] && sleep "$START_DELAY"
exec "$REAL_SPEECHD" "\$@"
SH
chmod +x "$SLOW_BIN/speech-dispatcher"
PATH=$SLOW_BIN:$PATH start_lumivex
# A speech server lumivex started is ended with the script too; what the server was asked is kept.
trap 'cp "$E2E_ENV_DIR"/ssip-record-*.txt "$OUT/" 2>/dev/null; p=$(server_pid speech-dispatcher) && kill "$p"; stop_started' EXIT
# The rows to run (all by default), as "sound-restart-speech-kept slow-list skipped sound-restart".
ROWS=${SPEECH_SLOW_ROWS:-sound-restart-speech-kept slow-list skipped sound-restart}
row() { [[ " $ROWS " == *" $1 "* ]]; }

kill_server() {
  local pid
  pid=$(server_pid "$1") || fail "a $1 of the test desktop to kill" "none"
  kill -KILL "$pid"
  wait_for '! running '"$pid" 200 || fail "$1 ($pid) to end" "still running"
}
# The real server on a socket of its own, behind the slowing proxy on the one lumivex knows.
REAL_SOCKET=$XDG_RUNTIME_DIR/speech-dispatcher/real.sock
PROXY=
# What each slowed server was asked, one record per start.
STARTS=0
RECORD=
mkdir -p "$OUT"
# Every server of that name of this desktop ended: lumivex may have started a speech server of its
# own while none answered it.
kill_every_server() {
  local pid
  while pid=$(server_pid "$1"); do
    kill -KILL "$pid"
    wait_for '! running '"$pid" 200 || fail "$1 ($pid) to end" "still running"
  done
}
start_slow_speech() {
  local tries=0 pid
  while :; do
    rm -f "$REAL_SOCKET"
    speech-dispatcher -s -t 0 -C /etc/speech-dispatcher -c unix_socket -S "$REAL_SOCKET" \
      >>"$E2E_ENV_DIR/speechd-again.log" 2>&1 & pid=$! STARTED+=($!)
    wait_for '[ -S "$REAL_SOCKET" ] || ! running '"$pid" 2400 || true
    [ -S "$REAL_SOCKET" ] && break
    # One that lumivex started meanwhile holds the desktop's place ("already running"): ended first.
    tries=$((tries + 1))
    [ $tries -lt 3 ] || fail "speech-dispatcher to start again within 2 minutes" "$(tail -5 "$E2E_ENV_DIR/speechd-again.log")"
    kill_every_server speech-dispatcher
  done
  # The file a killed server left behind is no sign of the proxy.
  rm -f "$SPEECH_SOCKET"
  STARTS=$((STARTS + 1))
  RECORD=$E2E_ENV_DIR/ssip-record-$STARTS.txt
  : >"$RECORD"
  python3 "$HERE/ssip-proxy.py" "$SPEECH_SOCKET" "$REAL_SOCKET" "$RECORD" "$VOICES_DELAY" \
    2>>"$E2E_ENV_DIR/ssip-proxy.log" & PROXY=$! STARTED+=($!)
  wait_for 'grep -q "^0 .* listening$" "$RECORD"' 2400 || fail "the slowing proxy to listen" "$(tail -5 "$E2E_ENV_DIR/ssip-proxy.log")"
}
stop_slow_speech() {
  kill "$PROXY"
  wait_for '! running '"$PROXY" 200 || fail "the slowing proxy to end" "still running"
  kill_every_server speech-dispatcher
}
BEGUN=0
begin_break() {
  BEGUN=$((BEGUN + 1))
  MARK=$(wc -l <"$LOG")
  user_at_work
  "$CTL" make-due Micro 0 >/dev/null || fail "$1: make-due to be accepted" "exit status $?"
  wait_for '[ "$(grep -c "Beginning Micro break" "$LOG")" -ge "$BEGUN" ]' 4800 ||
    fail "$1: the break to begin within 4 minutes" "$(tail -3 "$LOG")"
}
since_mark() { tail -n +"$((MARK + 1))" "$LOG" | grep -F -e "$1" || true; }
SAID='Speak Text "Time for a short break."'
# Spoken: the speech server's stream on the sink, with nothing logged against the text.
expect_spoken() { # <row> <limit in seconds>
  local began=$SECONDS
  until speech_heard; do
    alive
    [ -z "$(since_mark "$SAID")" ] || fail "$1: the text spoken, no failure logged" "$(since_mark "$SAID")"
    [ $((SECONDS - began)) -le "$2" ] ||
      fail "$1: the speech server's stream on the sink within $2 s" "$(since_mark "Speech engine"; since_mark "$SAID")"
    sleep 0.2
  done
  [ -z "$(since_mark "$SAID")" ] || fail "$1: no failure logged for the spoken text" "$(since_mark "$SAID")"
  echo "$1: spoken after $((SECONDS - began)) s"
  "$CTL" skip >/dev/null || fail "$1: skip to be accepted" "exit status $?"
  wait_break_program_gone "$1"
}

# Every service running: the engine opens and lists its voices (more than a thousand; long under the
# sanitizers on a loaded machine).
begin_break "every service running"
expect_spoken "every service running" 300

if row sound-restart-speech-kept; then
  ROW="the sound server restarted, the speech server kept running"
  # As a user restarts it: the speech server's stream stays on the old sound server, and the server
  # aborts at its next utterance before any of it is played. lumivex starts one again, as a user may let it.
  # The last break's text (two seconds, heard as it began) must be over first: the server aborts as
  # well when the sound server goes while it plays.
  sleep 10
  kill_server pulseaudio
  start_sound
  server_pid speech-dispatcher >/dev/null || fail "$ROW: the test desktop's speech server to outlive its sound server" "it ended"
  mv "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" "$E2E_ENV_DIR/speechd.conf.kept"
  begin_break "$ROW"
  expect_spoken "$ROW" 300
  since_mark "Speech engine"
  alive
  mv "$E2E_ENV_DIR/speechd.conf.kept" "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
fi

kill_server speech-dispatcher
start_slow_speech
if row slow-list; then
  ROW="the speech server started again, its voice list slow"
  begin_break "$ROW"
  # Past the old fixed bound of a minute, and the engine's listing besides.
  expect_spoken "$ROW" $((VOICES_DELAY + 300))
  grep -q "LIST SYNTHESIS_VOICES" "$RECORD" || fail "$ROW: the voice list asked through the slowing proxy" "$(tail -5 "$RECORD")"
  stop_slow_speech
  start_slow_speech
fi

if row skipped; then
  ROW="the speech server started again, its voice list slow, the break skipped first"
  begin_break "$ROW"
  wait_for 'grep -q "LIST SYNTHESIS_VOICES" "$RECORD"' 2400 ||
    fail "$ROW: the engine to ask the new server for its voices" "$(tail -5 "$RECORD")"
  "$CTL" skip >/dev/null || fail "$ROW: skip to be accepted" "exit status $?"
  wait_break_program_gone "$ROW"
  DROPPED="$SAID not spoken: its break Micro ended before the speech engine was ready"
  wait_for '[ -n "$(since_mark "$DROPPED")" ]' 2400 ||
    fail "$ROW: \"$DROPPED\" logged within 2 minutes" "$(since_mark "Speech engine"; since_mark "$SAID")"
  # Nothing else is said of it, nor is it spoken once the voices come: the engine asks its next
  # question only once it has them.
  LISTED=$(grep -n "LIST SYNTHESIS_VOICES" "$RECORD" | tail -1 | cut -d: -f1)
  wait_for '[ "$(wc -l <"$RECORD")" -gt "$LISTED" ]' $(((VOICES_DELAY + 120) * 20)) || true
  sleep 5
  [ "$(since_mark "$SAID")" = "$DROPPED" ] || fail "$ROW: the drop logged once, and nothing else" "$(since_mark "$SAID")"
  speech_heard && fail "$ROW: the dropped text not spoken" "the speech server's stream on the sink"
  grep -qix '[0-9]* [0-9.]* speak' "$RECORD" && fail "$ROW: the dropped text not sent" "$(grep -i -B2 -A2 'speak$' "$RECORD")"
  echo "$ROW: dropped, and said so"
fi

if row sound-restart; then
  ROW="the sound server restarted, the speech server lumivex starts slow to answer"
  stop_slow_speech
  kill_server pulseaudio
  start_sound
  # As a desktop has it: nobody starts a speech server but lumivex, and a user may let it.
  rm -f "$SPEECH_SOCKET" "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
  touch "$E2E_ENV_DIR/slow-start"
  begin_break "$ROW"
  expect_spoken "$ROW" $((START_DELAY + 300))
  since_mark "Speech engine"
  alive
fi
