#!/usr/bin/env bash
# lumivex-break under Xvfb with two screens: a break request maps a window and a panel on each
# screen, a flash shows and goes, a stop unmaps everything. Screenshots go to $2.
# usage: break-windows.sh <lumivex_breakwindows_e2e_tests> <screenshot folder>
set -euo pipefail
TESTS=$1 OUT=$2
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$OUT"
T=$(mktemp -d)
export HOME=$T/home XDG_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache \
       XDG_DATA_HOME=$T/home/.local/share LANG=C.UTF-8 NO_AT_BRIDGE=1 QT_QPA_PLATFORM=xcb LUMIVEX_SCREENSHOTS=$OUT
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() { local rc=$?; for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
            for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
            rm -rf "$T"; exit $rc; }
trap cleanup EXIT INT TERM
wait_for() { local n=0; until eval "$1" >/dev/null 2>&1; do n=$((n+1)); [ $n -gt 200 ] && { echo "timeout: $1" >&2; return 1; }; sleep 0.05; done; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -screen 1 1024x768x24 -nolisten tcp -s 0 3>"$T/display" 2>"$T/xvfb.log" & PIDS+=($!)
wait_for '[ -s "$T/display" ]'; export DISPLAY=":$(head -1 "$T/display")"
"$TESTS" --gtest_filter='BreakWindowsOnX.*'
