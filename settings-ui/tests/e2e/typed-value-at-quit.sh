#!/usr/bin/env bash
# A number still being typed in the settings window of the real program is kept however the program
# ends: Ctrl+Q in the window, and SIGTERM. "Fade out over" on the Micro break's Appearance page is
# reached as a user does (its segment clicked, then the field), "45" typed and the program ended at once;
# what the break's file holds then is what the next launch reads.
# usage: e2e-env.sh typed-value-at-quit.sh <lumivex> <lumivex_app_tests> <lumivexctl> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 TESTS=$2 CTL=$3 OUT=$4
mkdir -p "$OUT"
# shellcheck source=../../../app/tests/e2e/lib.sh
source "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
CONFIG="$GROUP/Items/Micro.lumivexbreak/Config.json"
ending() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['controls']['endingSeconds'])" "$CONFIG"; }

# Types into "Fade out over" and leaves the field open: the keys stop at the last digit.
type_fade_out() {
  open_settings_window
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
  # The break's Appearance segment (the fourth of the segment bar), then a click in "Fade out over"
  # (the page's second row) and its text selected.
  xdotool mousemove --window "$WIN" "$APPEARANCE_X" "$SEGMENT_Y" click 1; sleep 2
  xdotool mousemove --window "$WIN" "$FADE_OUT_X" "$FADE_OUT_Y" click 1; sleep 0.5
  xdotool key ctrl+a; sleep 0.3
  xdotool type --delay 150 "$1"; sleep 0.5
}

# Ends the program as given and waits for it to be gone (30 s at most).
ended_by() {
  case $1 in
    ctrl+q) xdotool key ctrl+q ;;
    sigterm) kill -TERM "$LUMIVEX_PID" ;;
  esac
  wait_for '! kill -0 "$LUMIVEX_PID"' 600 || fail "lumivex to end after $1" "still running"
  wait "$LUMIVEX_PID" 2>/dev/null || true
}

APPEARANCE_X=${APPEARANCE_X:-590} SEGMENT_Y=${SEGMENT_Y:-37} FADE_OUT_X=${FADE_OUT_X:-399} FADE_OUT_Y=${FADE_OUT_Y:-118}
for way in ${WAYS:-ctrl+q sigterm}; do
  value=$([ "$way" = ctrl+q ] && echo 45 || echo 37)
  start_lumivex
  before=$(ending)
  type_fade_out "$value"
  screenshots "typed-$way"
  ended_by "$way"
  [ "$(ending)" = "$value" ] || fail "\"Fade out over\" typed as $value and $way to keep $value" \
    "the file holds $(ending) (it held $before)"
  echo "ok: $value typed, then $way: kept"
done
