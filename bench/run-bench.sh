#!/usr/bin/env bash
# Measures the built programs on a throw-away desktop (tests/e2e-env.sh) and prints one table.
# usage: bench/run-bench.sh [build folder]      (make bench builds first, then runs this)
# BENCH_RUNS (5) runs for the medians; BENCH_REST_SECONDS (60) the span measured at rest; BENCH_PARTS
# the parts measured (settle,rest,window,latency,page,stall; all by default). The table goes to stdout:
#   bench/run-bench.sh build > table.md
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
command -v xdotool >/dev/null || { echo "bench: xdotool is not installed (scripts/deps)" >&2; exit 1; }
command -v dbus-monitor >/dev/null || { echo "bench: dbus-monitor is not installed (scripts/deps)" >&2; exit 1; }
exec "$HERE/../tests/e2e-env.sh" python3 "$HERE/bench.py" "$BUILD"
