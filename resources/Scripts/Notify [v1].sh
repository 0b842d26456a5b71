#!/bin/sh
# Shows a desktop notification; the break action passes its text as the arguments.
exec notify-send "Lumivex" "${*:-Time for a break}"
