#!/usr/bin/env bash
# A break made due while the last break window program still holds the socket on its way out, run
# inside tests/e2e-env.sh: the one lumivex starts for the break finds the socket taken, waits for the
# other to quit and takes it, and the break shows within seconds (not after lumivex's back-off).
# The one on its way out is the test build of the break window program, trusting no lumivex (lumivex
# trusts it no more) and quitting at its short idle limit, as one quits after its break.
# usage: socket-held.sh <lumivex> <lumivexctl> <lumivex_app_tests> <log folder> <lumivex-break-testing>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4 LEAVING_PROGRAM=$5
# shellcheck source=../../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
SOCKET=$XDG_RUNTIME_DIR/lumivex/break.sock
now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

start_lumivex
# lumivex has looked for a break window left from before and found none: nothing listens yet.
[ ! -e "$SOCKET" ] || fail "no socket before the test's program" "$(ls -l "$SOCKET")"
LUMIVEX_BREAK_PEER=/nonexistent LUMIVEX_BREAK_IDLE_LIMIT=3 "$LEAVING_PROGRAM" >"$E2E_ENV_DIR/leaving.log" 2>&1 &
LEAVING_PID=$!
wait_for '[ -S "$SOCKET" ]' 600 || fail "the leaving program to listen within 30 s" "$(tail -5 "$E2E_ENV_DIR/leaving.log")"

ASKED=$(now_ms)
"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
# lumivex backs off 30 s when it cannot reach a break window: 20 s is well inside, and leaves a slow
# machine time to start the program.
expect_break_shown "the break within 20 s of the request" 400
echo "break shown $(( $(now_ms) - ASKED )) ms after the request"
wait_for '! kill -0 "$LEAVING_PID"' 200 || fail "the leaving program to have quit" "it still runs"
if grep -q "🌴 Another break window program still listens" "$LOG"; then
  grep -q "🌴 The other break window program has gone; listening now" "$LOG" ||
    fail "the new program to take the socket once the other went" "$(grep '🌴' "$LOG" | tail -5)"
  echo "the new break window program found the socket held and waited: ok"
else
  # A machine this slow started the new program only once the other had gone: nothing to wait for.
  echo "note: the new break window program started after the other had gone"
fi
! grep -q "Failed to connect to the helper" "$LOG" || fail "no failure to reach the break window" "$(grep 'Failed to connect' "$LOG")"
expect_nothing_shown "the break to end by itself" 800
expect_state '["counts"]["totalDone"]' 1
echo "break due while the socket was held: ok"
