#!/bin/sh
# Locks the screen, with whichever locker this desktop offers.
if command -v loginctl >/dev/null 2>&1 && loginctl lock-session 2>/dev/null; then exit 0; fi
exec xdg-screensaver lock
