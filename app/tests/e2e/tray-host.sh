#!/usr/bin/env bash
# The tray host going away and coming back while Lumivex runs (run inside tests/e2e-env.sh, which
# starts the status-notifier watcher and host first): without a host Lumivex logs it once and puts
# its window in the taskbar; with a host again the tray item is registered and shown again. Twice:
# the host alone (a tray restarted), then the watcher with it (a whole panel restarted).
# usage: tray-host.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
command -v pgrep >/dev/null || { echo "SKIP: pgrep is not installed"; exit 77; }

# The test desktop's tray processes are children of the environment script.
ENV_PID=$PPID
HOST_PID=$(pgrep -P "$ENV_PID" -f gtk-sni-tray-standalone) || { echo "SKIP: no tray host in this environment"; exit 77; }
WATCHER_PID=$(pgrep -P "$ENV_PID" -f status-notifier-watcher) || { echo "SKIP: no tray watcher in this environment"; exit 77; }
STARTED=()
stop_started() { for pid in "${STARTED[@]}"; do kill "$pid" 2>/dev/null || true; done; }

watcher_prop() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1"
}
host_registered() { watcher_prop IsStatusNotifierHostRegistered | grep -q true; }
item_registered() { watcher_prop RegisteredStatusNotifierItems | grep -q "'"; }
# The settings window, viewable, as a normal window (one with a taskbar entry, not a tool window).
window_in_taskbar() {
  local id
  for id in $(xdotool search --onlyvisible --name "^Lumivex Settings$" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_NORMAL && return 0
  done
  return 1
}
no_window() { [ -z "$(xdotool search --onlyvisible --name "^Lumivex Settings$" 2>/dev/null)" ]; }
count() { grep -c "$1" "$LOG" || true; }
start_host() {
  gtk-sni-tray-standalone --top --end -s 24 >/dev/null 2>&1 & STARTED+=($!)
  wait_for host_registered || fail "the new tray host to register" "$(watcher_prop IsStatusNotifierHostRegistered 2>&1)"
}
# Lumivex was in the tray and now has only its window in the taskbar; the log says so once per loss.
# (wait_for evaluates its condition with its own $1 and $2: the values go by name.)
expect_gone() {
  GONE_WANT=$1
  wait_for '[ "$(count "The tray host went away")" = "$GONE_WANT" ]' 200 ||
    fail "one more \"The tray host went away\" line ($1 in all)" "$(count "The tray host went away") lines"
  wait_for window_in_taskbar 200 || fail "the settings window in the taskbar without a tray" "$(seen_windows)"
}
expect_back() {
  BACK_WANT=$1
  wait_for '[ "$(count "A tray host is back")" = "$BACK_WANT" ]' 200 ||
    fail "\"A tray host is back\" ($1 in all)" "$(grep -i tray "$LOG" | tail -5)"
  wait_for item_registered 200 || fail "the tray item registered again" "$(watcher_prop RegisteredStatusNotifierItems 2>&1)"
  TRAY_ITEM=
  expect_tooltip "Micro break due in about"
  wait_for no_window 200 || fail "the stand-in window gone once the tray is back" "it is still shown"
  [ "$(count "The tray host went away")" = "$2" ] || fail "no further going-away line" "$(count "The tray host went away")"
}

# Without a taskbar entry of its own: the tray item is its only way in.
home_without_taskbar_entry
"$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
# The program is waited for: its last saves are done before the environment removes its home.
trap 'kill "$LUMIVEX_PID" 2>/dev/null || true; wait "$LUMIVEX_PID" 2>/dev/null || true; stop_started' EXIT
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program within 20 s" "$("$CTL" status Micro 2>&1 | head -3)"
expect_tooltip "Micro break due in about"
no_window || fail "no window while the tray item is there" "$(seen_windows)"
echo "in the tray: ok"

kill "$HOST_PID"
expect_gone 1
kill -0 "$LUMIVEX_PID" || fail "lumivex to keep running" "it ended"
"$CTL" status Micro >/dev/null || fail "the breaks to go on" "lumivexctl: $("$CTL" status Micro 2>&1)"
start_host
expect_back 1 1
echo "tray host restarted: ok"

kill "${STARTED[0]}" "$WATCHER_PID"
expect_gone 2
status-notifier-watcher >/dev/null 2>&1 & STARTED+=($!)
wait_for 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true' ||
  fail "the new watcher on the bus" "not there"
start_host
expect_back 2 2
echo "panel restarted: ok"
