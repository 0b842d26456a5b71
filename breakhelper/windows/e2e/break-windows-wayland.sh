#!/usr/bin/env bash
# lumivex-break on a Wayland desktop: weston, headless, with two outputs and XWayland. A break request
# covers each output with a full-screen window, as the compositor's own screenshot shows. Skipped
# (exit 77, with the reason) where weston or XWayland is missing or the compositor does not start.
# Two westons: a headless one, and inside it one whose two outputs are windows of the first (the
# headless back end has one output only). Screenshots go to $2.
# usage: break-windows-wayland.sh <lumivex_breakwindows_e2e_tests> <screenshot folder>
set -euo pipefail
TESTS=$1 OUT=$2
for tool in weston Xwayland weston-screenshooter xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# XWayland's socket folder, which most systems make at boot; weston cannot start XWayland without it.
if [ ! -d /tmp/.X11-unix ]; then
  mkdir -p /tmp/.X11-unix 2>/dev/null && chmod 1777 /tmp/.X11-unix ||
    { echo "SKIP: /tmp/.X11-unix is missing and cannot be made"; exit 77; }
fi
mkdir -p "$OUT"
T=$(mktemp -d)
export HOME=$T/home XDG_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache \
       XDG_DATA_HOME=$T/home/.local/share LANG=C.UTF-8 NO_AT_BRIDGE=1 LUMIVEX_SCREENSHOTS=$OUT
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS || true
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() { local rc=$?; for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
            for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
            rm -rf "$T"; exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt 300 ] && return 1; sleep 0.05; done; }
skip_with() { echo "SKIP: $1"; [ -f "$T/$2" ] && tail -20 "$T/$2"; exit 77; }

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
  --use-pixman --output-count=2 --config="$T/weston.ini" --debug --log="$T/weston.log" >/dev/null 2>&1 & PIDS+=($!)
wait_for 'grep -q "xserver listening on display" "$T/weston.log"' || skip_with "weston did not start XWayland" weston.log
# Absolute, since the test gives each program a runtime folder of its own.
export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/desktop XDG_SESSION_TYPE=wayland
export DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$T/weston.log" | head -1)
# The test itself looks on through XWayland, whose screens are the compositor's outputs.
QT_QPA_PLATFORM=xcb "$TESTS" --gtest_filter='BreakWindowsOnWayland.*'
