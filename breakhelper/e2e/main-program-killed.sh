#!/usr/bin/env bash
# lumivex killed (SIGKILL) in the middle of a break, run inside tests/e2e-env.sh: the break window program
# notices that its break has nobody left, takes its windows down within a few seconds and quits; lumivex
# started again shows its own break in one break window program, which goes with it when it quits.
# Screenshots of both screens go to <screenshot folder> when a step fails.
# usage: main-program-killed.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source-path=SCRIPTDIR source=../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../app/tests/e2e/lib.sh"
now() { date +%s.%N; }
seconds_since() { python3 -c "import sys; print(f'{$(now) - float(sys.argv[1]):.1f}')" "$1"; }

# The Micro break of the shared home, but a minute long: its own end cannot be mistaken for ours.
HOME_FIXTURE=$E2E_ENV_DIR/home-fixture
cp -r "$E2E_HOME_FIXTURE" "$HOME_FIXTURE"
python3 - "$HOME_FIXTURE/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["schedule"]["durationInterval"] = {"amount": 1, "units": "minute"}
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
E2E_HOME_FIXTURE=$HOME_FIXTURE

helper_pids() { window_program_pids; }
window_pids() { xdotool search --classname lumivex-break getwindowpid %@ 2>/dev/null | sort -u; }

start_lumivex
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "the first break"
OLD_HELPER=$(helper_pids)
[ "$(wc -w <<<"$OLD_HELPER")" = 1 ] || fail "one break window program" "[$OLD_HELPER]"

kill -KILL "$LUMIVEX_PID"
KILLED=$(now)
wait "$LUMIVEX_PID" 2>/dev/null || true
expect_nothing_shown "the break windows to go within 4 s of the kill" 80
echo "break windows gone $(seconds_since "$KILLED") s after lumivex was killed"
wait_for '[ -z "$(helper_pids)" ]' 100 ||
  fail "the break window program to quit within 5 s once its windows are gone" "$(ps -o pid,stat,args -p "$OLD_HELPER" | tail -1)"
grep -q "🌴 Ending the Micro break: its connection to lumivex is gone" "$LOG" ||
  fail "the break window program to say why the break ended" "$(grep '🌴' "$LOG" | tail -5)"
[ "$(grep -c '🌴 Ending the Micro break' "$LOG")" = 1 ] || fail "one line for it" "$(grep '🌴 Ending' "$LOG")"
cp "$LOG" "$E2E_ENV_DIR/killed-lumivex.log"
echo "lumivex killed in a break: windows and program gone: ok"

# Started again, lumivex shows its own break, in one break window program.
start_lumivex
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted after the restart" "exit status $?"
expect_break_shown "the break of the lumivex started again"
wait_for 'grep -qF "startingBreak: " "$LOG"' 200 ||
  fail "the new lumivex to hear its break start" "$(grep -iE 'break' "$LOG" | tail -5)"
HELPERS=$(helper_pids)
[ "$(wc -w <<<"$HELPERS")" = 1 ] || fail "one break window program" "[$HELPERS]"
[ "$(window_pids | xargs)" = "$HELPERS" ] || fail "the windows to be that program's" "windows of [$(window_pids | xargs)], program $HELPERS"
echo "restarted lumivex shows its own break alone: ok"

# It quits in the middle of that break: the break goes with it, well before its minute is over.
kill -TERM "$LUMIVEX_PID"
QUIT=$(now)
wait_for '! kill -0 "$LUMIVEX_PID"' 200 || fail "lumivex to end within 10 s of SIGTERM" "still running"
wait "$LUMIVEX_PID" || fail "lumivex to exit with status 0 after SIGTERM" "exit status $?"
expect_nothing_shown "the break windows to go within 4 s of the quit" 80
wait_for '[ -z "$(helper_pids)" ]' 100 || fail "the break window program to quit after lumivex" "[$(helper_pids | xargs)]"
echo "break windows gone $(seconds_since "$QUIT") s after lumivex quit"
expect_files_complete "after the quit"
echo "lumivex killed and started again in a break: ok"
