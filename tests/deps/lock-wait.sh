#!/usr/bin/env bash
# scripts/deps while another package manager holds the package lock: it says so, waits, and goes on
# once the lock is free; it gives up with a clear message when the lock stays taken; it tries again
# when apt-get itself finds a lock taken, and not after any other failure. apt-get, dpkg-query and
# sudo are stand-ins (nothing is installed); the lock is a real POSIX lock as apt and dpkg take it,
# on a file of the test's own.
# usage: lock-wait.sh <source folder>
set -euo pipefail
SRC=$1
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
T=$(mktemp -d)
HOLDER=
cleanup() { [ -z "$HOLDER" ] || kill "$HOLDER" 2>/dev/null || true; rm -rf "$T"; }
trap cleanup EXIT
fail() { echo "FAILED: expected $1"; echo "  seen: $2"; exit 1; }

mkdir "$T/bin"
# Every package reads as missing.
printf '#!/bin/sh\nexit 1\n' >"$T/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$T/bin/sudo"
# Records each call; fails once with apt's lock message when $T/busy-once exists, or with another
# error when $T/broken exists.
cat >"$T/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$T/apt.log"
if [ -e "$T/busy-once" ]; then
  rm -f "$T/busy-once"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
  exit 100
fi
if [ -e "$T/broken" ]; then echo "E: Unable to locate package nothing-like-it" >&2; exit 100; fi
exit 0
EOF
chmod +x "$T/bin/"*
touch "$T/lock-frontend" "$T/lists-lock"

hold_lock() {  # <seconds>: takes the lock as dpkg does, until then
  python3 -c "import fcntl, sys, time
f = open(sys.argv[1], 'w'); fcntl.lockf(f, fcntl.LOCK_EX); open(sys.argv[1] + '.held', 'w').close(); time.sleep(float(sys.argv[2]))" \
    "$T/lock-frontend" "$1" &
  HOLDER=$!
  until [ -e "$T/lock-frontend.held" ]; do sleep 0.05; done
  rm -f "$T/lock-frontend.held"
}
run_deps() {  # <lock wait seconds>: scripts/deps with the stand-ins; sets RC, OUT, ELAPSED
  rm -f "$T/apt.log"
  local start=$SECONDS
  RC=0
  OUT=$(PATH="$T/bin:$PATH" DEPS_LOCK_WAIT=$1 DEPS_LOCK_FILES="$T/lock-frontend $T/lists-lock $T/absent" \
        "$SRC/scripts/deps" 2>&1) || RC=$?
  ELAPSED=$((SECONDS - start))
  APT=$(cat "$T/apt.log" 2>/dev/null || true)
}

# Held until scripts/deps says it waits (however long a busy machine takes to get there): it names
# the holder, runs no apt-get while the lock is held, then updates and installs with apt's own wait.
hold_lock 600
rm -f "$T/apt.log"
RC=0
PATH="$T/bin:$PATH" DEPS_LOCK_WAIT=300 DEPS_LOCK_FILES="$T/lock-frontend $T/lists-lock $T/absent" \
  "$SRC/scripts/deps" >"$T/deps.out" 2>&1 & DEPS=$!
until grep -q "waiting for" "$T/deps.out" || ! kill -0 "$DEPS" 2>/dev/null; do sleep 0.1; done
sleep 1
[ -e "$T/apt.log" ] && fail "apt-get to run only after the lock was released" "$(cat "$T/apt.log")"
kill "$HOLDER" 2>/dev/null || true
wait "$DEPS" || RC=$?
OUT=$(cat "$T/deps.out")
APT=$(cat "$T/apt.log" 2>/dev/null || true)
[ $RC = 0 ] || fail "scripts/deps to go on once the lock is free" "exit status $RC: $OUT"
grep -qF "waiting for python3 (process $HOLDER) to release the package lock" <<<"$OUT" ||
  fail "a line naming who holds the lock" "$OUT"
[ "$(grep -c '' <<<"$APT")" = 2 ] && grep -q '^-o DPkg::Lock::Timeout=[0-9]* update' <<<"$APT" &&
  grep -q '^-o DPkg::Lock::Timeout=[0-9]* install -y --no-install-recommends' <<<"$APT" ||
  fail "one update and one install, each with a lock timeout" "$APT"
grep -q 'Timeout=0 ' <<<"$APT" && fail "time left for apt-get's own wait" "$APT"
wait "$HOLDER" || true
echo "waits for the lock, then goes on: ok"

# Held for longer than scripts/deps may wait: gives up, says why, and never runs apt-get.
hold_lock 600
run_deps 2
[ $RC = 1 ] || fail "scripts/deps to give up with status 1" "exit status $RC: $OUT"
grep -qF "gave up after 2 seconds waiting for python3 (process $HOLDER)" <<<"$OUT" ||
  fail "a message saying it gave up and why" "$OUT"
[ -z "$APT" ] || fail "no apt-get while the lock is held" "$APT"
# It gave up on its own, while the lock was still held.
kill -0 "$HOLDER" 2>/dev/null || fail "giving up while the lock is still held" "the holder ended first, after ${ELAPSED}s"
kill "$HOLDER"; wait "$HOLDER" 2>/dev/null || true; HOLDER=
echo "gives up when the lock stays taken: ok"

# apt-get found a lock taken that scripts/deps could not see coming: it is run again.
touch "$T/busy-once"
run_deps 300
[ $RC = 0 ] || fail "scripts/deps to try again after apt-get's lock error" "exit status $RC: $OUT"
[ "$(grep -c ' update' <<<"$APT")" = 2 ] || fail "the update run twice" "$APT"
# Any other failure of apt-get is not waited out.
touch "$T/broken"
run_deps 300
[ $RC = 100 ] || fail "apt-get's own failure to end scripts/deps" "exit status $RC: $OUT"
[ "$(grep -c '' <<<"$APT")" = 1 ] && grep -qF 'Unable to locate package' <<<"$OUT" ||
  fail "one apt-get call and its message" "$APT / $OUT"
echo "tries again after a lock error only: ok"
