#!/usr/bin/env bash
# lumivex-break driven as lumivex drives it, on a desktop of the script's own with two screens:
# - x11: Xvfb; a break request maps a window and a panel on each screen, a flash shows and goes, a
#   stop unmaps everything;
# - weston or mutter (GNOME's compositor), headless, each with two outputs and XWayland: under
#   weston its own screenshot must show a break window over each output and a control panel over
#   them; under mutter its window manager must put one full screen and above on each monitor, with
#   its control panel stacked above it and holding the keyboard. Skip on a panel ends the break. Weston runs
#   twice over: its headless back end has one output only, so a second weston inside it has two
#   outputs that are windows of the first.
# Skipped (exit 77, with the reason) where a tool is missing or the display server does not start.
# Screenshots go to $2.
# usage: break-windows.sh <lumivex_breakwindows_e2e_tests> <screenshot folder> [x11|weston|mutter]
set -euo pipefail
TESTS=$1 OUT=$2 SERVER=${3:-x11}
tools=(xdotool xwininfo)
case $SERVER in
  x11) tools+=(Xvfb) ;;
  weston) tools+=(Xwayland xprop weston weston-screenshooter) ;;
  mutter) tools+=(Xwayland xprop mutter dbus-daemon) ;;
  *) echo "usage: $0 <tests> <screenshot folder> [x11|weston|mutter]" >&2; exit 2 ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# XWayland's socket folder, which most systems make at boot; without it XWayland cannot start.
if [ "$SERVER" != x11 ] && [ ! -d /tmp/.X11-unix ]; then
  mkdir -p /tmp/.X11-unix 2>/dev/null && chmod 1777 /tmp/.X11-unix ||
    { echo "SKIP: /tmp/.X11-unix is missing and cannot be made"; exit 77; }
fi
mkdir -p "$OUT"
T=$(mktemp -d)
export HOME=$T/home XDG_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache \
       XDG_DATA_HOME=$T/home/.local/share LANG=C.UTF-8 NO_AT_BRIDGE=1 LUMIVEX_SCREENSHOTS=$OUT \
       QTWEBENGINE_DISABLE_SANDBOX=1
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS || true
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() { local rc=$?; for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
            for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
            rm -rf "$T"; exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt 400 ] && return 1; sleep 0.05; done; }
skip_with() { echo "SKIP: $1"; [ -f "$T/$2" ] && tail -20 "$T/$2"; exit 77; }

if [ "$SERVER" = x11 ]; then
  Xvfb -displayfd 3 -screen 0 1280x800x24 -screen 1 1024x768x24 -nolisten tcp -s 0 3>"$T/display" 2>"$T/xvfb.log" & PIDS+=($!)
  wait_for '[ -s "$T/display" ]' || { echo "Xvfb did not start" >&2; cat "$T/xvfb.log" >&2; exit 1; }
  DISPLAY=":$(head -1 "$T/display")"
  FILTER='BreakWindowsOnX.*'
elif [ "$SERVER" = weston ]; then
  weston --backend=headless-backend.so --socket=outer --idle-time=0 --no-config --log="$T/outer.log" \
    >/dev/null 2>&1 & PIDS+=($!)
  wait_for '[ -S "$XDG_RUNTIME_DIR/outer" ]' || skip_with "headless weston did not start" outer.log
  # A plain background to tell the break windows from, no panel; the debug protocol lets the
  # screenshot tool in.
  cat > "$T/weston.ini" <<INI
[core]
xwayland=true
[shell]
panel-position=none
background-color=0xff00ff00
[output]
name=WL1
mode=1280x800
[output]
name=WL2
mode=1024x768
INI
  WAYLAND_DISPLAY=outer weston --backend=wayland-backend.so --display=outer --socket=desktop --idle-time=0 \
    --use-pixman --output-count=2 --config="$T/weston.ini" --debug --log="$T/compositor.log" >/dev/null 2>&1 & PIDS+=($!)
  wait_for 'grep -q "xserver listening on display" "$T/compositor.log"' || skip_with "weston did not start XWayland" compositor.log
  DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$T/compositor.log" | head -1)
  FILTER=BreakWindowsOnWayland.WestonShowsABreakWindowOverEveryOutput
else
  # mutter wants a session bus; a private one without service activation.
  cat > "$T/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$T</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$T/bus.conf" --nofork --print-address=3 3>"$T/session.addr" 2>/dev/null & PIDS+=($!)
  wait_for '[ -s "$T/session.addr" ]' || skip_with "dbus-daemon did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$T/session.addr")
  mutter --headless --wayland --wayland-display=desktop --virtual-monitor 1280x800 --virtual-monitor 1024x768 \
    >"$T/compositor.log" 2>&1 & PIDS+=($!)
  wait_for 'grep -q "Using public X11 display" "$T/compositor.log"' || skip_with "mutter did not start XWayland" compositor.log
  DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$T/compositor.log" | head -1)
  # Its XWayland lets in only holders of the key it wrote.
  XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
  [ -n "$XAUTHORITY" ] || skip_with "mutter wrote no XWayland key" compositor.log
  export XAUTHORITY
  FILTER=BreakWindowsOnWayland.MutterPutsABreakWindowFullScreenAndAboveOnEveryMonitor
fi
export DISPLAY
if [ "$SERVER" != x11 ]; then
  # Absolute, since the test gives each program a runtime folder of its own.
  export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/desktop XDG_SESSION_TYPE=wayland
fi
# The test itself looks on through X: on a Wayland desktop XWayland, whose screens are its outputs.
QT_QPA_PLATFORM=xcb "$TESTS" --gtest_filter="$FILTER"
