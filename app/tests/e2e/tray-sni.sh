#!/usr/bin/env bash
# The tray item under a status-notifier host on a virtual display and a private session bus: the
# item is registered, its tool tip follows the next break, and its menu runs a command.
# usage: tray-sni.sh <lumivex_app_tests>
set -euo pipefail
TESTS=$1
for tool in Xvfb dbus-daemon gdbus status-notifier-watcher gtk-sni-tray-standalone; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
T=$(mktemp -d)
export HOME=$T/home XDG_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache \
       XDG_DATA_HOME=$T/home/.local/share LANG=C.UTF-8 NO_AT_BRIDGE=1 QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() { local rc=$?; for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
            for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done; rm -rf "$T"; exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt 200 ] && { echo "timeout: $1" >&2; return 1; }; sleep 0.05; done; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -s 0 3>"$T/display" 2>"$T/xvfb.log" & PIDS+=($!)
wait_for '[ -s "$T/display" ]'; export DISPLAY=":$(head -1 "$T/display")"
cat > "$T/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$T</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$T/bus.conf" --nofork --print-address=3 3>"$T/session.addr" 2>/dev/null & PIDS+=($!)
wait_for '[ -s "$T/session.addr" ]'
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$T/session.addr")
# The host must exist before the program starts: the choice of tray protocol is made once.
status-notifier-watcher >"$T/snw.log" 2>&1 & PIDS+=($!)
wait_for 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true'
gtk-sni-tray-standalone --top --end -s 24 >"$T/sni-host.log" 2>&1 & PIDS+=($!)
wait_for 'gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true'

LUMIVEX_TRAY_E2E=1 "$TESTS" --gtest_filter='TrayUnderHost.*'
