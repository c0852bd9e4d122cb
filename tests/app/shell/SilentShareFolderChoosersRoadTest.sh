#!/usr/bin/env bash
# The folder picker's "Choose Folder…" and the matters folder's "Change…" in Settings ▸ Filing, over
# a folder of a share that stops answering: the real application on a private X display, its
# matters folder on a FUSE share. Each dialog opens on the matters folder while the share answers
# its looks, then the share holds the dialog's listing, or everything, and the dialog is cancelled.
# The application must go on answering at once (its main thread, the tray's menu, the global
# shortcut) and end within a few seconds of a SIGTERM, with the share still silent; once more with
# the dialog left open at the SIGTERM, and with the whole share silent as the dialog is asked for,
# after Qt's dialogs last showed a folder on it. Run it through ctest, which gives it its own session bus and
# display.
#   SilentShareFolderChoosersRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matters="$share/Matters"
for ((i = 1; i <= 40; i++)); do
    mkdir -p "$server/Matters/0134$(printf %02d "$i") - CLIENT $i - Matter/Correspondence"
done
mount_share
settle_in "$matters" markdown

picker='^Select Matter Folder$'
picker_shown() { visible_window "$picker"; }
picker_closed() { ! visible_window "$picker"; }

# The picker, by the shortcut, and its "Choose Folder…", the rightmost button of its foot.
picker_dialog='^Select a matter folder$'
# A file given is made just before the dialog is asked for (the share's silence).
open_picker_dialog() {  # open_picker_dialog LABEL [FILE]
    check "$1: the application starts" start_app
    xdotool key --clearmodifiers ctrl+alt+super+n
    check "$1: the shortcut opens the folder picker" within 5 picker_shown
    sleep 0.5
    local window
    window="$(xdotool search --onlyvisible --name "$picker" | head -n 1)"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ -z "${2:-}" ] || touch "$2"
    xdotool mousemove --window "$window" $((WIDTH - 80)) $((HEIGHT - 30)) click 1
    check "$1: Choose Folder… shows the folder dialog" within 8 visible_window "$picker_dialog"
}
# The settings, from the tray's menu ("Settings…" is the sixth item from its foot), at Filing, the
# second section; the matters folder's "Change…" is the eighth stop of Tab from the sidebar.
settings_dialog='^Choose Matters Folder$'
open_settings_dialog() {  # open_settings_dialog LABEL [FILE]
    check "$1: the application starts" start_app
    open_launcher_menu
    xdotool key Up Up Up Up Up Up Return
    check "$1: the menu opens the settings" within 10 visible_window '^General$'
    sleep 0.5
    xdotool key Down
    check "$1: Filing shows" within 5 visible_window '^Filing$'
    sleep 0.5
    xdotool key Tab Tab Tab Tab Tab Tab Tab Tab
    [ -z "${2:-}" ] || touch "$2"
    xdotool key space
    check "$1: Change… shows the folder dialog" within 8 visible_window "$settings_dialog"
}
# Escape cancels the dialog; then the main thread, the tray's menu and the shortcut answer at once,
# and a SIGTERM ends the application, the share still silent.
cancel_and_leave() {  # cancel_and_leave LABEL DIALOG WINDOW
    xdotool key Escape
    local started
    started="$(now_ms)"
    check "$1: Escape closes the dialog" within 3 bash -c "! xdotool search --onlyvisible --name '$2' >/dev/null 2>&1"
    check "$1: the application answers at once after the cancel" within 2 answers
    echo "$1: answered $(($(now_ms) - started)) ms after Escape"
    # The window the dialog was over is put away first, so that it hides no launcher.
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$3" | head -n 1)" 2>/dev/null
    if [ "$3" = "$picker" ]; then
        xdotool key Escape
        check "$1: the picker closes" within 3 picker_closed
    else
        xdotool key ctrl+w
        check "$1: the settings close" within 3 bash -c "! xdotool search --onlyvisible --name '$3' >/dev/null 2>&1"
    fi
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

for chooser in picker settings; do
    if [ "$chooser" = picker ]; then
        dialog="$picker_dialog" window="$picker"
    else
        dialog="$settings_dialog" window='^Filing$'
    fi

    # The share answers the looks at the folders but holds every listing: the dialog opens on the
    # matters folder and its own thread waits as it lists it.
    printf 'readdir' >"$quiet"
    "open_${chooser}_dialog" "$chooser, listing held"
    check "$chooser, listing held: the dialog's listing waits for the share" within 5 held readdir
    cancel_and_leave "$chooser, listing held" "$dialog" "$window"
    share_answers

    # The whole share goes silent with the dialog open on it.
    "open_${chooser}_dialog" "$chooser, share silent"
    sleep 1
    touch "$quiet"
    sleep 0.5
    cancel_and_leave "$chooser, share silent" "$dialog" "$window"
    share_answers

    # The dialog is still open on the held listing when SIGTERM comes.
    printf 'readdir' >"$quiet"
    "open_${chooser}_dialog" "$chooser, dialog open"
    check "$chooser, dialog open: the dialog's listing waits for the share" within 5 held readdir
    check "$chooser, dialog open: SIGTERM ends the application within 5 s" ends_within 5
    share_answers

    # The whole share silent as the dialog is asked for, and Qt's dialogs last showed a folder on it,
    # as Qt keeps it between runs for every program: once the wait for the start folder is over, the
    # dialog shows all the same, somewhere that answers.
    cat >"$XDG_CONFIG_HOME/QtProject.conf" <<CONF
[FileDialog]
history=file://$matters
lastVisited=file://$matters/013401 - CLIENT 1 - Matter
shortcuts=file:, file://$HOME
viewMode=Detail
CONF
    "open_${chooser}_dialog" "$chooser, all silent" "$quiet"
    check "$chooser, all silent: the application answers" within 2 answers
    cancel_and_leave "$chooser, all silent" "$dialog" "$window"
    share_answers
    rm -f "$XDG_CONFIG_HOME/QtProject.conf"
done

finish
