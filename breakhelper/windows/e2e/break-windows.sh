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
# - every desktop but x11 also runs the matrix (BreakMatrix.EveryKindOfBreak): each kind of break,
#   each monitor its own colour, panels above their break windows, real clicks and keys. none,
#   openbox, mutter-x11, kwin-x11, fluxbox, i3, icewm, xfwm4, marco and metacity are Xorg with the
#   dummy driver and two RandR monitors of different sizes, with no window manager or that one,
#   and a tray panel along the top of the first monitor (and tint2 on every monitor under xfwm4,
#   along the top, and under openbox and fluxbox, along the bottom);
#   kwin and sway are those compositors, headless, with XWayland.
# - sway-wayland: sway, headless with two outputs and waybar, without XWayland: lumivex-break's
#   windows are native Wayland windows, each output covered by its own (sway's tree and a
#   screenshot of each output say so).
# Skipped (exit 77, with the reason) where a tool is missing or the display server does not start.
# Screenshots go to $2.
# usage: break-windows.sh <lumivex_breakwindows_e2e_tests> <screenshot folder>
#          [x11|none|openbox|mutter-x11|kwin-x11|fluxbox|i3|icewm|xfwm4|marco|metacity|weston|mutter|kwin|sway|sway-wayland]
set -euo pipefail
TESTS=$1 OUT=$2 SERVER=${3:-x11}
tools=(xdotool xwininfo)
case $SERVER in
  x11) tools+=(Xvfb) ;;
  none) tools+=(Xorg xrandr xprop) ;;
  openbox) tools+=(Xorg xrandr xprop openbox) ;;
  mutter-x11) tools+=(Xorg xrandr xprop mutter dbus-daemon) ;;
  kwin-x11) tools+=(Xorg xrandr xprop kwin_x11 dbus-daemon) ;;
  fluxbox) tools+=(Xorg xrandr xprop fluxbox) ;;
  i3) tools+=(Xorg xrandr xprop i3 i3-msg i3bar) ;;
  icewm) tools+=(Xorg xrandr xprop icewm) ;;
  xfwm4) tools+=(Xorg xrandr xprop xfwm4 dbus-daemon) ;;
  marco) tools+=(Xorg xrandr xprop marco dbus-daemon) ;;
  metacity) tools+=(Xorg xrandr xprop metacity dbus-daemon) ;;
  weston) tools+=(Xwayland xprop weston weston-screenshooter) ;;
  mutter) tools+=(Xwayland xprop mutter dbus-daemon) ;;
  kwin) tools+=(Xwayland xprop kwin_wayland dbus-daemon) ;;
  sway) tools+=(Xwayland xprop sway setpriv xhost) ;;
  sway-wayland) tools=(sway swaymsg swaybg waybar grim setpriv) ;;
  *) echo "usage: $0 <tests> <screenshot folder> [x11|none|openbox|mutter-x11|kwin-x11|fluxbox|i3|icewm|xfwm4|marco|metacity|weston|mutter|kwin|sway|sway-wayland]" >&2; exit 2 ;;
esac
if [ -n "${tools[*]}" ] && [[ "$SERVER" =~ ^(none|openbox|mutter-x11|kwin-x11|fluxbox|i3|icewm|xfwm4|marco|metacity)$ ]] &&
   [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
  echo "SKIP: Xorg's dummy driver is not installed (xserver-xorg-video-dummy)"; exit 77
fi
if [[ "$SERVER" =~ ^(none|openbox|mutter-x11|kwin-x11|fluxbox|i3|icewm|xfwm4|marco|metacity)$ ]]; then
  tools+=(dbus-daemon gdbus status-notifier-watcher gtk-sni-tray-standalone)
fi
if [[ "$SERVER" =~ ^(openbox|fluxbox|xfwm4)$ ]]; then tools+=(tint2); fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# XWayland's socket folder, which most systems make at boot; without it XWayland cannot start.
if [ ! -d /tmp/.X11-unix ]; then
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
            # A desktop stuck with SIGTERM blocked (fluxbox, now and then) is killed after 5 s, so
            # the row ends with its own verdict rather than the test's time limit.
            local n=0; while [ $n -lt 100 ]; do
              local alive=0; for p in "${PIDS[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
              [ $alive = 0 ] && break; n=$((n+1)); sleep 0.05; done
            for p in "${PIDS[@]}"; do kill -KILL "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
            rm -rf "$T"; exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt 400 ] && return 1; sleep 0.05; done; }
skip_with() { echo "SKIP: $1"; [ -n "${2:-}" ] && [ -f "$T/$2" ] && tail -20 "$T/$2"; exit 77; }
# A private session bus without service activation, for the desktops that want one.
session_bus() {
  cat > "$T/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$T</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$T/bus.conf" --nofork --print-address=3 3>"$T/session.addr" 2>/dev/null & PIDS+=($!)
  wait_for '[ -s "$T/session.addr" ]' || skip_with "dbus-daemon did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$T/session.addr")
}
# Two RandR monitors of different sizes side by side: 1280x800 (primary) and 1024x768 right of it.
monitors() {
  xrandr --output DUMMY0 --mode 1280x800 --pos 0x0 --primary &&
  { xrandr --addmode DUMMY1 1024x768 2>/dev/null || true; } &&
  xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0 &&
  # The dummy driver keeps an output it was told to turn on "disconnected" until a client probes the
  # outputs: a window manager that reads the outputs without probing (xfwm4, marco) sees one monitor,
  # and the first probe later in the run changes the monitors under every program. A real monitor is
  # connected from the start: probed once here, before anything else runs.
  xrandr --query >/dev/null &&
  # Read whole before it is matched: under pipefail, xrandr still writing modes after grep -q left
  # would fail the check and skip the row.
  grep -q '^DUMMY1 connected' <<<"$(xrandr --current)"
}
# Xorg with the dummy driver, as a real X server with RandR monitors.
start_xorg() {
  cat > "$T/dummy.conf" <<CONF
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "mon"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "mon"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 4096 2048
    EndSubSection
EndSection
CONF
  Xorg -displayfd 3 -config "$T/dummy.conf" -noreset -nolisten tcp -logfile "$T/xorg.log" -novtswitch -sharevts \
    3>"$T/display" >/dev/null 2>&1 & PIDS+=($!)
  wait_for '[ -s "$T/display" ]' || skip_with "Xorg with the dummy driver did not start" xorg.log
  export DISPLAY=":$(head -1 "$T/display")"
  monitors || skip_with "Xorg's dummy outputs took no second monitor" xorg.log
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

if [[ "$SERVER" =~ ^(none|openbox|mutter-x11|kwin-x11|fluxbox|i3|icewm|xfwm4|marco|metacity)$ ]]; then
  start_xorg
  case $SERVER in
    openbox)
      openbox --sm-disable >"$T/wm.log" 2>&1 & PIDS+=($!)
      wait_for wm_running || skip_with "openbox did not start" wm.log ;;
    mutter-x11)
      session_bus
      mutter --x11 --replace --sm-disable >"$T/wm.log" 2>&1 & PIDS+=($!)
      wait_for wm_running || skip_with "mutter did not start as the X window manager" wm.log
      # It sets the outputs to its own modes as it starts.
      sleep 0.5; monitors || true ;;
    kwin-x11)
      session_bus
      QT_QPA_PLATFORM=xcb kwin_x11 --replace >"$T/wm.log" 2>&1 & PIDS+=($!)
      wait_for wm_running || skip_with "kwin_x11 did not start" wm.log ;;
    fluxbox)
      # A plain background, as fluxbox sets itself: its picture needs a viewer this machine lacks,
      # and each change of the monitors would pop up a message window about it.
      mkdir -p "$HOME/.fluxbox"; printf 'background: solid\nbackground.color: #556677\n' > "$HOME/.fluxbox/overlay"
      fluxbox >"$T/wm.log" 2>&1 & PIDS+=($!)
      wait_for wm_running || skip_with "fluxbox did not start" wm.log ;;
    i3)
      # Its own bar along the top of each monitor (a dock, tray left to the panel below), no
      # wizard; the programs find its socket on the root window, as i3-msg does.
      printf 'font pango:DejaVu Sans 8\nipc-socket %s\nbar {\n  position top\n  tray_output none\n}\n' "$T/i3.sock" > "$T/i3.conf"
      i3 -c "$T/i3.conf" >"$T/wm.log" 2>&1 & PIDS+=($!)
      wait_for '[ -S "$T/i3.sock" ] && wm_running' || skip_with "i3 did not start" wm.log ;;
    icewm)
      icewm >"$T/wm.log" 2>&1 & PIDS+=($!)
      wait_for wm_running || skip_with "icewm did not start" wm.log ;;
    xfwm4)
      session_bus
      xfwm4 --replace --sm-client-disable >"$T/wm.log" 2>&1 & PIDS+=($!)
      wait_for wm_running || skip_with "xfwm4 did not start" wm.log ;;
    marco|metacity)
      session_bus
      $SERVER --replace --sm-disable >"$T/wm.log" 2>&1 & PIDS+=($!)
      # marco held still for a moment as a break comes, as on a loaded machine: it then takes the
      # break windows in without the full screen they were mapped with.
      if [ "$SERVER" = marco ]; then export LUMIVEX_COMPOSITOR_PID=$!; fi
      wait_for wm_running || skip_with "$SERVER did not start" wm.log ;;
  esac
  # A desktop panel along the top of the first monitor, as desktops have: the tray host of the
  # other end-to-end tests, a dock that reserves its 24-pixel strip (_NET_WM_STRUT_PARTIAL), so a
  # window the window manager takes out of full screen goes into the rest of the monitor.
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || session_bus
  status-notifier-watcher >"$T/snw.log" 2>&1 & PIDS+=($!)
  wait_for 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true' ||
    skip_with "status-notifier-watcher did not start" snw.log
  gtk-sni-tray-standalone --top --end -s 24 >"$T/sni-host.log" 2>&1 & PIDS+=($!)
  dock_up() { for w in $(xdotool search --onlyvisible --name '.*'); do
                xprop -id "$w" _NET_WM_STRUT_PARTIAL | grep -q '= 0, 0, 24,' && return 0; done; return 1; }
  wait_for dock_up || skip_with "the tray panel did not come up" sni-host.log
  # tint2 with its stock configuration (a taskbar and a clock on every monitor, in the layer above
  # normal windows) where its users run it: at the top under xfwm4, at the bottom under openbox and
  # fluxbox.
  case $SERVER in xfwm4) TINT2_AT=top ;; openbox|fluxbox) TINT2_AT=bottom ;; *) TINT2_AT= ;; esac
  if [ -n "$TINT2_AT" ]; then
    sed "s/^panel_position = .*/panel_position = $TINT2_AT center horizontal/" /etc/xdg/tint2/tint2rc > "$T/tint2rc"
    tint2 -c "$T/tint2rc" >"$T/tint2.log" 2>&1 & PIDS+=($!)
    tint2_up() { [ "$(xdotool search --onlyvisible --class tint2 | wc -l)" -ge 2 ]; }
    wait_for tint2_up || skip_with "tint2 did not come up" tint2.log
    export LUMIVEX_TINT2=$TINT2_AT
  fi
  FILTER=BreakMatrix.EveryKindOfBreak
elif [ "$SERVER" = x11 ]; then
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
  FILTER=BreakWindowsOnWayland.WestonShowsABreakWindowOverEveryOutput:BreakMatrix.EveryKindOfBreak
elif [ "$SERVER" = kwin ]; then
  session_bus
  # Its installed binary carries file capabilities that a container refuses; a plain copy, under
  # its own name (its Qt platform plug-in wants it), starts.
  mkdir -p "$T/kwin"; cp "$(command -v kwin_wayland)" "$T/kwin/kwin_wayland"
  # The program it runs once it is up tells us its XWayland display (its --virtual outputs are all
  # of one size).
  printf '#!/bin/sh\nenv > "%s"\nexec sleep 600\n' "$T/kwin.env" > "$T/kwin/ready"; chmod +x "$T/kwin/ready"
  env -u QT_QPA_PLATFORM "$T/kwin/kwin_wayland" --virtual --no-lockscreen --socket desktop --xwayland \
    --width 1280 --height 800 --output-count 2 "$T/kwin/ready" >"$T/compositor.log" 2>&1 & PIDS+=($!)
  wait_for 'grep -q "^DISPLAY=" "$T/kwin.env"' || skip_with "KWin did not start XWayland" compositor.log
  DISPLAY=$(sed -n 's/^DISPLAY=//p' "$T/kwin.env")
  XAUTHORITY=$(sed -n 's/^XAUTHORITY=//p' "$T/kwin.env")
  if [ -n "$XAUTHORITY" ]; then export XAUTHORITY; else unset XAUTHORITY; fi
  FILTER=BreakMatrix.EveryKindOfBreak
elif [ "$SERVER" = sway ]; then
  # sway refuses to run as root: as nobody, in a runtime folder of its own, headless with two
  # outputs; its XWayland lets anyone of this machine in.
  SWAY_RUNTIME=$T/sway-run
  mkdir -p "$SWAY_RUNTIME"; chmod 700 "$SWAY_RUNTIME"; chown nobody "$SWAY_RUNTIME" "$T"
  cat > "$T/sway.conf" <<CONF
output HEADLESS-1 mode 1280x800 position 0 0
output HEADLESS-2 mode 1024x768 position 1280 0
xwayland enable
exec env > $SWAY_RUNTIME/sway.env
CONF
  chmod 644 "$T/sway.conf"
  setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME=/nonexistent XDG_RUNTIME_DIR="$SWAY_RUNTIME" \
    WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman PATH="$PATH" \
    sway -c "$T/sway.conf" >"$T/compositor.log" 2>&1 & PIDS+=($!)
  wait_for 'grep -q "^WAYLAND_DISPLAY=" "$SWAY_RUNTIME/sway.env"' || skip_with "sway did not start" compositor.log
  # XWayland starts with the first X client; the display is named in sway's environment.
  DISPLAY=$(sed -n 's/^DISPLAY=//p' "$SWAY_RUNTIME/sway.env")
  [ -n "$DISPLAY" ] || skip_with "sway named no XWayland display" compositor.log
  SWAY_WAYLAND=$SWAY_RUNTIME/$(sed -n 's/^WAYLAND_DISPLAY=//p' "$SWAY_RUNTIME/sway.env")
  # Its XWayland (started by the first X client) lets in only its own user: that user lets us in.
  wait_for "setpriv --reuid=nobody --regid=nogroup --clear-groups env DISPLAY=$DISPLAY xhost +si:localuser:root" ||
    skip_with "sway's XWayland did not start" compositor.log
  # Its outputs come up at a mode of their own and take the configured ones a moment later: a
  # program started before then sizes its windows for the old ones.
  wait_for "DISPLAY=$DISPLAY xwininfo -root | grep -q 'Width: 2304'" ||
    skip_with "sway's XWayland did not take the two outputs' modes" compositor.log
  FILTER=BreakMatrix.EveryKindOfBreak
elif [ "$SERVER" = sway-wayland ]; then
  # The same, with no X server at all: a plain green background to tell an uncovered output by,
  # and waybar along the top of each output, as its users run it.
  SWAY_RUNTIME=$T/sway-run
  mkdir -p "$SWAY_RUNTIME"; chmod 700 "$SWAY_RUNTIME"; chown nobody "$SWAY_RUNTIME" "$T"
  cat > "$T/sway.conf" <<CONF
output HEADLESS-1 mode 1280x800 position 0 0
output HEADLESS-2 mode 1024x768 position 1280 0
output * bg #00ff00 solid_color
xwayland disable
exec waybar >$T/waybar.log 2>&1
exec env > $SWAY_RUNTIME/sway.env
CONF
  chmod 644 "$T/sway.conf"
  setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME=/nonexistent XDG_RUNTIME_DIR="$SWAY_RUNTIME" \
    WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman PATH="$PATH" \
    sway -c "$T/sway.conf" >"$T/compositor.log" 2>&1 & PIDS+=($!)
  wait_for 'grep -q "^WAYLAND_DISPLAY=" "$SWAY_RUNTIME/sway.env"' || skip_with "sway did not start" compositor.log
  ! grep -q "^DISPLAY=" "$SWAY_RUNTIME/sway.env" || { echo "sway started XWayland though told not to" >&2; exit 1; }
  export WAYLAND_DISPLAY=$SWAY_RUNTIME/$(sed -n 's/^WAYLAND_DISPLAY=//p' "$SWAY_RUNTIME/sway.env") XDG_SESSION_TYPE=wayland
  export SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$SWAY_RUNTIME/sway.env")
  # waybar on both outputs, and the outputs at their configured modes.
  wait_for '[ "$(grep -c "Bar configured" "$T/waybar.log")" -ge 2 ]' || skip_with "waybar did not come up" waybar.log
  wait_for 'swaymsg -t get_outputs | grep -q "\"width\": 1024"' || skip_with "sway's outputs did not take their modes" compositor.log
  export LUMIVEX_DESKTOP=$SERVER
  # Looked on through sway itself: Qt's Wayland platform, no X server.
  QT_QPA_PLATFORM=wayland "$TESTS" --gtest_filter='BreakWindowsOnWayland.SwayWithoutXWayland*'
  exit 0
else
  # mutter wants a session bus; a private one without service activation.
  session_bus
  mutter --headless --wayland --wayland-display=desktop --virtual-monitor 1280x800 --virtual-monitor 1024x768 \
    >"$T/compositor.log" 2>&1 & PIDS+=($!)
  # The matrix makes it late to answer once, as a loaded machine does.
  export LUMIVEX_COMPOSITOR_PID=$!
  wait_for 'grep -q "Using public X11 display" "$T/compositor.log"' || skip_with "mutter did not start XWayland" compositor.log
  DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$T/compositor.log" | head -1)
  # Its XWayland lets in only holders of the key it wrote.
  XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
  [ -n "$XAUTHORITY" ] || skip_with "mutter wrote no XWayland key" compositor.log
  export XAUTHORITY
  FILTER=BreakWindowsOnWayland.MutterPutsABreakWindowFullScreenAndAboveOnEveryMonitor:BreakMatrix.EveryKindOfBreak
fi
export DISPLAY LUMIVEX_DESKTOP=$SERVER
if [[ "$SERVER" =~ ^(weston|mutter|kwin)$ ]]; then
  # Absolute, since the test gives each program a runtime folder of its own.
  export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/desktop XDG_SESSION_TYPE=wayland
elif [ "$SERVER" = sway ]; then
  export WAYLAND_DISPLAY=$SWAY_WAYLAND XDG_SESSION_TYPE=wayland
  # As sway gives it to the programs of its session.
  export SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$SWAY_RUNTIME/sway.env")
fi
# The test itself looks on through X: on a Wayland desktop XWayland, whose screens are its outputs.
QT_QPA_PLATFORM=xcb "$TESTS" --gtest_filter="$FILTER"
