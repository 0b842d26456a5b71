#!/usr/bin/env bash
# A break's Play Sound and Speak Text as the real program runs them, inside tests/e2e-env.sh, with no
# settings window ever opened:
#  - a Speak Text at the voice's own rate and pitch (0) and with no voice named is spoken and the break
#    saved: its Config.json is the same file afterwards, byte for byte;
#  - a Play Sound of the desktop's "bell" set to repeat sounds to the end of each of several breaks,
#    recorded from the sink's monitor in each break's last seconds.
# usage: break-sounds.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
# As scripts/run-tests has it, also when run by hand (see desktop-services-die.sh).
case ${ASAN_OPTIONS:-} in *intercept_strstr=0*) ;; *)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}:intercept_strstr=0 ;; esac
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
command -v parec >/dev/null || { echo "SKIP: parec is not installed"; exit 77; }
BELL=freedesktop/stereo/bell.oga
[ -f "/usr/share/sounds/$BELL" ] || { echo "SKIP: the desktop's sound theme has no bell"; exit 77; }
CONFIG=$GROUP/Items/Micro.lumivexbreak/Config.json
DONE=0
# Make the break due and wait for its end, counted done.
take_break() { # <what>
  DONE=$((DONE + 1))
  user_at_work
  "$CTL" make-due Micro 0 >/dev/null || fail "$1: make-due to be accepted" "exit status $?"
  wait_for '[ "$(grep -c "Beginning Micro break" "$LOG")" -ge "$DONE" ]' 2400 ||
    fail "$1: the break to begin within 2 minutes" "$(tail -3 "$LOG")"
}
break_done() { [ "$(state '["counts"]["totalDone"]' 2>/dev/null)" = "$DONE" ]; }
quit_lumivex() {
  kill "$LUMIVEX_PID" 2>/dev/null || true
  wait_for '! kill -0 "$LUMIVEX_PID"' 600 || fail "lumivex to end on SIGTERM" "still running"
  wait "$LUMIVEX_PID" 2>/dev/null || true
}

# Speak Text: the break is saved once it has ended; speaking it must have written nothing into it.
micro_home_with_actions speech-home 6 <<'PY'
[action("speech", "SPEAK", voiceName="", voiceIdentifier="", rate=0, pitch=0, inflection=0, volume=1,
        message="Time for a short break.")]
PY
start_lumivex
cp "$CONFIG" "$E2E_ENV_DIR/config-before.json"
take_break "Speak Text"
wait_for break_done 2400 || fail "the break that speaks to end, done" "counts: $(state '["counts"]' 2>&1)"
# The break is saved as it ends; a rewrite would come with that save.
sleep 3
cmp -s "$CONFIG" "$E2E_ENV_DIR/config-before.json" ||
  fail "Config.json unchanged by a break that spoke" "$(diff "$E2E_ENV_DIR/config-before.json" "$CONFIG" | head -20)"
echo "Speak Text at the voice's own rate, with no voice named: Config.json unchanged"
quit_lumivex
rm -rf "$GROUP"

# Play Sound with Repeat: what the sink plays is recorded through each break; the seconds before the
# break's end are looked at once its end is in the log.
SECONDS_LOOKED_AT=4
micro_home_with_actions repeat-home 16 <<PY
[action("sound", "BELL", source="systemLibrary", filename="$BELL", volume=1, loops=True)]
PY
start_lumivex
DONE=0
RECORDING=$E2E_ENV_DIR/sink.raw
# Per second of the recording's last seconds before its end (the last half second left out, as the end
# is seen in the log a moment late): "heard" or "silent".
last_seconds() {
  python3 - "$RECORDING" "$SECONDS_LOOKED_AT" <<'PY'
import array, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("h", data[: len(data) // 2 * 2])
rate, seconds = 8000, int(sys.argv[2])
end = len(samples) - rate // 2
if end < seconds * rate:
    print("only %.1f s recorded" % (len(samples) / rate))
    sys.exit()
print(" ".join("heard" if max(map(abs, samples[end - (s + 1) * rate : end - s * rate])) > 1000 else "silent"
               for s in reversed(range(seconds))))
PY
}
HEARD=$(printf 'heard %.0s' $(seq "$SECONDS_LOOKED_AT") | sed 's/ $//')
for row in 1 2 3; do
  ENDED=$(grep -c "endingBreak: " "$LOG" || true)
  timeout 120 parec -d test_sink.monitor --raw --format=s16le --rate=8000 --channels=1 --latency-msec=20 \
    >"$RECORDING" 2>/dev/null & RECORDER=$!
  take_break "repeating bell, break $row"
  wait_for '[ "$(grep -c "endingBreak: " "$LOG")" -gt '"$ENDED"' ]' 2400 ||
    fail "repeating bell, break $row: the break to end" "$(tail -3 "$LOG")"
  kill "$RECORDER" 2>/dev/null || true
  wait "$RECORDER" 2>/dev/null || true
  seen=$(last_seconds)
  [ "$seen" = "$HEARD" ] ||
    fail "repeating bell, break $row: the bell heard in each of the break's last $SECONDS_LOOKED_AT seconds" "$seen"
  wait_for break_done 2400 || fail "repeating bell, break $row: the break counted done" "counts: $(state '["counts"]' 2>&1)"
  echo "repeating bell, break $row: heard to the break's end ($seen)"
done
if grep -qF 'Unable to play' "$LOG"; then fail "no sound failure logged" "$(grep -F 'Unable to play' "$LOG" | head -3)"; fi
echo "Play Sound with Repeat heard to the end of each break"
