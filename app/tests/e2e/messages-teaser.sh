#!/usr/bin/env bash
# In-app messages on a real desktop, run inside tests/e2e-env.sh: on a fresh home the program delivers the
# shipped catalog's immediate message into "Library/Messages/Delivered.json", and the first break shows the
# welcome message's card; the screens of that break are kept as <screenshot folder>/welcome-teaser-screen*.png.
# usage: messages-teaser.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

DELIVERED="$GROUP/Library/Messages/Delivered.json"
record() { python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['records']; print(len(r.get(sys.argv[2], {}).get('presentationDates', [])) if sys.argv[2] in r else -1)" "$DELIVERED" "$1"; }

start_lumivex
wait_for '[ "$(record lumivex.messages-intro)" = 0 ]' ||
  fail "the shipped immediate message in $DELIVERED" "$(head -c 400 "$DELIVERED" 2>&1)"
echo "immediate message delivered: ok"

"$CTL" make-due Micro 0 >/dev/null || fail "make-due to be accepted" "exit status $?"
expect_break_shown "within 15 s of make-due"
wait_for '[ "$(record lumivex.welcome)" = 1 ]' ||
  fail "the welcome message presented in the first break" "$(head -c 400 "$DELIVERED" 2>&1)"
sleep 1
screenshots welcome-teaser
echo "welcome teaser in the first break: ok"
