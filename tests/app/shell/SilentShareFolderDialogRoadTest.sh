#!/usr/bin/env bash
# The panel's "Other…" folder dialog over a folder of a share that stops answering: the real
# application on a private X display, its matters folder on a FUSE share. The dialog opens on the
# matter's folder while the share answers its looks, then the share holds the dialog's listing, or
# everything, and the dialog is cancelled. The application must go on answering at once (its main
# thread, the tray's menu, the global shortcut) and end within a few seconds of a SIGTERM, with the
# share still silent; once more with the dialog left open at the SIGTERM, and with every folder of
# the matter silent as "Other…" is chosen, after the dialog last showed one. Run it through ctest,
# which gives it its own session bus and display.
#   SilentShareFolderDialogRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matters="$share/Matters"
smith="$matters/013456 - SMITH John - Estate of"
server_notes="$server/Matters/013456 - SMITH John - Estate of/Correspondence"
mkdir -p "$server_notes" "$server/Matters/013999 - JONES Mary - Lease"
for ((i = 1; i <= 40; i++)); do
    printf 'A note.\n' >"$server_notes/2026-01-08 $(printf %02d "$i") File Note - Call $i.md"
    mkdir -p "$server_notes/Folder $i"
done
mount_share
settle_in "$matters" markdown

panel='^New File Note — 013456 SMITH John$'
dialog='^Choose Where to Save$'
# "Other…", the last entry of the menu of the panel's "Change" button, at the right of its header.
choose_other() {
    local window
    window="$(xdotool search --onlyvisible --name "$panel" | head -n 1)"
    xdotool windowactivate --sync "$window" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH - 40)) 56 click 1
    sleep 0.3
    xdotool key Up Return
}
dialog_closed() { ! visible_window "$dialog"; }
panel_closed() { ! visible_window "$panel"; }
picker_shown() { visible_window '^Select Matter Folder$'; }
# The panel for the matter, and its "Other…" dialog on the matter's folder, the folder's looks
# answered.
open_dialog() {  # open_dialog LABEL
    check "$1: the application starts" start_app
    "$app" "$(new_note_link "$smith")" >>"$work/app.log" 2>&1
    check "$1: the link opens the matter's panel" within 10 visible_window "$panel"
    sleep 0.5
    choose_other
    check "$1: Other… shows the folder dialog" within 6 visible_window "$dialog"
}
# Escape cancels the dialog; then the main thread, the tray's menu and the shortcut answer at once,
# and a SIGTERM ends the application, the share still silent.
cancel_and_leave() {  # cancel_and_leave LABEL
    xdotool key Escape
    local started
    started="$(now_ms)"
    check "$1: Escape closes the dialog" within 3 dialog_closed
    check "$1: the application answers at once after the cancel" within 2 answers
    echo "$1: answered $(($(now_ms) - started)) ms after Escape"
    # The panel stays on top, over the launcher's "Menu" button: it is put away first.
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$panel" | head -n 1)" 2>/dev/null
    xdotool key Escape
    check "$1: the panel closes" within 3 panel_closed
    check "$1: the tray's menu opens" menu_opens
    xdotool key --clearmodifiers ctrl+alt+super+n
    check "$1: the shortcut opens the folder picker" within 5 picker_shown
    xdotool key Escape
    check "$1: SIGTERM ends the application within 5 s" ends_within 5
}
# The share answers what waited, and the next round starts afresh.
share_answers() {
    kill -KILL "$app_pid" 2>/dev/null
    rm -f "$quiet"
    wait "$app_pid" 2>/dev/null
    : >"$work/mount.log"
}

# The share answers the looks at the folders but holds every listing: the dialog opens on the
# matter's folder and its own thread waits as it lists it.
printf 'readdir' >"$quiet"
open_dialog "listing held"
check "listing held: the dialog's listing waits for the share" within 5 held readdir
cancel_and_leave "listing held"
share_answers

# The whole share goes silent with the dialog open on it.
open_dialog "share silent"
sleep 1
touch "$quiet"
sleep 0.5
cancel_and_leave "share silent"
share_answers

# The dialog is still open on the held listing when SIGTERM comes.
printf 'readdir' >"$quiet"
open_dialog "dialog open"
check "dialog open: the dialog's listing waits for the share" within 5 held readdir
check "dialog open: SIGTERM ends the application within 5 s" ends_within 5
share_answers

# With the share answering, a folder chosen in the dialog is the panel's.
open_dialog "share answering"
sleep 1
xdotool type --delay 10 "$matters/013999 - JONES Mary - Lease"
xdotool key Return
check "share answering: the panel moves to the folder chosen" \
    within 10 visible_window '^New File Note — 013999 JONES Mary$'
check "share answering: SIGTERM ends the application within 5 s" ends_within 5
share_answers

# Every folder of the matter silent, and the dialog last showed one on the share, as it remembers
# between runs: once the wait for the folders is over, the dialog shows all the same, somewhere that
# answers.
cat >"$XDG_CONFIG_HOME/QtProject.conf" <<CONF
[FileDialog]
history=file://$smith/Correspondence, file://$smith
lastVisited=file://$smith/Correspondence
shortcuts=file:, file://$HOME
viewMode=Detail
CONF
check "all silent: the application starts" start_app
"$app" "$(new_note_link "$smith")" >>"$work/app.log" 2>&1
check "all silent: the link opens the matter's panel" within 10 visible_window "$panel"
sleep 0.5
touch "$quiet"
choose_other
check "all silent: Other… shows the folder dialog after the wait" within 8 visible_window "$dialog"
check "all silent: the application answers" within 2 answers
cancel_and_leave "all silent"
share_answers

finish
