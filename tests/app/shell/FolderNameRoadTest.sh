#!/usr/bin/env bash
# A matter folder whose name holds a line break and a tab, as a script or another system may name
# one. No road by which another program hands a folder over takes such a name, and each that
# refuses it puts the refusal on screen as the application's toast, not only on a terminal: the
# file manager's "New File Note" while the application is not running yet (it is started and shows
# the refusal), a later launch handed to the running application, a quillane:// link naming the
# folder and one naming its matter number, and "New File Note" again. No panel opens and no note is
# written. The real programs on a private X display. Run it through ctest, which gives it its own
# session bus and display.
#   FolderNameRoadTest.sh QUILLANE_BINARY FILEMANAGER_HELPER
set -u
app="$1"
helper="$2"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
matter="$matters/014333 - BROWN"$'\n'"Amy"$'\t'"- Lease"
mkdir -p "$matter/Correspondence"
settle_in "$matters" both

words="Quillane can't start a note for a folder whose name holds a line break or control character."
# What the application logs as it shows that toast.
shown_line="No note: the folder's name holds a control character"
refusals_shown() { grep -cF "$shown_line" "$work/app.log"; }
shown_count_is() { [ "$(refusals_shown)" -eq "$1" ]; }
toast() { xdotool search --onlyvisible --name '^Notification$' 2>/dev/null | head -n 1; }
toast_shown() { [ -n "$(toast)" ]; }
toast_gone() { [ -z "$(toast)" ]; }
no_panel() { ! visible_window '^New File Note'; }
no_note_written() { [ -z "$(find "$work" \( -name '*.md' -o -name '*.pdf' \) -print -quit)" ]; }
# The refusal stays until it is closed: its close button, at the card's top right, closes it.
close_toast() {
    local window
    window="$(toast)"
    [ -n "$window" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH - 28)) 24 click 1
    within 10 toast_gone
}

# road_taken: before a road. refused LABEL: the road taken showed the refusal as the toast, the
# toast's text is the refusal's (the log says it was shown once more), and nothing else came of it.
road_taken() { before="$(refusals_shown)"; }
refused() {
    local label="$1"
    check "$label: the refusal is shown as the toast" within 15 toast_shown
    check "$label: the toast says why" within 5 shown_count_is $((before + 1))
    check "$label: no panel opens" no_panel
    check "$label: no note is written" no_note_written
    check "$label: the toast closes" close_toast
}

# The file manager's action with the application not running: the helper says why where it was
# run, and the application it starts (writing where the helper does) shows the refusal.
road_taken
"$helper" note --folder "$matters" -- "$matter" >>"$work/app.log" 2>&1
check "file manager, not running: the helper refuses" test $? -eq 3
check "file manager, not running: the helper says why" grep -qxF "quillane-filemanager-helper: $words" "$work/app.log"
check "the helper starts the application" within 20 owns_bus_name
refused "file manager, not running"
# The roads below hand over to the running application, so one runs whatever came of the above.
if owns_bus_name; then
    pids+=("$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID com.quillane.Quillane | tr -dc '0-9 ' | awk '{print $NF}')")
else
    start_app
fi

# A later launch: refused in the launcher, which says why on its error output and has the running
# application show it.
road_taken
"$app" "$matter" >/dev/null 2>"$work/road.err"
status=$?
cat "$work/road.err" >>"$work/app.log"
check "launch: the launcher refuses" test "$status" -eq 1
check "launch: the launcher says why" grep -qxF "quillane: $words" "$work/road.err"
refused "launch"

road_taken
"$app" "$(new_note_link "$matter")" >>"$work/app.log" 2>&1
check "link: the running application takes it" test $? -eq 0
refused "link"

road_taken
"$app" "quillane://new?matter=014333" >>"$work/app.log" 2>&1
check "matter link: the running application takes it" test $? -eq 0
refused "matter link"

road_taken
"$helper" note --folder "$matters" -- "$matter" 2>"$work/road.err"
status=$?
cat "$work/road.err" >>"$work/app.log"
check "file manager: the helper refuses" test "$status" -eq 3
check "file manager: the helper says why" grep -qxF "quillane-filemanager-helper: $words" "$work/road.err"
refused "file manager"

finish
