#!/usr/bin/env bash
# First launch on a virtual X display: the setup assistant shows; Continue twice adds the default
# breaks; the program then schedules them and its window lists them. Screenshots go to $3.
# usage: first-launch.sh <lumivex> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 TESTS=$2 OUT=$3
for tool in Xvfb xdotool dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$OUT"
T=$(mktemp -d)
export HOME=$T/home XDG_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache \
       XDG_DATA_HOME=$T/home/.local/share LANG=C.UTF-8 NO_AT_BRIDGE=1 QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() { local rc=$?; for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
            for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
            [ $rc -ne 0 ] && [ -f "$T/lumivex.log" ] && { echo "--- lumivex log"; cat "$T/lumivex.log"; }
            rm -rf "$T"; exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt 400 ] && { echo "timeout: $1" >&2; return 1; }; sleep 0.05; done; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -s 0 3>"$T/display" 2>"$T/xvfb.log" & PIDS+=($!)
wait_for '[ -s "$T/display" ]'; export DISPLAY=":$(head -1 "$T/display")"
cat > "$T/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$T</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$T/bus.conf" --nofork --print-address=3 3>"$T/session.addr" 2>/dev/null & PIDS+=($!)
wait_for '[ -s "$T/session.addr" ]'; export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$T/session.addr")

"$LUMIVEX" >"$T/lumivex.log" 2>&1 & LUMIVEX_PID=$!; PIDS+=($LUMIVEX_PID)
wait_for 'xdotool search --onlyvisible --name "Welcome to Lumivex"'
SETUP=$(xdotool search --onlyvisible --name "Welcome to Lumivex" | head -1)
LUMIVEX_SCREENSHOT="$OUT/setup-assistant.png" "$TESTS" --gtest_filter='Screenshot.*' >/dev/null
echo "setup assistant shown: $OUT/setup-assistant.png"

# Continue on the breaks page, then on the idle page (the focus stays on the Continue button).
xdotool windowfocus --sync "$SETUP" key space
sleep 0.5
xdotool windowfocus --sync "$SETUP" key space
GROUP="$XDG_DATA_HOME/com.zarvo.lumivex"
wait_for '[ -f "$GROUP/Items/Normal.lumivexbreak/Config.json" ] && [ -f "$GROUP/Items/Micro.lumivexbreak/Config.json" ]'
wait_for 'xdotool search --onlyvisible --name "Lumivex Settings"'
# The shipped sounds were installed under their plain names, with their manifest.
[ -f "$GROUP/Sounds/Chime.wav" ] && [ -f "$GROUP/Sounds/Manifest.lvupdates" ]
sleep 0.3
LUMIVEX_SCREENSHOT="$OUT/running.png" "$TESTS" --gtest_filter='Screenshot.*' >/dev/null
echo "running with the default breaks: $OUT/running.png"

kill -TERM "$LUMIVEX_PID"; wait "$LUMIVEX_PID"
# The scheduler ran: it loaded the statistics and wrote the breaks' run states at the quit.
grep -q "Loading statistics" "$T/lumivex.log"
! grep -q "not available in this build" "$T/lumivex.log"
[ -f "$GROUP/Items/Normal.lumivexbreak/State.json" ] && [ -f "$GROUP/Items/Micro.lumivexbreak/State.json" ]
echo "first launch: ok"
