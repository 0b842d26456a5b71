# The desktop's servers as the services tests start, find and end them; sourced after
# app/tests/e2e/lib.sh, inside tests/e2e-env.sh.
SPEECH_SOCKET=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
# The program and the servers started here end with the script, whichever way it ends.
STARTED=()
# A server left stopped (SIGSTOP) by a failed step, continued at the end so that it can end.
STOPPED=
# A child that ended but was not waited for yet still answers kill -0.
running() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${s:0:1}" != Z ]; }
stop_started() {
  local p
  [ -z "$STOPPED" ] || kill -CONT "$STOPPED" 2>/dev/null || true
  for p in $LUMIVEX_PID "${STARTED[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in $LUMIVEX_PID "${STARTED[@]}"; do
    wait_for '! running '"$p" 100 || kill -KILL "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
# The process of this desktop's server of that name (as the kernel keeps it, 15 characters at most):
# the one whose runtime folder is ours.
server_pid() {
  local p
  for p in $(pgrep -x "${1:0:15}"); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && { echo "$p"; return 0; }
  done
  return 1
}
start_speech() {
  rm -f "$SPEECH_SOCKET"
  speech-dispatcher -s -t 0 -C /etc/speech-dispatcher -c unix_socket -S "$SPEECH_SOCKET" \
    >>"$E2E_ENV_DIR/speechd-again.log" 2>&1 & STARTED+=($!)
  wait_for '[ -S "$SPEECH_SOCKET" ]' 2400 || fail "speech-dispatcher to start again within 2 minutes" "$(tail -5 "$E2E_ENV_DIR/speechd-again.log")"
}
start_sound() {
  pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target=file:"$E2E_ENV_DIR/pulse-again.log" --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=test_sink sink_properties=device.description=TestSink" & STARTED+=($!)
  wait_for 'pactl info' 2400 || fail "pulseaudio to start again within 2 minutes" "$(tail -5 "$E2E_ENV_DIR/pulse-again.log")"
}
start_notifications() {
  dunst >>"$E2E_ENV_DIR/dunst-again.log" 2>&1 & STARTED+=($!)
  wait_for 'dunstctl count displayed' 2400 || fail "dunst to start again within 2 minutes" "$(tail -5 "$E2E_ENV_DIR/dunst-again.log")"
}
# What the break's notification says, as a user may type it: dunst reads a body as markup.
NOTE_TEXT='Look away from the screen & <b>rest</b> your eyes: 20 < 30 "s".'
# The home of the tests: its Micro break, <seconds> long, speaks, plays a sound and shows a
# notification as it starts. Speech autospawn is off, as a user may have it: a killed speech server
# stays gone until the test starts one again. Its breaks come only when asked for: one as long as the
# fixture's quarter of an hour between breaks would be due again at once, as the program starts.
services_home() { # <name> <seconds>
  local note; note=$(python3 -c 'import sys; print(repr(sys.argv[1]))' "$NOTE_TEXT")
  micro_home_with_actions "$1" "$2" <<PY
[
    action("speech", "SPEAK", voiceName="", voiceIdentifier="", rate=0, pitch=0, inflection=0, volume=1,
           message="Time for a short break."),
    action("sound", "SOUND", source="systemLibrary", filename="freedesktop/stereo/bell.oga", volume=1, loops=False),
    action("notification", "NOTE", title="Micro break", message=$note),
]
PY
  python3 - "$E2E_HOME_FIXTURE/Items/Micro.lumivexbreak/Config.json" "$2" <<'PY'
import json, sys
path, seconds = sys.argv[1], int(sys.argv[2])
config = json.load(open(path))
config["schedule"]["frequencyInterval"] = {"amount": seconds + 3600, "units": "second"}
json.dump(config, open(path, "w"), indent=4, sort_keys=True)
PY
  mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
  echo DisableAutoSpawn > "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
}
# A break made due while the last one's break window program is still quitting can be passed over:
# a skipped break is over once that program has ended.
break_program_gone() { ! server_pid lumivex-break >/dev/null; }
wait_break_program_gone() {
  wait_for break_program_gone 2400 || fail "$1: the break window program to end after its break" "$(tail -3 "$LOG")"
}
# Whether dunst's newest notification shows "<title>" and NOTE_TEXT as typed: its message is the
# title in bold and the body on the next line, in markup, which a server that could not parse it
# shows with its tags taken out.
note_shown_as_typed() { # <title>
  dunstctl history | python3 -c '
import json, sys, xml.etree.ElementTree as tree
entries = json.load(sys.stdin)["data"][0]
newest = max(entries, key=lambda e: e["id"]["data"]) if entries else None
message = newest["message"]["data"] if newest else ""
try:
    shown = "".join(tree.fromstring("<m>" + message + "</m>").itertext())
except tree.ParseError as error:
    shown = "markup dunst cannot parse (%s): %s" % (error, message)
want = sys.argv[1] + "\n" + sys.argv[2]
if shown != want:
    print("shown %r, typed %r" % (shown, want))
    sys.exit(1)' "$1" "$NOTE_TEXT"
}
alive() { running "$LUMIVEX_PID" || fail "lumivex to keep running" "it ended: $(tail -5 "$LOG")"; }
