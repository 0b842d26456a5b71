#!/usr/bin/env bash
# The main program keeps answering while it waits for other programs, inside tests/e2e-env.sh. The
# automation service is asked for a break's status every 50 ms (over the bus, as lumivexctl asks, with
# a client that starts in milliseconds) while:
#  - the settings window first opens the Actions page of a break with a Speak Text action: the speech
#    engine opens and lists the speech server's voices (more than a thousand);
#  - a break starts that speaks, plays a sound and sets the output volume;
#  - the speech server is killed and the break speaks again (the engine is opened anew).
# Every answer comes within 250 ms; before, each of them stood still for seconds.
# usage: main-loop-answers.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
case ${ASAN_OPTIONS:-} in *intercept_strstr=0*) ;; *)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}:intercept_strstr=0 ;; esac
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
command -v gdbus >/dev/null || { echo "SKIP: gdbus is not installed"; exit 77; }
LIMIT_MS=${MAIN_LOOP_LIMIT_MS:-250}

FIXTURE=$E2E_ENV_DIR/answers-home
cp -r "$E2E_HOME_FIXTURE" "$FIXTURE"
E2E_HOME_FIXTURE=$FIXTURE
python3 - "$FIXTURE/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["schedule"]["durationInterval"] = {"amount": 2, "units": "second"}
config["controls"]["beginningSeconds"] = 0
config["controls"]["endingSeconds"] = 0
def action(kind, identifier, **fields):
    return dict(kind=kind, version=1, identifier=identifier, offsetInterval={"amount": 0, "units": "second"},
                stage="afterStart", buttonTitle="", **fields)
config["actions"] = [
    action("speech", "SPEAK", voiceName="", voiceIdentifier="", rate=0, pitch=0, inflection=0, volume=1,
           message="Time for a short break."),
    action("sound", "SOUND", source="systemLibrary", filename="freedesktop/stereo/bell.oga", volume=1, loops=False),
]
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
echo DisableAutoSpawn > "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
SPEECH_SOCKET=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
start_lumivex

# Asks every 50 ms until $1 exists, then writes the slowest answer in ms (and when it came) to $2.
WATCHING=
watch_answers() {
  local stop=$1 result=$2 worst=0 when=0 began end ms n=0
  while [ ! -e "$stop" ]; do
    began=${EPOCHREALTIME/./}
    gdbus call --session --timeout 30 --dest com.zarvo.lumivex --object-path /Intents \
      --method com.zarvo.lumivex.Intents.GetBreakStatus Micro >/dev/null 2>&1 || true
    end=${EPOCHREALTIME/./}
    ms=$(( (end - began) / 1000 )); n=$((n + 1))
    [ "$ms" -gt "$worst" ] && { worst=$ms; when=$n; }
    sleep 0.05
  done
  echo "$worst ms (answer $when of $n)" >"$result"
}
begin_watch() { rm -f "$E2E_ENV_DIR/stop-$1"; watch_answers "$E2E_ENV_DIR/stop-$1" "$E2E_ENV_DIR/worst-$1" & WATCHING=$!; }
end_watch() {
  touch "$E2E_ENV_DIR/stop-$1"; wait "$WATCHING"
  local worst; worst=$(cat "$E2E_ENV_DIR/worst-$1")
  echo "$1: slowest answer $worst"
  [ "${worst%% *}" -le "$LIMIT_MS" ] || fail "every answer within $LIMIT_MS ms while $2" "$worst"
}
spoken() { pactl list sink-inputs 2>/dev/null | grep -qi 'speech-dispatcher'; }
DONE=0
done_count() { state '["counts"]["totalDone"]' 2>/dev/null; }
run_break() {
  DONE=$((DONE + 1))
  "$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
  wait_for '[ "$(done_count)" = "$DONE" ]' 1200 ||
    fail "break $DONE to end within 60 s" "$(grep -F -e 'Speech engine' -e 'Speak Text' "$LOG" | tail -3)"
}

# The Actions page of the break, first opened: its Speak Text row asks for the voices.
begin_watch page
"$LUMIVEX" lumivex://settings >/dev/null 2>&1 || true
wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"' || fail "the settings window to open" "none"
WIN=$(xdotool search --onlyvisible --name "Lumivex Settings" | head -1)
sleep 0.5
xdotool mousemove --window "$WIN" 670 37 click 1
# Until the row shows the voice a new action takes, listed by the engine.
sleep 1
wait_for 'grep -qF "Speech engine" "$LOG" || [ -n "$(ls "$XDG_RUNTIME_DIR/speech-dispatcher" 2>/dev/null)" ]' 400 || true
sleep 3
screenshots actions-page
end_watch page "the Actions page with a Speak Text action first opened"

begin_watch break
run_break
wait_for spoken 200 || true
end_watch break "a break started that speaks and plays a sound"

# The server killed: the next break's speech opens a new engine, which fails; one started again speaks.
pid=
for p in $(pgrep -x speech-dispatch); do
  tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && pid=$p
done
begin_watch killed
[ -n "$pid" ] && kill -KILL "$pid"
run_break
rm -f "$SPEECH_SOCKET"
speech-dispatcher -s -t 0 -C /etc/speech-dispatcher -c unix_socket -S "$SPEECH_SOCKET" \
  -P "$XDG_RUNTIME_DIR/speech-dispatcher/pid" >>"$E2E_ENV_DIR/speechd-again.log" 2>&1 & SPEECHD=$!
trap 'kill "$LUMIVEX_PID" "$SPEECHD" 2>/dev/null || true' EXIT
wait_for '[ -S "$SPEECH_SOCKET" ]' || fail "speech-dispatcher to start again" "$(tail -5 "$E2E_ENV_DIR/speechd-again.log")"
run_break
end_watch killed "the speech server was killed and the break spoke again"
running() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${s:0:1}" != Z ]; }
running "$LUMIVEX_PID" || fail "lumivex to keep running" "it ended: $(tail -5 "$LOG")"
echo "the main loop answered within $LIMIT_MS ms throughout"
