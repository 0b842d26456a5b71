#!/usr/bin/env bash
# The sidebar's drag and menus, then the layout tests on a virtual X display with its fonts (inside
# tests/e2e-env.sh): the Schedule and Appearance pages with their further options open, the Actions
# page with a scroll bar, and a break row with a shortcut, each at the window's opening and smallest
# sizes (layout-*.png in $2). A display of its own, so that it runs beside the settings window test.
# usage: e2e-env.sh settings-layout.sh <lumivex_settings_ui_tests> <screenshot folder>
set -euo pipefail
TESTS=$1 OUT=$2
mkdir -p "$OUT"
export QT_QPA_PLATFORM=xcb
LUMIVEX_SETTINGS_E2E=1 LUMIVEX_SCREENSHOT_DIR="$OUT" "$TESTS" --gtest_filter='SettingsOnDisplay.*:WindowSizes/PageLayout.*'
echo "settings layout on the display: ok"
