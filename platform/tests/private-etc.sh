#!/usr/bin/env bash
# Runs a test binary in a mount namespace of its own whose /etc is a copy: a test may then change the
# machine's files there (/etc/localtime) without touching the machine's. Needs root (as CI has);
# skipped (77) where a namespace cannot be made.
# usage: private-etc.sh <test binary> [arguments...]
set -euo pipefail
command -v unshare >/dev/null || { echo "unshare is not installed" >&2; exit 77; }
unshare -m true 2>/dev/null || { echo "no mount namespace can be made here" >&2; exit 77; }
ETC=$(mktemp -d)
trap 'rm -rf "$ETC"' EXIT
cp -a /etc/. "$ETC/" 2>/dev/null || true
export LUMIVEX_TEST_PRIVATE_ETC=1 ETC
unshare -m --propagation private bash -c 'mount --bind "$ETC" /etc && exec "$@"' private-etc "$@"
