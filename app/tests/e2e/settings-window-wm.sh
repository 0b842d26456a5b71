#!/usr/bin/env bash
# The settings window asked for under i3 (run inside tests/e2e-env.sh, which starts the display):
# made every time it is asked for, also once the window manager lost it.
# usage: e2e-env.sh settings-window-wm.sh <lumivex_app_tests>
set -euo pipefail
TESTS=$1
command -v i3 >/dev/null || { echo "SKIP: i3 is not installed"; exit 77; }
command -v xprop >/dev/null || { echo "SKIP: xprop is not installed"; exit 77; }
T=$(mktemp -d)
printf 'font pango:DejaVu Sans 8\nipc-socket %s\n' "$T/i3.sock" > "$T/i3.conf"
i3 -c "$T/i3.conf" >"$T/i3.log" 2>&1 & I3=$!
trap 'kill $I3 2>/dev/null || true; wait $I3 2>/dev/null || true; rm -rf "$T"' EXIT
n=0
until [ -S "$T/i3.sock" ] && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do
  n=$((n+1)); [ $n -gt 400 ] && { echo "SKIP: i3 did not start"; tail -20 "$T/i3.log"; exit 77; }; sleep 0.05
done
QT_QPA_PLATFORM=xcb LUMIVEX_SETTINGS_WINDOW_WM=i3 "$TESTS" --gtest_filter='SettingsWindowAsked.*'
