#!/usr/bin/env bash
# Each file lumivex reads at launch replaced by what no file of ours is, run inside tests/e2e-env.sh.
# One launch per kind (a FIFO, a link to /dev/zero, a 2 GiB sparse file, a folder, a file it may not
# read), with all of the files bad at once: the settings document, a break's State.json, another
# break's Config.json, the statistics, today's activity, the theme library's state and the user
# defaults. Each launch must answer lumivexctl within seconds, in bounded memory, with every bad entry
# still on disk (in place or moved aside) and logged with why, the break that cannot be read told
# through the notification server, and the break's run state saved anew;
# then it is stopped and the next kind starts from a fresh home.
# usage: bad-files.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

FILES=("$GROUP/Library/Settings.lumivexsettings" "$GROUP/Items/Micro.lumivexbreak/State.json"
       "$GROUP/Items/Held.lumivexbreak/Config.json" "$GROUP/Library/Statistics.lvstats"
       "$GROUP/Activity/$(date +%Y/%m/%d).lvactivity" "$GROUP/Themes/State.json" "$DEFAULTS")
# Far more than the program needs (with the sanitizers), far less than reading one bad file whole.
MEMORY_LIMIT_KB=$((1024 * 1024))

# kind | what the log says of each file
ROWS=("fifo|not a regular file" "zero|not a regular file" "sparse|larger than 64 MiB"
      "folder|not a regular file" "unreadable|Permission denied")

make_bad() {
  local kind=$1 path=$2
  mkdir -p "$(dirname "$path")"
  rm -rf "$path"
  case $kind in
    fifo) mkfifo "$path" ;;
    zero) ln -s /dev/zero "$path" ;;
    sparse) truncate -s 2G "$path" ;;
    folder) mkdir "$path" ;;
    unreadable) echo '{' >"$path"; chmod 000 "$path" ;;
  esac
}
# Whether an entry of the kind is at `path` or beside it under a name that starts with its own.
is_kind() {
  case $1 in
    fifo) [ -p "$2" ] ;;
    zero) [ -L "$2" ] && [ "$(readlink "$2")" = /dev/zero ] ;;
    sparse) [ -f "$2" ] && [ "$(stat -c %s "$2")" = $((2 * 1024 * 1024 * 1024)) ] ;;
    folder) [ -d "$2" ] ;;
    unreadable) [ -f "$2" ] && [ "$(stat -c %a "$2")" = 0 ] ;;
  esac
}
# The Micro break's run state written anew: a small regular file that parses.
STATE=$GROUP/Items/Micro.lumivexbreak/State.json
fresh_state() {
  [ -f "$STATE" ] && [ ! -L "$STATE" ] && [ "$(stat -c %s "$STATE")" -lt 100000 ] &&
    python3 -c "import json,sys; json.load(open(sys.argv[1]))" "$STATE"
}
kept() {
  local kind=$1 path=$2 name stem entry
  name=$(basename "$path") stem=${name%%.*}
  for entry in "$(dirname "$path")/$stem"*; do is_kind "$kind" "$entry" && return 0; done
  return 1
}

# How often the notification server has shown that the break Held cannot be read: the shown ones
# are closed into its history first.
held_told_count() {
  [ $(($(dunstctl count displayed) + $(dunstctl count waiting))) -eq 0 ] || dunstctl close-all
  dunstctl history | python3 -c '
import json, sys
shown = [n["summary"]["data"] for n in json.load(sys.stdin)["data"][0]]
print(shown.count("The break \u201cHeld\u201d cannot be read"))'
}
held_told() { [ "$(held_told_count)" -gt "$HELD_TOLD" ]; }

# Root reads any file whatever its mode: without those two capabilities it is held to the mode
# like everyone else.
AS_USER=()
if [ "$(id -u)" = 0 ]; then
  AS_USER=(setpriv --bounding-set=-dac_override,-dac_read_search)
  if ! "${AS_USER[@]}" true 2>/dev/null; then
    echo "unreadable: left out, root here cannot give up reading every file"
    ROWS=("${ROWS[@]:0:4}")
  fi
fi

for row in "${ROWS[@]}"; do
  kind=${row%%|*} reason=${row#*|}
  rm -rf "$GROUP" "$(dirname "$DEFAULTS")"
  mkdir -p "$GROUP"
  cp -r "$E2E_HOME_FIXTURE/." "$GROUP/"
  for path in "${FILES[@]}"; do make_bad "$kind" "$path"; done
  launcher=()
  [ "$kind" = unreadable ] && launcher=("${AS_USER[@]}")

  HELD_TOLD=$(held_told_count)
  "${launcher[@]}" "$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
  trap 'kill "$LUMIVEX_PID" 2>/dev/null || true' EXIT
  wait_for '"$CTL" list' 300 ||
    fail "$kind: lumivex to answer lumivexctl within 15 s" "$(kill -0 "$LUMIVEX_PID" 2>/dev/null && echo "no answer" || echo "it ended")"
  peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$LUMIVEX_PID/status")
  [ "$peak" -lt "$MEMORY_LIMIT_KB" ] || fail "$kind: at most $((MEMORY_LIMIT_KB / 1024)) MiB resident" "$((peak / 1024)) MiB"
  for path in "${FILES[@]}"; do
    grep -F "$path" "$LOG" | grep -qF "$reason" || fail "$kind: a log line naming $path with \"$reason\"" \
      "$(grep -F "$(basename "$path")" "$LOG" | head -3)"
    kept "$kind" "$path" || fail "$kind: $path kept, in place or moved aside" "$(ls -la "$(dirname "$path")")"
  done
  wait_for fresh_state 100 || fail "$kind: a new State.json for the break, the bad one kept aside" "$(ls -la "$(dirname "$STATE")")"
  # The break that cannot be read is told through the desktop's notification server, read back from
  # its history (once per launch, so once a row here).
  wait_for held_told 200 || fail "$kind: the notification server to show that the break Held cannot be read" \
    "$(dunstctl history 2>&1 | grep -o '"summary"[^}]*' | head -3; grep -F "could not be told" "$LOG")"
  kill -TERM "$LUMIVEX_PID"
  wait_for '! kill -0 "$LUMIVEX_PID"' 200 || fail "$kind: lumivex to end within 10 s of SIGTERM" "still running"
  wait "$LUMIVEX_PID" 2>/dev/null || true
  echo "$kind in place of every file read at launch: started, $((peak / 1024)) MiB at most: ok"
done
