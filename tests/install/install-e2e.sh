#!/usr/bin/env bash
# `make install` into a throw-away prefix from a built folder (no second build), then the installed
# program used as a desktop uses it: its entry and metainfo pass their validators, it runs from the
# prefix with its shipped sounds and themes and its break window program, a lumivex: link opened
# with xdg-open or gio reaches it, and `make uninstall` leaves nothing of ours behind.
# Run inside tests/e2e-env.sh.
# usage: install-e2e.sh <build folder> <screenshot folder>
set -euo pipefail
BUILD=$1 OUT=$2
# `make test` builds the folder it names for the optimised programs before it runs the tests.
[ -x "$BUILD/bin/lumivex" ] || { echo "SKIP: $BUILD holds no built lumivex (make test builds it)"; exit 77; }
for tool in cmake xdg-open xdg-mime gio desktop-file-validate update-desktop-database appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
PREFIX=$E2E_ENV_DIR/prefix
LUMIVEX=$PREFIX/bin/lumivex CTL=$PREFIX/bin/lumivexctl TESTS=
# shellcheck source=../../app/tests/e2e/lib.sh
. "$(dirname "$0")/../../app/tests/e2e/lib.sh"

cmake --install "$BUILD" --prefix "$PREFIX" >"$E2E_ENV_DIR/install.log" ||
  { cat "$E2E_ENV_DIR/install.log"; fail "cmake --install into $PREFIX to succeed" "see above"; }

# Everything in its place.
ENTRY=$PREFIX/share/applications/com.zarvo.lumivex.desktop
METAINFO=$PREFIX/share/metainfo/com.zarvo.lumivex.metainfo.xml
for f in bin/lumivex bin/lumivexctl libexec/lumivex/lumivex-break; do
  [ -x "$PREFIX/$f" ] || fail "the program $f in the prefix" "$(ls -R "$PREFIX" | head -40)"
done
for f in lib/lumivex/libZarvoFoundation.so.1 share/icons/hicolor/scalable/apps/com.zarvo.lumivex.svg \
         share/lumivex/Sounds "share/lumivex/Scripts/Break Actions" share/lumivex/ScriptsCatalog.json \
         share/lumivex/Themes/Icon.lvtheme/Info.json share/lumivex/ThemesCatalog.json \
         share/man/man1/lumivex.1.gz share/man/man1/lumivexctl.1.gz; do
  [ -e "$PREFIX/$f" ] || fail "$f in the prefix" "$(ls -R "$PREFIX" | head -40)"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$PREFIX/share/icons/hicolor/${size}x$size/apps/com.zarvo.lumivex.png" ] || fail "a ${size}px icon" "none"
done
# The library comes from the prefix, through the program's relative search path.
[ "$(realpath "$(ldd "$LUMIVEX" | awk '/libZarvoFoundation/ {print $3}')")" = "$(realpath "$PREFIX/lib/lumivex/libZarvoFoundation.so.1")" ] ||
  fail "lumivex to load libZarvoFoundation from the prefix" "$(ldd "$LUMIVEX" | grep -i zarvo)"
grep -qxF "Exec=$LUMIVEX %u" "$ENTRY" || fail "the entry to run the installed program" "$(grep Exec "$ENTRY")"
desktop-file-validate "$ENTRY" || fail "desktop-file-validate to accept the entry" "see above"
appstreamcli validate --no-net "$METAINFO" >"$E2E_ENV_DIR/appstream.log" 2>&1 ||
  fail "appstreamcli validate to accept the metainfo" "$(cat "$E2E_ENV_DIR/appstream.log")"
echo "installed files and validators: ok"

# The desktop as a session would see it: the prefix's programs and data first.
export PATH="$PREFIX/bin:$PATH" XDG_DATA_DIRS="$PREFIX/share:/usr/local/share:/usr/share"
handler=$(xdg-mime query default x-scheme-handler/lumivex)
[ "$handler" = com.zarvo.lumivex.desktop ] || fail "the entry to handle lumivex: links" "\"$handler\""

# A new user's first launch: the installed program shows its first window, the setup assistant.
"$LUMIVEX" >"$LOG" 2>&1 & LUMIVEX_PID=$!
trap end_lumivex_at_exit EXIT
wait_for 'xdotool search --onlyvisible --name "Welcome to Lumivex"' 400 ||
  fail "the installed lumivex to show the setup assistant on a first launch" "$(tail -5 "$LOG")"
kill "$LUMIVEX_PID"; wait "$LUMIVEX_PID" 2>/dev/null || true
rm -rf "$GROUP"
echo "first window: ok"

start_lumivex
[ "$(readlink "/proc/$LUMIVEX_PID/exe")" = "$LUMIVEX" ] || fail "the installed lumivex running" "$(readlink "/proc/$LUMIVEX_PID/exe")"
# A pause of 30 minutes also says until when: "Micro is paused until HH:MM."
paused() { "$CTL" status Micro 2>&1 | grep -q '^Micro is paused'; }
# xdg-open waits for the program it starts: a second lumivex that hands the link over and exits.
timeout 20 xdg-open "lumivex://pause/30m" >>"$E2E_ENV_DIR/open.log" 2>&1 ||
  fail "xdg-open lumivex://pause/30m to succeed" "exit status $? ($(tail -3 "$E2E_ENV_DIR/open.log"))"
wait_for paused 200 || fail "lumivexctl status to say Micro is paused after xdg-open lumivex://pause/30m" "$("$CTL" status Micro 2>&1)"
timeout 20 gio open "lumivex://resume" >>"$E2E_ENV_DIR/open.log" 2>&1 ||
  fail "gio open lumivex://resume to succeed" "exit status $? ($(tail -3 "$E2E_ENV_DIR/open.log"))"
wait_for '! paused' 200 || fail "gio open lumivex://resume to resume" "$("$CTL" status Micro 2>&1)"
kill -0 "$LUMIVEX_PID" 2>/dev/null || fail "the first lumivex to keep running" "it has ended"
echo "lumivex: links through xdg-open and gio: ok"

# The shipped sounds reached the user's folder from the prefix's shared data, and the themes opened.
for sound in Chime Gong; do
  [ -f "$GROUP/Sounds/$sound.wav" ] || fail "the shipped sound $sound installed from the prefix" "$(ls "$GROUP/Sounds" 2>&1)"
done
grep -qE "No shipped sounds and scripts|Unable to open the theme library" "$LOG" &&
  fail "the shared data to be found" "$(grep -E "No shipped|theme library" "$LOG")"
# A break runs in the installed break window program, started from libexec/ and trusted by lumivex.
"$CTL" make-due Micro 0 >/dev/null
expect_break_shown "a break from the installed programs"
helper=$(xdotool search --onlyvisible --classname lumivex-break 2>/dev/null | head -1)
helper_exe=$(readlink "/proc/$(xdotool getwindowpid "$helper")/exe")
[ "$helper_exe" = "$PREFIX/libexec/lumivex/lumivex-break" ] || fail "the installed lumivex-break to show the break" "$helper_exe"
"$CTL" skip >/dev/null
expect_nothing_shown "the break to end when skipped"
echo "shared data and the break window program: ok"

kill "$LUMIVEX_PID"; wait "$LUMIVEX_PID" 2>/dev/null || true
cmake --build "$BUILD" --target uninstall >"$E2E_ENV_DIR/uninstall.log" ||
  { cat "$E2E_ENV_DIR/uninstall.log"; fail "make uninstall to succeed" "see above"; }
# Only the desktop's own caches may stay, and they no longer name us.
left=$(find "$PREFIX" -iname '*lumivex*'; find "$PREFIX" -type f ! -name mimeinfo.cache ! -name icon-theme.cache;
       grep -rl lumivex "$PREFIX" || true)
[ -z "$left" ] || fail "nothing of ours left in the prefix after uninstall" "$left"
echo "uninstall: ok"
