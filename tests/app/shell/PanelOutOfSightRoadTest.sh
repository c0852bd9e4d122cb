#!/usr/bin/env bash
# A panel the window manager took off the screen behind the user's back (minimised), then each road
# that finds it open (the global shortcut, the tray's "New File Note", the file manager's request, a
# quillane:// link): the panel must come back into sight and take the keyboard, its words still in
# it. Run it through ctest, which gives it its own session bus and display.
#   PanelOutOfSightRoadTest.sh QUILLANE_BINARY TYPIST
set -u
app="$1"
typist="$2"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
matter="$matters/014333 - BROWN Amy - Lease"
notes="$matter/Correspondence"
mkdir -p "$notes"
settle_in "$matters" markdown
link="$(new_note_link "$matter")"
panel='New File Note — 014333 BROWN Amy'

# The panel is mapped, in its normal state, and the active window.
in_sight() {
    xwininfo -id "$panel_id" 2>/dev/null | grep -q 'Map State: IsViewable' &&
        xprop -id "$panel_id" WM_STATE 2>/dev/null | grep -q 'window state: Normal' &&
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$panel_id" ]
}
# Asked again until done: a window manager may not yet take the request from a window it just made active.
minimised() {
    xdotool windowminimize "$panel_id"
    sleep 0.2
    ! xdotool search --onlyvisible --name "^$panel" | grep -q .
}
saved_with() { grep -qF -- "$1" "$(ls -t "$notes"/*.md 2>/dev/null | head -n 1)" 2>/dev/null; }
# Without a tray host the menu lives behind the launcher window's "Menu" button.
tray_new_note() {
    open_launcher_menu
    xdotool key Down Return
}
panel_closed() { ! xdotool search --onlyvisible --name '^(New|Edit) File Note' >/dev/null 2>&1; }

check "the application starts" start_app
check "its launcher window shows" within 10 visible_window '^Quillane$'
sleep 0.5
"$app" "$link" >>"$work/app.log" 2>&1
check "a link opens the panel" "$typist" wait-active:"$panel" type:"Kept"
panel_id="$(xdotool getactivewindow)"

#   out_of_sight_then LABEL COMMAND...: the panel minimised, then the road the command takes.
out_of_sight_then() {
    local label="$1"
    shift
    check "$label: the panel is off the screen" within 5 minimised
    "$@"
    check "$label: the panel is back in sight with the keyboard" within 10 in_sight
    in_sight || echo "   the panel: $(xwininfo -id "$panel_id" | grep 'Map State')," \
        "$(xprop -id "$panel_id" WM_STATE | tr '\n' ' '), active: $(xdotool getactivewindow getwindowname)"
    check "$label: typing goes on in it" "$typist" wait-active:"$panel" type:" $label"
}
out_of_sight_then shortcut "$typist" press:ctrl+alt+super+n
out_of_sight_then tray tray_new_note
out_of_sight_then "file manager" dbus-send --session --type=method_call --dest=com.quillane.Quillane \
    /com/quillane/Quillane com.quillane.Quillane.NewNoteForItems array:string:"$matter"
out_of_sight_then link "$app" "$link"

check "the panel saves" "$typist" press:ctrl+Return
check "the panel saves and closes" within 15 panel_closed
check "the note holds every word" within 10 saved_with "Kept shortcut tray file manager link"

finish
