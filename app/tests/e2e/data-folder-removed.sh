#!/usr/bin/env bash
# The data folder removed under the running program, run inside tests/e2e-env.sh: a setting is changed and a
# break postponed and run after the folder went, then the program quits and starts again. It finds its break
# and its settings as they were in memory (the rules of ./home, the changed setting, the counts), not the
# setup assistant and the defaults. Then a break's package alone is removed: the quit writes it whole again.
# Screenshots of both screens go to <screenshot folder> when a step fails.
# usage: data-folder-removed.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

ctl() { "$CTL" "$@" >/dev/null || fail "lumivexctl $* to be accepted" "exit status $?"; }
# SIGTERM goes through the program's quit, which saves every store.
quit() {
  kill -TERM "$LUMIVEX_PID"
  wait_for '! kill -0 "$LUMIVEX_PID"' 300 || fail "lumivex to end within 15 s of SIGTERM ($1)" "still running"
  wait "$LUMIVEX_PID" || true
}
# Starts the program again on what the last one left (start_lumivex would copy ./home over it).
relaunch() {
  "$LUMIVEX" >>"$LOG" 2>&1 & LUMIVEX_PID=$!
  wait_for '"$CTL" status Micro' || fail "the relaunched program to know its Micro break ($1)" \
    "$("$CTL" status Micro 2>&1 | head -3)"
}
SETTINGS="$GROUP/Library/Settings.lumivexsettings"
setting() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))$1)" "$SETTINGS"; }

start_lumivex
expect_state '["counts"]["totalStart"]' 0

rm -rf "$GROUP"
# A setting and a break changed with nothing on disk: the setting saves at once, the break at its next save.
timeout 15 "$LUMIVEX" "lumivex://scheduler/logging/off" >/dev/null 2>&1 || fail "the logging URL to be handed over" "exit $?"
ctl postpone Micro 20
ctl make-due Micro 0
expect_break_shown "a break after the data folder was removed"
ctl skip
expect_nothing_shown "the skipped break to end" 100
quit "after the folder was removed"

relaunch "after the folder was removed"
xdotool search --onlyvisible --name "Welcome to Lumivex" >/dev/null 2>&1 &&
  fail "no setup assistant: the break was kept" "the setup assistant"
expect_state '["counts"]["totalPostpone"]' 1
expect_state '["counts"]["totalStart"]' 1
expect_state '["counts"]["totalSkip"]' 1
[ "$(setting '["changes"]["logChanges"]')" = False ] ||
  fail "the changed setting (logging off) to be kept" "logChanges $(setting '["changes"]["logChanges"]' 2>&1)"
setting '["rules"]["items"][0]["location"]' | grep -qx /usr/bin/linphone ||
  fail "the settings of ./home (its rules) to be written again" "$(setting '["rules"]["items"]' 2>&1 | head -c 300)"
[ "$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['info']['comments'][:10])" \
  "$GROUP/Items/Micro.lumivexbreak/Config.json")" = "Very brief" ] ||
  fail "the break's own Config.json to be written again" "$(head -c 300 "$GROUP/Items/Micro.lumivexbreak/Config.json")"
[ -s "$GROUP/Library/Statistics.lvstats" ] || fail "the statistics to be written again" "$(ls -R "$GROUP" | head -20)"
expect_files_complete "after the data folder was removed"
echo "data folder removed while running: ok"

# The break's package alone.
rm -rf "$GROUP/Items/Micro.lumivexbreak"
quit "after the package was removed"
for file in Config.json State.json; do
  [ -s "$GROUP/Items/Micro.lumivexbreak/$file" ] ||
    fail "the removed package's $file to be written at quit" "$(ls -la "$GROUP/Items/Micro.lumivexbreak" 2>&1)"
done
expect_state '["counts"]["totalSkip"]' 1
echo "a break's package removed while running: ok"
