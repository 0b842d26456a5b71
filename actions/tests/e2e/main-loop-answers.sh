#!/usr/bin/env bash
# The main program keeps answering while it waits for other programs, inside tests/e2e-env.sh. The
# automation service is asked for a break's status every 50 ms (over the bus, as lumivexctl asks, by
# one client that stays connected) while:
#  - the settings window first opens the Actions page of a break with a Speak Text action: the speech
#    engine opens and lists the speech server's voices (more than a thousand);
#  - a break starts that speaks;
#  - the speech server is killed and the break speaks again (the engine is opened anew).
# The main loop must not wait for the speech engine: had it waited, an answer would have stood still
# as long as the engine worked, at least the CPU time the engine's thread used in the phase. So every
# answer comes within half that time, or within a limit any loaded machine meets (5 s more than the
# slowest at rest), whichever is longer. How quickly it answers on a quiet machine is a figure of the
# bench (make bench: "slowest answer of lumivex during ..."), not of this test.
# usage: main-loop-answers.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
case ${ASAN_OPTIONS:-} in *intercept_strstr=0*) ;; *)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}:intercept_strstr=0 ;; esac
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
LIMIT_MS=${MAIN_LOOP_LIMIT_MS:-5000}

# Three seconds into the break, so that the speech comes after the break's own start.
micro_home_with_actions answers-home 7 <<'PY'
[action("speech", "SPEAK", offset=3, voiceName="", voiceIdentifier="", rate=0, pitch=0, inflection=0, volume=1,
        message="Time for a short break.")]
PY
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
echo DisableAutoSpawn > "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
SPEECH_SOCKET=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
start_lumivex

# One client asks every 50 ms, over one connection of its own (the answer, not a client's start, is
# measured), from now to the end; its answers count for the phase named between begin_watch and
# end_watch.
WATCH=$E2E_ENV_DIR/watch
mkdir -p "$WATCH"
LUMIVEX_ANSWERS_DIR=$WATCH "$TESTS" --gtest_filter=MainLoopWatch.* >"$E2E_ENV_DIR/watch.log" 2>&1 & WATCHER=$!
# The program is waited for: the environment removes its home once this script ends, and a program
# still writing its last files there makes that fail.
trap 'touch "$WATCH/stop"; kill "$LUMIVEX_PID" "$STAMPER" 2>/dev/null || true; wait "$LUMIVEX_PID" 2>/dev/null || true' EXIT
wait_for '[ -e "$WATCH/started" ]' 4800 || fail "the watching client to get its first answer" "$(tail -5 "$E2E_ENV_DIR/watch.log")"
phase() { echo "$1" >"$WATCH/phase.part" && mv "$WATCH/phase.part" "$WATCH/phase"; }
# When each line reached the log (seconds since the epoch, then the line), for the spans below.
STAMPED=$E2E_ENV_DIR/lumivex-stamped.log
python3 -c 'import sys, time
log, stamped, part = open(sys.argv[1], errors="replace"), open(sys.argv[2], "a", buffering=1), ""
while True:
    chunk = log.readline()
    if not chunk:
        time.sleep(0.05)
        continue
    part += chunk
    if part.endswith("\n"):
        stamped.write(f"{time.time():.3f} {part}")
        part = ""' "$LOG" "$STAMPED" & STAMPER=$!
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
# The time in ms of the first line with the text that reached the log after the time given (ms); the
# current time when none has yet.
stamp_after() { # <ms> <text>
  awk -v after="$1" -v text="$2" '{ t = int($1 * 1000) } t >= after && index($0, text) { printf "%.0f\n", t; found = 1; exit }
    END { if (!found) exit 1 }' "$STAMPED" || now_ms
}
begin_watch() { rm -f "$WATCH/worst-$1"; phase "$1"; }
slowest() {
  phase ""
  wait_for "[ -e '$WATCH/worst-$1' ]" 4800 || fail "the watching client to report $1" "$(tail -5 "$E2E_ENV_DIR/watch.log")"
  cat "$WATCH/worst-$1"
}
# <phase> <what> [<ms the speech engine worked meanwhile>]
end_watch() {
  local worst limit=$LIMIT_MS engine=${3:-0}
  worst=$(slowest "$1")
  [ $((engine / 2)) -le "$limit" ] || limit=$((engine / 2))
  echo "$1: slowest answer $worst; the speech engine worked $engine ms"
  [ "${worst%% *}" -le "$limit" ] ||
    fail "every answer within $limit ms while $2 (the speech engine worked for $engine ms)" "$worst"
}
DONE=0
done_count() { state '["counts"]["totalDone"]' 2>/dev/null; }
# A break through to its end, its speech watched as $1.
run_break() {
  DONE=$((DONE + 1))
  "$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
  # Watched from the break's beginning: what its own start costs (the break window program launched,
  # its windows shown) is not watched, its speech three seconds in is.
  wait_for '[ "$(grep -c "Beginning Micro break" "$LOG")" -ge "$DONE" ]' 4800 ||
    fail "break $DONE to begin within 4 minutes" "$(tail -3 "$LOG")"
  begin_watch "$1"
  wait_for '[ "$(done_count)" = "$DONE" ]' 4800 ||
    fail "break $DONE to end within 4 minutes" "$(grep -F -e 'Speech engine' -e 'Speak Text' "$LOG" | tail -3)"
}

# At rest first, for the record: what answers cost on this machine.
begin_watch rest
sleep 3
REST=$(slowest rest)
# What a busy machine (under the sanitizers, beside other builds) costs an answer counts too: the
# limit is on top of the slowest answer at rest.
LIMIT_MS=$((LIMIT_MS + ${REST%% *}))
echo "at rest: slowest answer $REST; limit $LIMIT_MS ms, or half the speech engine's work if longer"

# The Actions page of the break, first opened: its Speak Text row asks for the voices, and the speech
# engine is opened for it. (The window itself opens first, on its own.)
"$LUMIVEX" lumivex://settings >/dev/null 2>&1 || true
wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"' 2400 || fail "the settings window to open within 2 minutes" "none"
WIN=$(xdotool search --onlyvisible --name "Lumivex Settings" | head -1)
sleep 1
CLICKED=$(now_ms)
xdotool mousemove --window "$WIN" 670 37 click 1
# Watched from just after the page is built (building its widgets costs what it costs, and is not a
# wait on another program) while the engine opens and lists its voices, for seconds under the
# sanitizers: a page that listed them itself would still be building.
sleep 1.5
begin_watch page
sleep 8
screenshots actions-page
end_watch page "the Actions page with a Speak Text action first opened" \
  $(($(stamp_after "$CLICKED" "Speech engine speechd opened:") - CLICKED))

run_break break
wait_for speech_heard 200 || true
end_watch break "a break spoke"

# The server killed: the next break's speech opens a new engine, which fails; one started again speaks.
pid=
for p in $(pgrep -x speech-dispatch); do
  tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && pid=$p
done
[ -n "$pid" ] && kill -KILL "$pid"
run_break killed
end_watch killed "the speech server was killed and a break spoke"
rm -f "$SPEECH_SOCKET"
speech-dispatcher -s -t 0 -C /etc/speech-dispatcher -c unix_socket -S "$SPEECH_SOCKET" \
  >>"$E2E_ENV_DIR/speechd-again.log" 2>&1 & SPEECHD=$!
trap 'touch "$WATCH/stop"; kill "$LUMIVEX_PID" "$SPEECHD" "$STAMPER" 2>/dev/null || true; wait "$LUMIVEX_PID" "$SPEECHD" 2>/dev/null || true' EXIT
wait_for '[ -S "$SPEECH_SOCKET" ]' 2400 || fail "speech-dispatcher to start again" "$(tail -5 "$E2E_ENV_DIR/speechd-again.log")"
AGAIN=$(now_ms)
run_break again
ASIDE=$(stamp_after "$AGAIN" "Speech engine speechd set aside")
end_watch again "the speech server was started again and a break spoke" \
  $(($(stamp_after "$ASIDE" "Speech engine speechd opened again") - ASIDE))
running() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${s:0:1}" != Z ]; }
running "$LUMIVEX_PID" || fail "lumivex to keep running" "it ended: $(tail -5 "$LOG")"
touch "$WATCH/stop"
wait "$WATCHER" || fail "every answer of the watching client to be a status" "$(tail -5 "$E2E_ENV_DIR/watch.log")"
echo "the main loop answered within $LIMIT_MS ms throughout"
