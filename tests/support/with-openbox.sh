#!/bin/sh
# Runs a test on the display xvfb-run made, with openbox managing windows (it keeps the root's
# _NET_ACTIVE_WINDOW and stacking list, as a desktop would). The test waits for openbox itself.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
