#!/usr/bin/env bash
# Lumivex can always be found (run inside tests/e2e-env.sh): started as at login with no tray host,
# its window is in the taskbar within seconds; a tray host started afterwards gets the item, and the
# window goes; the session bus killed and started again at the same address (as after a crash of
# the bus) is noticed, the window stands in while it is gone, and once it is back lumivexctl
# answers and the item registers again, without a restart.
# usage: tray-late.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
for tool in pgrep xprop dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# The test desktop's tray processes are children of the environment script: this test starts
# without them.
ENV_PID=$PPID
HOST_PID=$(pgrep -P "$ENV_PID" -f gtk-sni-tray-standalone) || { echo "SKIP: no tray host in this environment"; exit 77; }
WATCHER_PID=$(pgrep -P "$ENV_PID" -f status-notifier-watcher) || { echo "SKIP: no tray watcher in this environment"; exit 77; }
kill "$HOST_PID" "$WATCHER_PID"
STARTED=()
stop_started() {
  local i
  for ((i=${#STARTED[@]}-1; i>=0; i--)); do kill "${STARTED[i]}" 2>/dev/null || true; done
}

# The bus at a fixed address without its identity, as a systemd user session gives it, so that a bus
# started again at that path can be reached (an address with a guid names that one bus for ever).
SOCKET=$(sed -n 's/^unix:path=\([^,]*\).*/\1/p' <<<"$DBUS_SESSION_BUS_ADDRESS")
[ -n "$SOCKET" ] || { echo "SKIP: the session bus is not at a socket path ($DBUS_SESSION_BUS_ADDRESS)"; exit 77; }
export DBUS_SESSION_BUS_ADDRESS="unix:path=$SOCKET"

# A window manager when one can be started here, so "in the taskbar" is what the desktop lists.
WM=
if command -v mutter >/dev/null; then
  mutter --x11 --replace --sm-disable >"$E2E_ENV_DIR/mutter.log" 2>&1 & WM=$!; STARTED+=($WM)
  if ! wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' 200; then
    kill "$WM" 2>/dev/null || true; WM=
    echo "(no window manager: mutter did not start; windows are looked at on the X server)"
  fi
fi

watcher_prop() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1"
}
item_registered() { watcher_prop RegisteredStatusNotifierItems | grep -q "'"; }
start_tray() {
  status-notifier-watcher >/dev/null 2>&1 & STARTED+=($!)
  wait_for 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true' ||
    fail "the tray watcher on the bus" "not there"
  gtk-sni-tray-standalone --top --end -s 24 >/dev/null 2>&1 & STARTED+=($!)
  wait_for 'watcher_prop IsStatusNotifierHostRegistered | grep -q true' || fail "the tray host to register" "not registered"
}
# Lumivex's settings window as a normal window (one with a taskbar entry): listed by the window
# manager, or without one mapped on the X server.
settings_windows() { xdotool search --name "^Lumivex Settings$" 2>/dev/null; }
window_in_taskbar() {
  local id list
  if [ -n "$WM" ]; then
    list=$(xprop -root _NET_CLIENT_LIST)
    for id in $(settings_windows); do
      grep -qi "$(printf '0x%x' "$id")" <<<"$list" &&
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_NORMAL && return 0
    done
    return 1
  fi
  for id in $(xdotool search --onlyvisible --name "^Lumivex Settings$" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_NORMAL && return 0
  done
  return 1
}
no_window() {
  local id list
  if [ -n "$WM" ]; then
    list=$(xprop -root _NET_CLIENT_LIST)
    for id in $(settings_windows); do grep -qi "$(printf '0x%x' "$id")" <<<"$list" && return 1; done
    return 0
  fi
  [ -z "$(xdotool search --onlyvisible --name "^Lumivex Settings$" 2>/dev/null)" ]
}
listed() { echo "client list: $(xprop -root _NET_CLIENT_LIST 2>&1); settings windows: $(settings_windows | xargs)"; }

# Without a taskbar entry of its own and started as at login: a window must still open.
home_without_taskbar_entry
"$LUMIVEX" --autolaunched >"$LOG" 2>&1 & LUMIVEX_PID=$!
# The program is waited for: its last saves are done before the environment removes its home.
trap 'kill "$LUMIVEX_PID" 2>/dev/null || true; wait "$LUMIVEX_PID" 2>/dev/null || true; stop_started' EXIT
STARTED_AT=$(date +%s.%N)
# 10 s at most on a normal build; the sanitizers' build on a busy machine is given twice as long.
wait_for window_in_taskbar || fail "a Lumivex window in the taskbar with no tray host" "$(listed)"
echo "window in the taskbar after $(python3 -c "import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 1))" "$STARTED_AT" "$(date +%s.%N)") s${WM:+ (listed by the window manager)}"
grep -q "No system tray is available" "$LOG" || fail "the log to say there is no tray" "$(grep -i tray "$LOG")"
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program" "$("$CTL" status Micro 2>&1 | head -3)"
echo "no tray at login: ok"

# The panel starts after the program, the usual order at login.
start_tray
wait_for item_registered 200 || fail "the tray item registered with a host that came later" "$(watcher_prop RegisteredStatusNotifierItems 2>&1)"
expect_tooltip "Micro break due in about"
wait_for no_window 200 || fail "the stand-in window gone once the item is shown" "$(listed)"
echo "tray host after the program: ok"

# The session bus ends (the window manager goes with it) and starts again at the same path.
if [ -n "$WM" ]; then kill "$WM" 2>/dev/null || true; wait "$WM" 2>/dev/null || true; WM=; fi
BUS_PID=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.DBus | grep -o '[0-9]\+' | tail -1)
[ -n "$BUS_PID" ] || fail "the session bus's process" "none"
kill "$BUS_PID"
wait_for 'grep -q "The session bus went away" "$LOG"' 200 || fail "the loss of the bus logged" "$(tail -5 "$LOG")"
wait_for window_in_taskbar 200 || fail "the window in the taskbar while the bus is gone" "$(listed)"
kill -0 "$LUMIVEX_PID" || fail "lumivex to keep running" "it ended"
rm -f "$SOCKET"
cat > "$E2E_ENV_DIR/bus-again.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$SOCKET</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$E2E_ENV_DIR/bus-again.conf" --nofork 2>/dev/null & STARTED=("$!" "${STARTED[@]}")
wait_for '[ -S "$SOCKET" ] && gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetId' ||
  fail "a new session bus at $SOCKET" "none"
wait_for '"$CTL" status Micro' || fail "lumivexctl to reach the program on the new bus" "$("$CTL" status Micro 2>&1 | head -3)"
grep -q "The session bus is back" "$LOG" || fail "the return of the bus logged" "$(tail -5 "$LOG")"
start_tray
wait_for item_registered 200 || fail "the tray item registered on the new bus" "$(watcher_prop RegisteredStatusNotifierItems 2>&1)"
TRAY_ITEM=
expect_tooltip "Micro break due in about"
wait_for no_window 200 || fail "the stand-in window gone once the item is back" "$(listed)"
echo "session bus restarted: ok"
