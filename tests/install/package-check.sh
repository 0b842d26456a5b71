#!/usr/bin/env bash
# The Debian package of a built folder, made the way `make package` makes it but without building
# anything again: its contents, its dependencies (from dpkg-shlibdeps: versioned, and with the
# sanitizer runtimes when the folder is a sanitizer build, as under `make test`) and what Qt loads at
# run time, no maintainer scripts, lintian clean of errors and warnings, installable as far as apt
# can tell, and its program running from the unpacked tree.
# usage: package-check.sh <build folder>
set -euo pipefail
BUILD=$1
for tool in cpack dpkg-deb dpkg-shlibdeps lintian apt-get; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAILED: expected $1"; echo "  seen: $2"; exit 1; }

cpack --config "$BUILD/CPackConfig.cmake" -B "$T" >"$T/cpack.log" 2>&1 ||
  { cat "$T/cpack.log"; fail "cpack to make the package" "see above"; }
debs=("$T"/lumivex_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "one lumivex_<version>_<arch>.deb" "$(ls "$T")"
DEB=${debs[0]}

contents=$(dpkg-deb -c "$DEB" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
for path in ./usr/bin/lumivex ./usr/bin/lumivexctl ./usr/libexec/lumivex/lumivex-break \
            "./usr/lib/lumivex/libZarvoFoundation.so.1 -> libZarvoFoundation.so.1.0.0" \
            ./usr/share/applications/com.zarvo.lumivex.desktop ./usr/share/metainfo/com.zarvo.lumivex.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/com.zarvo.lumivex.svg \
            ./usr/share/icons/hicolor/48x48/apps/com.zarvo.lumivex.png \
            "./usr/share/lumivex/Sounds/Chime [v1].wav" "./usr/share/lumivex/Scripts/Break Actions/" \
            ./usr/share/lumivex/ScriptsCatalog.json ./usr/share/lumivex/ThemesCatalog.json \
            ./usr/share/lumivex/Themes/Icon.lvtheme/Documents/index.html ./usr/share/doc/lumivex/copyright \
            ./usr/share/man/man1/lumivex.1.gz ./usr/share/man/man1/lumivexctl.1.gz; do
  grep -qxF "$path" <<<"$contents" || fail "$path in the package" "$(head -60 <<<"$contents")"
done
# Nothing of the build or the tests went in, and nothing outside /usr.
grep -vE '^\./(usr/.*)?$' <<<"$contents" && fail "only /usr in the package" "the lines above"
grep -iE 'test|build-|/tmp/' <<<"$contents" && fail "no test program or build path in the package" "the lines above"
entry=$(dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/applications/com.zarvo.lumivex.desktop)
grep -qxF 'Exec=/usr/bin/lumivex %u' <<<"$entry" || fail "the entry to run /usr/bin/lumivex" "$(grep Exec <<<"$entry")"

# dpkg-shlibdeps wrote the dependencies: versioned ones, Qt's among them, and our own library is none.
depends=$(dpkg-deb -f "$DEB" Depends)
for dependency in 'libc6 (>= ' 'libqt6widgets6 (>= ' 'libqt6dbus6 (>= '; do
  grep -qF "$dependency" <<<"$depends" || fail "\"$dependency\" among the dependencies" "$depends"
done
grep -qi zarvo <<<"$depends" && fail "no dependency on our own library" "$depends"
# What Qt and GStreamer load at run time is named as well: what the program needs among the
# dependencies, what one feature needs among the recommendations.
for dependency in libqt6svg6 adwaita-icon-theme libqt6webengine6-data gstreamer1.0-plugins-base; do
  grep -qE "(^|, )$dependency(,|$| )" <<<"$depends" || fail "$dependency among the dependencies" "$depends"
done
recommends=$(dpkg-deb -f "$DEB" Recommends)
for recommendation in gstreamer1.0-plugins-good gstreamer1.0-pulseaudio qt6-speech-speechd-plugin speech-dispatcher \
                      default-dbus-session-bus xdg-utils; do
  grep -qF "$recommendation" <<<"$recommends" || fail "$recommendation among the recommendations" "$recommends"
done
# No maintainer scripts: the private library needs no ldconfig, the desktop's caches have triggers.
scripts=$(dpkg-deb --ctrl-tarfile "$DEB" | tar -t | grep -E 'postinst|postrm|preinst|prerm|triggers' || true)
[ -z "$scripts" ] || fail "no maintainer scripts in the package" "$scripts"
if grep -q asan "$BUILD/CMakeCache.txt"; then
  grep -qF libasan <<<"$depends" || fail "the sanitizer runtime among a sanitizer build's dependencies" "$depends"
fi

lintian --fail-on error,warning "$DEB" >"$T/lintian.log" 2>&1 ||
  fail "lintian to find no error and no warning" "$(grep -E '^[EW]:' "$T/lintian.log" || cat "$T/lintian.log")"
# apt can resolve every dependency on this machine (without installing anything).
apt-get install -s --no-install-recommends "$DEB" >"$T/apt.log" 2>&1 ||
  fail "apt to accept the package" "$(tail -5 "$T/apt.log")"

# The unpacked program runs from anywhere: it finds its library through its relative search path.
dpkg-deb -x "$DEB" "$T/root"
version=$("$T/root/usr/bin/lumivex" --version) || fail "lumivex --version from the package" "exit status $?"
[[ $version == "Lumivex $(dpkg-deb -f "$DEB" Version) "* ]] || fail "the package's version from lumivex --version" "$version"
# The manual page of lumivexctl names every command the program itself lists.
page=$(gzip -dc "$T/root/usr/share/man/man1/lumivexctl.1.gz")
commands=$("$T/root/usr/bin/lumivexctl" --help | awk '/^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "lumivexctl --help to list its commands" "$("$T/root/usr/bin/lumivexctl" --help 2>&1)"
for command in $commands; do
  grep -qE "^\.BI? \"?${command//-/\\\\-}([\" ]|$)" <<<"$page" || fail "the command $command in lumivexctl(1)" "$(grep '^\.B' <<<"$page")"
done
echo "package $(basename "$DEB"): ok"
