#!/usr/bin/env bash
# A throw-away desktop for end-to-end tests: two X screens, private session and system buses, a sound
# server with a null sink, a speech server, a notification server and a status-notifier watcher and host,
# all under a fresh HOME. Everything started here is stopped, and the folder removed, when the command ends.
# usage: tests/e2e-env.sh <command...>     e.g. tests/e2e-env.sh ctest --test-dir build -L e2e
# Exits 77 (a skip for CTest) when a tool is missing; otherwise with the command's own status.
# Inside, E2E_ENV_DIR is the temporary folder (its logs: xvfb.log, dunst.log, snw.log, sni-host.log, …).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 <command...>" >&2; exit 2; }
for tool in Xvfb dbus-daemon pulseaudio pactl speech-dispatcher dunst dunstctl status-notifier-watcher \
            gtk-sni-tray-standalone gdbus; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
T=$(mktemp -d)
export E2E_ENV_DIR=$T
export HOME=$T/home XDG_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache XDG_DATA_HOME=$T/home/.local/share
export LANG=C.UTF-8 NO_AT_BRIDGE=1 QTWEBENGINE_DISABLE_SANDBOX=1
# The caller's desktop must not leak in: every service below is our own.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS PULSE_SERVER || true
mkdir -p "$HOME" "$XDG_RUNTIME_DIR/speech-dispatcher"; chmod 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() { local rc=$?; trap - EXIT INT TERM
            for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
            for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done; rm -rf "$T"; exit $rc; }
trap cleanup EXIT
trap 'exit 143' INT TERM
# On a timeout the service's log says why it did not come up.
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1))
               if [ $n -gt 200 ]; then echo "e2e-env: timeout: $1" >&2; [ -n "${2:-}" ] && [ -f "$T/$2" ] && cat "$T/$2" >&2
                 return 1; fi; sleep 0.05; done; }

# X: two screens, free display chosen by the server, screen saver off
Xvfb -displayfd 3 -screen 0 1280x800x24 -screen 1 1024x768x24 -nolisten tcp -s 0 3>"$T/display" 2>"$T/xvfb.log" & PIDS+=($!)
wait_for '[ -s "$T/display" ]' xvfb.log; export DISPLAY=":$(head -1 "$T/display")"

# D-Bus: private session bus + stand-in system bus, no service activation
cat > "$T/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$T</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$T/bus.conf" --nofork --print-address=3 3>"$T/session.addr" 2>/dev/null & PIDS+=($!)
dbus-daemon --config-file="$T/bus.conf" --nofork --print-address=3 3>"$T/system.addr"  2>/dev/null & PIDS+=($!)
wait_for '[ -s "$T/session.addr" ] && [ -s "$T/system.addr" ]'
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$T/session.addr") DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$T/system.addr")

# Sound: PulseAudio with one null sink
pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=file:"$T/pulse.log" \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=test_sink sink_properties=device.description=TestSink" & PIDS+=($!)
wait_for 'pactl info' pulse.log

# Speech server in the foreground (no autospawned daemon left behind). Its pid file goes where a
# user's goes, in the folder "pid": a file of that name would keep "speech-dispatcher --spawn" from
# starting one again once this one is gone.
speech-dispatcher -s -t 0 -c unix_socket -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" \
  >"$T/speechd.log" 2>&1 & PIDS+=($!)
wait_for '[ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ]' speechd.log

# Notifications, then the tray hosts (SNI watcher + host must exist before the program starts)
dunst >"$T/dunst.log" 2>&1 & PIDS+=($!)
wait_for 'dunstctl count displayed' dunst.log
status-notifier-watcher >"$T/snw.log" 2>&1 & PIDS+=($!)
wait_for 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true' snw.log
gtk-sni-tray-standalone --top --end -s 24 >"$T/sni-host.log" 2>&1 & PIDS+=($!)
wait_for 'gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true' sni-host.log

# Not exec: the trap must stop the services once the command is done.
"$@"
