#!/usr/bin/env bash
# A session that ends the application under the user's fingers: the real application on a private
# X display, a note typed into its panel, and half a second later the signal a logout (SIGTERM) or
# a closing terminal (SIGHUP) sends. The application quits as its tray's Quit does, the words are
# kept as a draft, and the next start offers them again. Run it through ctest, which gives it its
# own session bus and display.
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

# Ended: no such process, or one that only waits for this script to collect its status.
gone() {
    local state
    state="$(ps -o stat= -p "$1" 2>/dev/null)"
    [ -z "$state" ] || [[ "$state" == Z* ]]
}

for signal in TERM HUP; do
    words="Typed just before the SIG$signal"
    check "SIG$signal: the application starts" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "SIG$signal: the link opens the panel" within 10 visible_window "$panel"
    sleep 0.5
    xdotool type --delay 20 "$words"
    sleep 0.5
    kill "-$signal" "$app_pid"
    check "SIG$signal: the application quits in order" within 10 gone "$app_pid"
    wait "$app_pid"
    check "SIG$signal: and says so with its exit status" test "$?" -eq 0
    check "SIG$signal: the draft holds what was typed" grep -q "$words" "$drafts"

    check "SIG$signal: the application starts again" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "SIG$signal: the panel opens again" within 10 visible_window "$panel"
    sleep 0.5
    # The restored draft is what the panel holds: saving it writes the words into the note.
    xdotool key ctrl+Return
    saved() { grep -lq "$words" "$smith/"*.md 2>/dev/null; }
    check "SIG$signal: the restored draft is saved as the note" within 15 saved
    check "SIG$signal: the saved note's draft is gone" within 5 bash -c "! grep -q '$words' '$drafts' 2>/dev/null"
    check "SIG$signal: the panel closes after the save" within 10 bash -c "! xdotool search --onlyvisible --name 'New File Note' >/dev/null 2>&1"
    kill -TERM "$app_pid"
    within 10 gone "$app_pid"
    wait "$app_pid" 2>/dev/null
done

finish
