#!/usr/bin/env bash
# Every command is answered with what happened, on the real programs (run inside tests/e2e-env.sh):
# URLs handed over by a second lumivex are carried out as written or refused with one line of the
# running copy's log that gives the reason; a URL too long to hand over is refused by the second copy
# itself; lumivexctl's answers and exit statuses; lumivex without a display hands its URL to the
# running copy, or says in one line that it needs one; lumivexctl gives up with status 3 while the
# session bus or Lumivex is stopped.
# usage: command-answers.sh <lumivex> <lumivexctl> <lumivex_app_tests> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 CTL=$2 TESTS=$3 OUT=$4
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# The Micro break with a real identifier (upper case, as the program makes them).
MICRO_ID=6F1C2D3E-4A5B-4C6D-8E7F-90A1B2C3D4E5
cp -r "$E2E_HOME_FIXTURE" "$E2E_ENV_DIR/uuid-home"
E2E_HOME_FIXTURE=$E2E_ENV_DIR/uuid-home
python3 - "$E2E_HOME_FIXTURE/Items/Micro.lumivexbreak/Config.json" "$MICRO_ID" <<'PY'
import json, sys
path, identifier = sys.argv[1], sys.argv[2]
config = json.load(open(path))
config["info"]["identifier"] = identifier
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
BUS_PID=
trap '[ -z "$BUS_PID" ] || kill -CONT "$BUS_PID" 2>/dev/null || true; end_lumivex_at_exit' EXIT
start_lumivex
trap '[ -z "$BUS_PID" ] || kill -CONT "$BUS_PID" 2>/dev/null || true; end_lumivex_at_exit' EXIT

# ---- URLs, through a second copy and the running copy's URL handler ----
# Each URL goes with a marker URL after it; once the marker's line is in the log, the lines about the
# URL are all there: the given one exactly once, or none ("-") for a URL carried out.
MARK=0
url_row() {
  local url=$1 want=$2 marker lines
  MARK=$((MARK + 1)); marker="lumivex://break/mark$MARK/start"
  timeout 60 "$LUMIVEX" "$url" "$marker" >"$E2E_ENV_DIR/second.out" 2>&1 ||
    fail "a second lumivex given \"$url\" to hand it over and exit 0" "exit status $? ($(tail -3 "$E2E_ENV_DIR/second.out"))"
  MARK_LINE="Ignoring URL command $marker: no break is named \"mark$MARK\""
  wait_for 'grep -qF "$MARK_LINE" "$LOG"' 400 || fail "the marker after \"$url\" in the log" "$(tail -3 "$LOG")"
  lines=$(grep -F "$url" "$LOG" | grep '^Ignoring URL' || true)
  if [ "$want" = - ]; then
    [ -z "$lines" ] || fail "\"$url\" carried out without a refusal" "$lines"
  else
    [ "$lines" = "$want" ] || fail "\"$url\" refused with the one line \"$want\"" "${lines:-no line}"
  fi
}
paused() { "$CTL" list | cut -f3 | grep -q paused; }

url_row "lumivex://postpone/30s" \
  "Ignoring URL command lumivex://postpone/30s: a postpone is counted in whole minutes; 30s is 0.5 minutes"
url_row "lumivex://postpone/0" "Ignoring URL command lumivex://postpone/0: a postpone needs a duration of a minute or more"
url_row "lumivex://break/micro/postpone/30s" \
  "Ignoring URL command lumivex://break/micro/postpone/30s: a postpone is counted in whole minutes; 30s is 0.5 minutes"
url_row "lumivex://break/micro/postpone/0m" \
  "Ignoring URL command lumivex://break/micro/postpone/0m: a postpone needs a duration of a minute or more"
url_row "lumivex://break/micro/postpone/90s" \
  "Ignoring URL command lumivex://break/micro/postpone/90s: a postpone is counted in whole minutes; 90s is 1.5 minutes"
url_row "lumivex://pause/%zz" \
  "Ignoring URL command lumivex://pause/%zz: \"%zz\" is not a percent-encoded character (a % and two hexadecimal digits)"
url_row "lumivex://pause/ 5m" "Ignoring URL command lumivex://pause/ 5m: a URL holds no spaces (a space is written %20)"
url_row "lumivex://calendar/reload/" -
paused && fail "no break paused by the refused URLs" "$("$CTL" list)"
url_row "lumivex://%70ause/5m" -
wait_for paused 200 || fail "lumivex://%70ause/5m to pause the breaks" "$("$CTL" list)"
url_row "lumivex://resume/" -
wait_for '! paused' 200 || fail "lumivex://resume/ to resume the breaks" "$("$CTL" list)"
echo "URL commands: ok"

# A URL too long for one message is refused by the copy given it, in one line, with status 2; the
# running copy never sees it.
LONG="lumivex://pause/$(head -c 70000 /dev/zero | tr '\0' a)"
status=0
timeout 60 "$LUMIVEX" "$LONG" >"$E2E_ENV_DIR/second.out" 2>&1 || status=$?
[ "$status" = 2 ] || fail "a too long URL refused with exit status 2" "exit status $status ($(head -c 300 "$E2E_ENV_DIR/second.out"))"
WANT="Ignoring URL command lumivex://pause/$(head -c 44 /dev/zero | tr '\0' a)…: it is too long to hand to the running copy (70040 bytes; a message to it holds at most 65536)"
[ "$(cat "$E2E_ENV_DIR/second.out")" = "$WANT" ] || fail "the one line \"$WANT\"" "$(head -c 400 "$E2E_ENV_DIR/second.out")"
grep -q "frame too long" "$LOG" && fail "the running copy to see no frame too long" "$(grep "frame too long" "$LOG")"
echo "a too long URL: ok"

# ---- lumivexctl against the running copy ----
# The arguments, the exit status and the first line it prints (standard output and error together).
ctl_row() {
  local want_status=$1 want=$2 status=0 said; shift 2
  said=$(timeout 60 "$CTL" "$@" 2>&1) || status=$?
  [ "$status" = "$want_status" ] && [ "$(head -1 <<<"$said")" = "$want" ] ||
    fail "lumivexctl $* to answer \"$want\" with status $want_status" "status $status: $said"
}
ctl_row 1 "There is no break named “Nope” in Lumivex. Choose another break." make-due Nope 0
ctl_row 1 "There is no break with the identifier “00000000-0000-0000-0000-000000000001” in Lumivex. Choose another break." \
  status 00000000-0000-0000-0000-000000000001
ctl_row 2 "\"extra\" is one argument too many: pause takes at most a break and a number of minutes or forever." \
  pause Micro forever extra
ctl_row 2 "\"extra\" is one argument too many: pause takes at most a break and a number of minutes or forever." \
  pause Micro 5 extra
# The identifier in any case finds the break: the same answer as its name (read just before).
for id in "${MICRO_ID,,}" "$MICRO_ID"; do
  status=0
  said=$(timeout 60 "$CTL" status "$id" 2>&1) || status=$?
  [ "$status" = 0 ] && [ "$said" = "$("$CTL" status Micro)" ] ||
    fail "lumivexctl status $id to answer as for Micro (\"$("$CTL" status Micro)\")" "status $status: $said"
done
echo "lumivexctl answers: ok"

# ---- lumivex without a display, a copy running: the URL is handed over ----
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$LUMIVEX" "$@"; }
status=0
no_display lumivex://pause/5m >"$E2E_ENV_DIR/second.out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "lumivex without a display to hand its URL over" "status $status: $(cat "$E2E_ENV_DIR/second.out")"
wait_for paused 200 || fail "the handed URL to pause the breaks" "$("$CTL" list)"
"$CTL" resume >/dev/null
status=0
no_display >"$E2E_ENV_DIR/second.out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "a plain lumivex without a display to reach the running copy" "status $status: $(cat "$E2E_ENV_DIR/second.out")"
echo "without a display, a copy running: ok"

# ---- the session bus stopped: lumivexctl gives up within seconds, with status 3 ----
BUS_PID=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.DBus | grep -o '[0-9]\+' | tail -1)
[ -n "$BUS_PID" ] || fail "the session bus's process" "none"
kill -STOP "$BUS_PID"
started=$SECONDS
ctl_row 3 "Lumivex cannot be reached: the session bus does not answer." status Micro
[ $((SECONDS - started)) -le 10 ] || fail "lumivexctl to give up within 10 s" "$((SECONDS - started)) s"
kill -CONT "$BUS_PID"; BUS_PID=
wait_for '"$CTL" status Micro' 400 || fail "lumivexctl to reach the program once the bus answers" "$("$CTL" status Micro 2>&1)"
echo "the bus stopped: ok"

# Lumivex itself stopped: lumivexctl gives up once the call's time is up, with status 3.
kill -STOP "$LUMIVEX_PID"
started=$SECONDS
status=0
said=$(timeout 60 "$CTL" status Micro 2>&1) || status=$?
kill -CONT "$LUMIVEX_PID"
[ "$status" = 3 ] && [ "$said" = "Lumivex cannot be reached: it did not answer within 12 seconds." ] ||
  fail "lumivexctl status Micro with Lumivex stopped to give up with status 3" "status $status: $said"
[ $((SECONDS - started)) -le 20 ] || fail "lumivexctl to give up within 20 s" "$((SECONDS - started)) s"
wait_for '"$CTL" status Micro' 400 || fail "lumivexctl to reach the program once it runs again" "$("$CTL" status Micro 2>&1)"
echo "Lumivex stopped: ok"

# ---- lumivex without a display, no copy running: one line, status 1 ----
kill "$LUMIVEX_PID"; wait "$LUMIVEX_PID" || true
NEEDS="Lumivex needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set), and no copy of Lumivex runs that could take the command"
for arguments in "lumivex://pause/5m" ""; do
  status=0
  # shellcheck disable=SC2086
  no_display $arguments >"$E2E_ENV_DIR/second.out" 2>&1 || status=$?
  [ "$status" = 1 ] && [ "$(cat "$E2E_ENV_DIR/second.out")" = "$NEEDS" ] ||
    fail "lumivex $arguments without a display nor a running copy to say \"$NEEDS\" with status 1" \
      "status $status: $(head -5 "$E2E_ENV_DIR/second.out")"
done
echo "without a display, no copy running: ok"
