#!/usr/bin/env bash
# The tray item under a status-notifier host (run inside tests/e2e-env.sh, which starts the display,
# the buses and the host first): the item is registered, its tool tip follows the next break, and its
# menu runs a command.
# usage: e2e-env.sh tray-sni.sh <lumivex_app_tests>
set -euo pipefail
TESTS=$1
export QT_QPA_PLATFORM=xcb
LUMIVEX_TRAY_E2E=1 "$TESTS" --gtest_filter='TrayUnderHost.*'
