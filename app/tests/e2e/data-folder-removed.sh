#!/usr/bin/env bash
# What the user has is on disk whatever happens to the program or its folder, run inside tests/e2e-env.sh.
# First a break deleted in the settings window and brought back with Edit › Undo is on disk at once: the
# program killed (SIGKILL) right after finds it at its next launch. Then the data folder is removed under
# the running program: a setting is changed and a break postponed and run after the folder went, then the
# program quits and starts again. It finds its break and its settings as they were in memory (the rules of
# ./home, the changed setting, the counts), not the setup assistant and the defaults. Then the folder goes
# once more and the program quits with nothing changed since: every store is written again all the same.
# The shipped sounds and themes come back while it runs, the library's state as it was. Then a break's
# package alone is removed: the quit writes it whole again.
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
  wait_for '! kill -0 "$LUMIVEX_PID"' 600 || fail "lumivex to end within 30 s of SIGTERM ($1)" "still running"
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

PACKAGE="$GROUP/Items/Micro.lumivexbreak"
package_whole() { [ -s "$PACKAGE/Config.json" ] && [ -s "$PACKAGE/State.json" ]; }

# Delete, Edit › Undo, killed: the break is there at the next launch, and the kept order names it.
start_lumivex
open_settings_window
wait_for package_whole || fail "the Micro break's package before the delete" "$(ls -la "$PACKAGE" 2>&1)"
# The Micro break's row, then the Delete key in the sidebar.
xdotool mousemove --window "$WIN" 100 150 click 1 key Delete
wait_for '[ ! -e "$PACKAGE" ]' 200 || fail "the Delete key on the Micro row to delete the break" "$(ls -la "$PACKAGE" 2>&1)"
xdotool key ctrl+z
wait_for package_whole 40 || fail "the break brought back by Edit › Undo to be on disk within 2 s" \
  "$(ls -la "$GROUP/Items" 2>&1)"
kill -KILL "$LUMIVEX_PID"
wait "$LUMIVEX_PID" 2>/dev/null || true
relaunch "after Edit › Undo of a delete and a SIGKILL"
python3 - "$GROUP/Library/Settings.lumivexsettings" "$PACKAGE/Config.json" <<'PY' ||
import json, sys
order = json.load(open(sys.argv[1]))["synced"]["breakPriorities"]
identifier = json.load(open(sys.argv[2]))["info"]["identifier"]
sys.exit(0 if order == [identifier] else 1)
PY
  fail "the kept order to name the Micro break, and nothing else" "$(grep -A3 breakPriorities "$GROUP/Library/Settings.lumivexsettings")"
quit "after the undone delete"
echo "a break deleted, brought back with Edit › Undo and killed: ok"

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

# The folder removed again, and nothing changed before the quit: every store is written whole all the same.
KEPT=(Library/Settings.lumivexsettings Library/Statistics.lvstats Library/Messages/Delivered.json
      Items/Micro.lumivexbreak/Config.json Items/Micro.lumivexbreak/State.json Themes/State.json)
SNAPSHOT=$E2E_ENV_DIR/snapshot
rm -rf "$SNAPSHOT"
for file in "${KEPT[@]}"; do
  wait_for '[ -s "$GROUP/$file" ]' 100 || fail "$file on disk before the folder is removed" "$(ls -R "$GROUP" | head -30)"
  mkdir -p "$(dirname "$SNAPSHOT/$file")" && cp "$GROUP/$file" "$SNAPSHOT/$file"
done
# The shipped sounds and themes the program put in: each package's files, and the sounds.
shipped() { (cd "$GROUP" && find Sounds Themes -path '*.lvtheme/*' -o -path 'Sounds/*' | LC_ALL=C sort); }
shipped >"$SNAPSHOT/shipped"
grep -q '^Themes/Icon.lvtheme/Documents/index.html$' "$SNAPSHOT/shipped" && grep -q '^Sounds/Chime.wav$' "$SNAPSHOT/shipped" ||
  fail "the shipped sounds and the fallback theme installed" "$(head -20 "$SNAPSHOT/shipped")"
same_json() { python3 -c "import json,sys; sys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))" "$@"; }
# While the program runs, the shipped sounds and themes come back by themselves, the library's state as it was.
rm -rf "$GROUP"
wait_for '[ "$(shipped 2>/dev/null)" = "$(cat "$SNAPSHOT/shipped")" ] &&
          same_json "$SNAPSHOT/Themes/State.json" "$GROUP/Themes/State.json"' 600 ||
  fail "the shipped sounds and themes, and the library's state, put back within 30 s of the folder's removal" \
    "$(diff <(shipped 2>&1) "$SNAPSHOT/shipped" | head -10; head -c 300 "$GROUP/Themes/State.json" 2>&1)"
echo "data folder removed while running: the shipped sounds and themes put back at once: ok"
# And at once again, then the quit: the quit puts the library back.
rm -rf "$GROUP"
quit "after the folder was removed with nothing changed"
{ (cd "$GROUP" && find Themes -path '*.lvtheme/*' | LC_ALL=C sort) 2>&1 || true; } >"$E2E_ENV_DIR/themes-after-quit"
[ "$(cat "$E2E_ENV_DIR/themes-after-quit")" = "$(grep '^Themes/' "$SNAPSHOT/shipped")" ] ||
  fail "the quit to put the theme library back whole" "$(diff "$E2E_ENV_DIR/themes-after-quit" <(grep '^Themes/' "$SNAPSHOT/shipped") | head -10)"
# The run state moves on with the clock (its status, its dates, the hour's counts): its totals are what it held.
for file in "${KEPT[@]}"; do
  python3 -c "import json,sys; a, b = (json.load(open(p)) for p in sys.argv[1:3])
totals = lambda s: {k: v for k, v in s['counts'].items() if k.startswith('total')}
if sys.argv[2].endswith('.lumivexbreak/State.json'): a, b = totals(a), totals(b)
sys.exit(a != b)" "$SNAPSHOT/$file" "$GROUP/$file" 2>/dev/null ||
    fail "$file written at quit with what it held" "$(diff <(python3 -m json.tool --sort-keys "$SNAPSHOT/$file") <(python3 -m json.tool --sort-keys "$GROUP/$file" 2>&1) | head -20)"
done
! grep -F "Could not remove our own lock file" "$LOG" | grep -q "maybe permissions" &&
  grep -qF "Lumivex.lock was removed while Lumivex ran (its folder was removed)" "$LOG" ||
  fail "the quit to name the real reason its lock file was gone" "$(grep -F "lock file" "$LOG" | tail -2)"
relaunch "after the folder was removed with nothing changed"
echo "data folder removed, nothing changed, quit: every store written again: ok"

# The break's package alone.
rm -rf "$GROUP/Items/Micro.lumivexbreak"
quit "after the package was removed"
for file in Config.json State.json; do
  [ -s "$GROUP/Items/Micro.lumivexbreak/$file" ] ||
    fail "the removed package's $file to be written at quit" "$(ls -la "$GROUP/Items/Micro.lumivexbreak" 2>&1)"
done
expect_state '["counts"]["totalSkip"]' 1
echo "a break's package removed while running: ok"
