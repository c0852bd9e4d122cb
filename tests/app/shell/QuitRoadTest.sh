#!/usr/bin/env bash
# A session that ends the application under the user's fingers: the real application on a private
# X display, a note typed into its panel, and half a second later the tray's "Quit Quillane", the
# signal a logout (SIGTERM) or a closing terminal (SIGHUP) sends. Each ends the application at once,
# the words are kept as a draft, and the next start offers them again. The tray's Quit ends it as
# promptly with the settings window or the welcome guide open, windows that hide rather than close,
# and a SIGTERM ends it while it is still starting.
# Run it through ctest, which gives it its own session bus and display.
#   QuitRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
smith="$matters/013456 - SMITH John - Estate of"
mkdir -p "$smith"
# Markdown, so that the saved note's text can be read back here.
settle_in "$matters" markdown
link="$(new_note_link "$smith")"
drafts="$XDG_DATA_HOME/quillane/drafts.json"
panel='^New File Note — 013456 SMITH John$'


# A tray host along the top edge, clear of the panel, which stays above other windows.
trayer --edge top --expand true --widthtype request >/dev/null 2>&1 &
pids+=($!)
within 10 xdotool search --onlyvisible --class trayer || echo "warning: the tray host did not show"

# The application's icon in the tray, held in the tray host's window, and the menu it opens, a
# window of the screen's own: its two windows named only after the program.
named_after_program() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" = quillane ] && echo "$window"
    done
}
on_root() { xwininfo -tree -id "$1" 2>/dev/null | grep -q '^ *Parent window id: .*(the root window)'; }
tray_icon() {
    local window
    for window in $(named_after_program); do
        on_root "$window" || { echo "$window"; return 0; }
    done
    return 1
}
menu_window() {
    local window
    for window in $(named_after_program); do
        on_root "$window" && { echo "$window"; return 0; }
    done
    return 1
}
open_menu() {
    local icon
    icon="$(tray_icon)" || return 1
    xdotool mousemove --window "$icon" 11 12 click 1
    within 5 menu_window
}
#   quit_from_menu keyboard|mouse: chooses "Quit Quillane", the menu's last item
quit_from_menu() {
    open_menu || return 1
    sleep 0.3
    if [ "$1" = keyboard ]; then
        xdotool key Up Return
    else
        eval "$(xdotool getwindowgeometry --shell "$(menu_window)")"
        xdotool mousemove $((X + 40)) $((Y + HEIGHT - 12)) click 1
    fi
}
# Ends the application the way named: the tray's Quit (by keyboard or mouse) or a signal.
end_app() {  # end_app quit-by-keyboard|quit-by-mouse|SIGTERM|SIGHUP
    case "$1" in
        quit-by-*) quit_from_menu "${1#quit-by-}" ;;
        SIG*) kill "-${1#SIG}" "$app_pid" ;;
    esac
}
# Started, and its icon is in the tray.
start_tray_app() { start_app && within 10 tray_icon; }

# With the panel open and words typed into it.
for ending in quit-by-mouse SIGTERM SIGHUP; do
    words="Typed just before the $ending"
    check "$ending: the application starts" start_tray_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$ending: the link opens the panel" within 10 visible_window "$panel"
    sleep 0.5
    xdotool type --delay 20 "$words"
    sleep 0.5
    end_app "$ending"
    check "$ending: the application quits at once, and in order" ends_promptly
    check "$ending: the draft holds what was typed" grep -q "$words" "$drafts"

    check "$ending: the application starts again" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$ending: the panel opens again" within 10 visible_window "$panel"
    sleep 0.5
    # The restored draft is what the panel holds: saving it writes the words into the note.
    xdotool key ctrl+Return
    saved() { grep -lq "$words" "$smith/"*.md 2>/dev/null; }
    check "$ending: the restored draft is saved as the note" within 15 saved
    check "$ending: the saved note's draft is gone" within 5 bash -c "! grep -q '$words' '$drafts' 2>/dev/null"
    check "$ending: the panel closes after the save" within 10 bash -c "! xdotool search --onlyvisible --name 'New File Note' >/dev/null 2>&1"
    kill -TERM "$app_pid"
    within 10 gone "$app_pid"
    wait "$app_pid" 2>/dev/null
done

# A logout while the application starts, at moments from when it takes the signal on: the work it
# began on the pool asks the main thread for the settings, and is answered after the event loop
# stops, or the application never ends.
takes_sigterm() {
    local caught
    caught="$(awk '/^SigCgt:/ { print $2 }' "/proc/$app_pid/status" 2>/dev/null)"
    [ -n "$caught" ] && (((0x$caught >> 14) & 1))
}
for delay in 0 0.01 0.02 0.04 0.08 0.16; do
    "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    end=$((SECONDS + 20))
    until takes_sigterm || [ "$SECONDS" -ge "$end" ]; do :; done
    sleep "$delay"
    kill -TERM "$app_pid"
    quits_at_once "SIGTERM ${delay}s into the start"
done

# The settings window and the guide refuse to close (they hide instead): the tray's Quit ends the
# application all the same.
settings_open() { xdotool search --onlyvisible --name '^General$' >/dev/null 2>&1; }
for ending in quit-by-keyboard quit-by-mouse; do
    check "settings open, $ending: the application starts" start_tray_app
    # "Settings…" is the sixth item from the menu's foot.
    open_menu && xdotool key Up Up Up Up Up Up Return
    check "settings open, $ending: the menu opens the settings window" within 10 settings_open
    sleep 0.3
    end_app "$ending"
    quits_at_once "settings open, $ending"
done

# The guide shows at every start until it is finished; quitting does not finish it.
guide='^Welcome to Quillane$'
echo '{}' >"$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json"
for ending in quit-by-mouse quit-by-keyboard; do
    check "guide open, $ending: the application starts" start_tray_app
    check "guide open, $ending: the welcome guide shows" within 10 visible_window "$guide"
    sleep 0.3
    end_app "$ending"
    quits_at_once "guide open, $ending"
done

finish
