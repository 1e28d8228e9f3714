#!/bin/sh
# Runs a command on the X display in DISPLAY with a window manager beside it,
# which frames the windows a moment after they show, as on an operator's
# desk: with-wm.sh WINDOW-MANAGER COMMAND [ARGS...]. The window manager is
# ended by its process id when the command has ended.
wm="$1"
shift
"$wm" >/dev/null 2>&1 &
wm_pid=$!
# The window manager takes the display before the command's first window.
sleep 1
"$@"
rc=$?
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
exit $rc
