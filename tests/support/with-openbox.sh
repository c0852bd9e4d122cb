#!/bin/sh
# Runs a test on the display xvfb-run made, with openbox managing windows (it keeps the root's
# _NET_ACTIVE_WINDOW and stacking list, as a desktop would). The test starts only once openbox
# manages the display: a window shown before that is never activated, and a test waiting for its
# window to become active then fails on a busy machine.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "with-openbox: openbox did not start within 20 seconds" >&2
        break
    fi
    sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
