#!/usr/bin/env bash
# What the settings window of the real program writes into a break: what the user typed, and nothing else.
# A number still being typed is kept however the program ends: Ctrl+Q in the window, and SIGTERM. "Fade
# out over" on the Micro break's Appearance page is reached as a user does (its segment clicked, then the
# field), "45" typed and the program ended at once; what the break's file holds then is what the next
# launch reads. A break holding values its controls cannot show (an end-early button set for after the
# break's end, counters with no button, Speak Texts at the voice's own rate and with no voice, Play
# Sounds of no sound) is shown on every page and then saved by another change: its file differs in that
# change alone. A comment of about a megabyte, in one word and in words, opens on the Name page and takes
# typed keys while the program answers lumivexctl within a second, and SIGTERM ends it at once. A
# comment longer than the box's pieces is copied by Ctrl+A, Ctrl+C as it is stored. A whole date typed
# into "Next due" is the break's due date once the field is left, and State.json changes once.
# usage: e2e-env.sh typed-value-at-quit.sh <lumivex> <lumivex_app_tests> <lumivexctl> <screenshot folder>
set -euo pipefail
LUMIVEX=$1 TESTS=$2 CTL=$3 OUT=$4
mkdir -p "$OUT"
# shellcheck source=../../../app/tests/e2e/lib.sh
source "$(dirname "$0")/../../../app/tests/e2e/lib.sh"
CONFIG="$GROUP/Items/Micro.lumivexbreak/Config.json"
ending() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['controls']['endingSeconds'])" "$CONFIG"; }

# Before a start no page is stored (forget_page), so the window opens on the Schedule page and stores
# it once it is shown, and each page clicked after it is stored anew.
wait_for_page() {
  PAGE_WANT=$1
  wait_for '[ "$(shown_page)" = "$PAGE_WANT" ]' 400 || fail "the break's $1 shown" "the pane shows \"$(shown_page)\""
}
# The settings window opened on the break's first page, ready for clicks.
open_break_pane() {
  open_settings_window
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
  wait_for_page breakSchedulePage
}
# The page segments of the break's pane, clicked as a user does; each waits for its page.
NAME_X=${NAME_X:-366} SCHEDULE_X=${SCHEDULE_X:-434} ACTIONS_X=${ACTIONS_X:-670}
page() {
  local x
  case $1 in
    breakNamePage) x=$NAME_X ;; breakSchedulePage) x=$SCHEDULE_X ;;
    breakAppearancePage) x=$APPEARANCE_X ;; breakActionsPage) x=$ACTIONS_X ;;
  esac
  xdotool mousemove --window "$WIN" "$x" "$SEGMENT_Y" click 1
  wait_for_page "$1"
}

# Types into "Fade out over" and leaves the field open: the keys stop at the last digit.
type_fade_out() {
  open_break_pane
  # The break's Appearance segment (the fourth of the segment bar), then a click in "Fade out over"
  # (the page's second row) and its text selected.
  page breakAppearancePage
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
  forget_page
  start_lumivex
  before=$(ending)
  type_fade_out "$value"
  screenshots "typed-$way"
  ended_by "$way"
  [ "$(ending)" = "$value" ] || fail "\"Fade out over\" typed as $value and $way to keep $value" \
    "the file holds $(ending) (it held $before)"
  echo "ok: $value typed, then $way: kept"
done

# A date and time typed into "Next due" on the Schedule page, after Select All, in the form the field
# shows ("18 Dec 2027 09:01:00"), is the break's due date once the field is left by Tab: each section
# takes what is typed, and State.json changes once, to that date; no date typed halfway reaches it.
NEXT_DUE_X=${NEXT_DUE_X:-450} NEXT_DUE_Y=${NEXT_DUE_Y:-235}
STATE="$GROUP/Items/Micro.lumivexbreak/State.json"
next_due() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['dates']['nextDue'])" "$STATE" 2>/dev/null; }
# Every due date State.json holds, one line each time it changes, until stopped.
watch_next_due() {
  local seen="" now
  while [ -d "$E2E_ENV_DIR" ]; do
    now=$(next_due) || true
    if [ -n "$now" ] && [ "$now" != "$seen" ]; then echo "$now" >>"$1"; seen=$now; fi
    sleep 0.02
  done
}
export TZ=UTC
forget_page
start_lumivex
open_break_pane
wait_for '[ -n "$(next_due)" ]' 200 || fail "the Micro break's State.json with a due date" "$(cat "$STATE" 2>&1 | head -5)"
DUE_BEFORE=$(next_due)
YEAR=$(( $(date -u +%Y) + 1 ))
TYPED="18 Dec $YEAR 09:01:00" DUE_WANT="${YEAR}-12-18T09:01:00Z"
DUES=$E2E_ENV_DIR/due-dates
: >"$DUES"
watch_next_due "$DUES" & WATCH_PID=$!
# A failure ends the watch too.
trap 'kill "$WATCH_PID" 2>/dev/null || true; end_lumivex_at_exit' EXIT
xdotool mousemove --window "$WIN" "$NEXT_DUE_X" "$NEXT_DUE_Y" click 1; sleep 0.5
xdotool key ctrl+a; sleep 0.3
xdotool type --delay 150 "$TYPED"; sleep 1
screenshots typed-next-due
xdotool key Tab
wait_for '[ "$(next_due)" = "$DUE_WANT" ]' 200 ||
  fail "\"$TYPED\" typed into \"Next due\" and Tab to make the break due at $DUE_WANT" \
    "State.json holds $(next_due); it held $(paste -sd ' ' "$DUES")"
sleep 1
kill "$WATCH_PID"; wait "$WATCH_PID" 2>/dev/null || true
trap end_lumivex_at_exit EXIT
[ "$(paste -sd ' ' "$DUES")" = "$DUE_BEFORE $DUE_WANT" ] ||
  fail "State.json to change once, from $DUE_BEFORE to $DUE_WANT, as \"$TYPED\" was typed and Tab pressed" \
    "its due dates in turn: $(paste -sd ' ' "$DUES")"
kill -TERM "$LUMIVEX_PID"
wait_for '! kill -0 "$LUMIVEX_PID"' 600 || fail "lumivex to end within 30 s of SIGTERM" "still running"
wait "$LUMIVEX_PID" 2>/dev/null || true
[ "$(next_due)" = "$DUE_WANT" ] || fail "the typed due date kept at the quit" "$(next_due)"
unset TZ
echo "ok: \"$TYPED\" typed into \"Next due\": due at $DUE_WANT, State.json changed once"

stop_lumivex() {
  kill -TERM "$LUMIVEX_PID"
  wait_for '! kill -0 "$LUMIVEX_PID"' "${1:-600}" || fail "lumivex to end within $(( ${1:-600} / 20 )) s of SIGTERM" "still running"
  wait "$LUMIVEX_PID" 2>/dev/null || true
}
# What differs between two JSON files, as "path: before -> after" items.
json_changes() {
  python3 - "$1" "$2" <<'PY'
import json, sys
before, after = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
def walk(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        for key in sorted(set(a) | set(b)):
            yield from walk(a.get(key), b.get(key), f"{path}.{key}")
    elif isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for n, (x, y) in enumerate(zip(a, b)):
            yield from walk(x, y, f"{path}[{n}]")
    elif a != b:
        yield f"{path}: {json.dumps(a)[:60]} -> {json.dumps(b)[:60]}"
print("; ".join(walk(before, after)))
PY
}

# Values the controls cannot show are kept as stored: the window writes only the change the user made.
micro_home_with_actions unshowable-home 6 <<'ACTIONS'
[action("speech", "NO-VOICE", voiceName="", voiceIdentifier="", rate=0, pitch=0, inflection=120, volume=1, message="Look away"),
 action("speech", "OWN-RATE", voiceName="Nobody Here", voiceIdentifier="", rate=0, pitch=0, inflection=0, volume=0.5, message="Stretch"),
 action("sound", "NO-SOUND", source="none", volume=1, loops=False),
 action("sound", "UNCHOSEN", source="chooseFile", volume=1, loops=False)]
ACTIONS
python3 - "$E2E_HOME_FIXTURE/Items/Micro.lumivexbreak/Config.json" "$XDG_CONFIG_HOME" <<'PY'
import json, os, sys
path, config_home = sys.argv[1], sys.argv[2]
config = json.load(open(path))
config["controls"].update(endEarlyInterval={"amount": 30, "units": "minute"}, showPostpone1=False, showPostpone2=False,
                          showSkip=False, showDeferCounters=True, beginningSeconds=3, endingSeconds=2)
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
# The Appearance page with its more options open, where the end-early interval is.
defaults = os.path.join(config_home, "lumivex", "com.zarvo.lumivex.json")
os.makedirs(os.path.dirname(defaults), exist_ok=True)
values = json.load(open(defaults)) if os.path.exists(defaults) else {}
values["ControlsShowsMoreOptions"] = True
json.dump(values, open(defaults, "w"))
PY
forget_page
start_lumivex
cp "$CONFIG" "$E2E_ENV_DIR/stored-config.json"
open_break_pane
page breakNamePage; page breakSchedulePage; page breakAppearancePage; screenshots unshowable-appearance
page breakActionsPage; screenshots unshowable-actions
page breakAppearancePage
xdotool mousemove --window "$WIN" "$FADE_OUT_X" "$FADE_OUT_Y" click 1; sleep 0.5
xdotool key ctrl+a; sleep 0.3
xdotool type --delay 150 7; xdotool key Tab
wait_for '[ "$(ending)" = 7 ]' 200 || fail "\"Fade out over\" typed as 7 to be saved" "the file holds $(ending)"
stop_lumivex
changes=$(json_changes "$E2E_ENV_DIR/stored-config.json" "$CONFIG")
[ "$changes" = ".controls.endingSeconds: 2 -> 7" ] ||
  fail "the break saved by typing 7 into \"Fade out over\" to differ in that alone" "$changes"
echo "ok: every page shown and another change saved: values the controls cannot show kept as stored"

# A comment longer than the pieces the comment box holds a paragraph in, with a line break of each
# kind: Ctrl+A, Ctrl+C in the box copies the comment as stored (read back from the clipboard by
# xclip), and a key typed at its end saves it with its line breaks as they were.
command -v xclip >/dev/null || fail "xclip to read the clipboard (scripts/deps test installs it)" "no xclip"
COMMENTS_X=${COMMENTS_X:-560} COMMENTS_Y=${COMMENTS_Y:-235}
stored_comment() { python3 -c "import json,sys; sys.stdout.write(json.load(open(sys.argv[1]))['info']['comments'])" "$CONFIG"; }
micro_home_with_actions copied-comment-home 6 <<<"[]"
python3 - "$E2E_HOME_FIXTURE/Items/Micro.lumivexbreak/Config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
paragraph = "".join(f"w{n:04d} " for n in range(420))[:2513]
config["info"]["comments"] = paragraph + "\r\nLook away.\u2028Stretch.\u2029" + paragraph[:1200]
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
forget_page
start_lumivex
stored_comment >"$E2E_ENV_DIR/comment-stored"
open_break_pane
page breakNamePage
xdotool mousemove --window "$WIN" "$COMMENTS_X" "$COMMENTS_Y" click 1
xdotool key ctrl+a ctrl+c
copied() { xclip -o -selection clipboard -target UTF8_STRING >"$E2E_ENV_DIR/comment-copied" 2>/dev/null; }
wait_for 'copied && cmp -s "$E2E_ENV_DIR/comment-stored" "$E2E_ENV_DIR/comment-copied"' 200 ||
  fail "Ctrl+A, Ctrl+C in the comment box to copy the $(wc -m <"$E2E_ENV_DIR/comment-stored") characters of the stored comment" \
    "$(wc -m <"$E2E_ENV_DIR/comment-copied") characters, differing at $(cmp "$E2E_ENV_DIR/comment-stored" "$E2E_ENV_DIR/comment-copied" 2>&1 | head -1)"
xdotool key ctrl+End
xdotool type "!"
printf '!' >>"$E2E_ENV_DIR/comment-stored"
wait_for 'stored_comment >"$E2E_ENV_DIR/comment-saved" && cmp -s "$E2E_ENV_DIR/comment-stored" "$E2E_ENV_DIR/comment-saved"' 200 ||
  fail "\"!\" typed at the comment's end to save the comment with it, line breaks as they were" \
    "$(cmp "$E2E_ENV_DIR/comment-stored" "$E2E_ENV_DIR/comment-saved" 2>&1 | head -1)"
stop_lumivex
echo "ok: a comment longer than a piece copied as stored, and typed into with its line breaks kept"

# A comment of about a megabyte (the file stays within the size a break may have) opens on the Name page
# and takes typed keys; the program answers lumivexctl within a second all along (see ANSWER_BASE_MS),
# and SIGTERM at once.
comments() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['info']['comments'][-12:])" "$CONFIG"; }
# A sanitizer build does all its work several times slower: there, each key typed into a comment of a
# megabyte (the text joined, compared and saved on the main thread) may take half a second of a loaded
# machine, and a few keys several seconds; a comment laid out whole at every key stalls for minutes.
ANSWER_BASE_MS=1000
# ldd's whole answer is read before it is matched: `ldd | grep -q` under pipefail fails whenever grep
# exits before ldd has written its last line.
case $(ldd "$LUMIVEX" 2>/dev/null) in *libasan*) ANSWER_BASE_MS=8000 ;; esac
# On a machine loaded by other tests, starting lumivexctl and its answer take long even with the program
# idle: the slowest of a few answers to the idle program is added to the limit, so only a stall of the
# program's own counts.
idle_answer_limit() {
  local n start took slowest=0
  for n in 1 2 3 4 5; do
    start=${EPOCHREALTIME/./}
    "$CTL" status Micro >/dev/null 2>&1 || true
    took=$(( (${EPOCHREALTIME/./} - start) / 1000 ))
    [ "$took" -le "$slowest" ] || slowest=$took
    sleep 0.2
  done
  echo $(( ANSWER_BASE_MS + slowest ))
}
# Polls lumivexctl every 0.2 s until stopped; each answer slower than the limit is written to $1, with
# the step of the script it came in (the file $2 holds it).
watch_answers() {
  local start took
  # Until stopped, or the environment is gone (a failure ended the script).
  while [ -d "$E2E_ENV_DIR" ]; do
    start=${EPOCHREALTIME/./}
    "$CTL" status Micro >/dev/null 2>&1 || echo "no answer while $(cat "$2")" >>"$1"
    took=$(( (${EPOCHREALTIME/./} - start) / 1000 ))
    [ "$took" -lt "$ANSWER_LIMIT_MS" ] || echo "${took} ms while $(cat "$2")" >>"$1"
    sleep 0.2
  done
}
for shape in word words; do
  what=$([ "$shape" = word ] && echo "in one word" || echo "of words")
  micro_home_with_actions "comment-$shape-home" 6 <<<"[]"
  python3 - "$E2E_HOME_FIXTURE/Items/Micro.lumivexbreak/Config.json" "$shape" <<'PY'
import json, sys
path, shape = sys.argv[1], sys.argv[2]
config = json.load(open(path))
length = 1_000_000
text = "x" * length if shape == "word" else ("sit back and look around the room " * (length // 34 + 1))[:length]
config["info"]["comments"] = text
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
  forget_page
  start_lumivex
  ANSWER_LIMIT_MS=$(idle_answer_limit)
  echo "answers to lumivexctl within $ANSWER_LIMIT_MS ms count as at once"
  SLOW=$E2E_ENV_DIR/slow-answers-$shape STEP=$E2E_ENV_DIR/step
  : >"$SLOW"
  echo "the settings window opened" >"$STEP"
  watch_answers "$SLOW" "$STEP" & WATCH_PID=$!
  open_break_pane
  echo "the Name page opened" >"$STEP"
  page breakNamePage
  echo "keys typed" >"$STEP"
  xdotool mousemove --window "$WIN" "$COMMENTS_X" "$COMMENTS_Y" click 1; sleep 0.5
  xdotool key ctrl+End; sleep 0.3
  xdotool type --delay 100 " Stretch now"
  echo "the break saved" >"$STEP"
  sleep 2
  screenshots "long-comment-$shape"
  wait_for '[ "$(comments)" = " Stretch now" ]' 200 || fail "the typed words at the end of the comment $what" "$(comments)"
  kill "$WATCH_PID"; wait "$WATCH_PID" 2>/dev/null || true
  [ ! -s "$SLOW" ] || fail "lumivexctl to answer within $ANSWER_LIMIT_MS ms while a comment $what was opened and typed into" \
    "$(head -5 "$SLOW" | paste -sd ';')"
  stop_lumivex 100
  echo "ok: a comment of a megabyte $what opened and typed into, the program answering all along"
done
