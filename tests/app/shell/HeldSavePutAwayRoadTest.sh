#!/usr/bin/env bash
# A note saved into a matter on a share whose server stops answering, and the panel put away while
# the save waits: the real application on a private X display, the note typed into the matter's
# panel and saved with Ctrl+Return while the share holds every call. Escape does nothing at first;
# after a few seconds the panel says the folder isn't answering, and Escape (or its Close button)
# puts it away with the words kept as a draft; what is typed into the panel after Ctrl+Return goes
# nowhere. A panel opened for the matter meanwhile is empty. When the share answers, exactly one note
# lands and the draft goes, and a file-manager request for the matter made meanwhile opens its panel;
# when the application is ended first, the draft stays and no note is written. The share is a FUSE mount (unanswering-mount.py). Run it through ctest, which gives it its
# own session bus and display.
#   HeldSavePutAwayRoadTest.sh QUILLANE_BINARY [SCREENSHOT_DIR]
set -u
app="$1"
shots="${2:-}"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matter="Matters/013456 - SMITH John - Estate of"
notes="$server/$matter/Correspondence"
mkdir -p "$notes"
mount_share --writable

settle_in "$share/Matters" markdown
drafts="$XDG_DATA_HOME/quillane/drafts.json"
panel='^New File Note — 013456 SMITH John$'
link="$(new_note_link "$share/$matter")"

# Typed into the panel after Ctrl+Return, while the save waits.
after="Typed while the save waits"
draft_holds() { grep -q "$1" "$drafts" 2>/dev/null; }
no_draft_holds() { ! draft_holds "$1"; }
# The notes in the matter's folder on the server (the save's hidden staging folder aside) that hold
# the words.
notes_holding() { grep -l "$1" "$notes"/*.md 2>/dev/null | wc -l; }
one_note_holds() { [ "$(notes_holding "$1")" -eq 1 ]; }
panel_shown() { visible_window "$panel"; }
panel_closed() { ! panel_shown; }
focus_panel() {
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$panel" | head -n 1)" 2>/dev/null
}

# Types the words into the matter's panel and saves them while the share holds every call; the
# panel stays for a moment, Escape doing nothing, then says the folder isn't answering and goes
# with the key named.
#   put_away WORDS KEY   (KEY: Escape, or "button" for its Close button)
put_away() {
    check "$1: the application starts" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$1: the link opens the matter's panel" within 10 panel_shown
    sleep 0.5
    xdotool type --delay 20 "$1"
    sleep 0.5
    : >"$work/mount.log"
    touch "$quiet"
    xdotool key ctrl+Return
    local saved
    saved="$(now_ms)"
    check "$1: the save waits for the share" within 10 held
    # Typed on into the panel that still shows the note: the note stays as it was saved, and what
    # was typed is kept nowhere, so that nothing repeats the note.
    focus_panel
    xdotool type --delay 20 " $after"
    sleep 1
    focus_panel
    xdotool key Escape
    sleep 0.5
    check "$1: at first Escape leaves the panel with its save" panel_shown
    # The panel says the folder isn't answering: its Cancel button, at the right end of its foot
    # beside Save, now puts it away.
    sleep 4
    echo "$1: $(($(now_ms) - saved)) ms after Save"
    if [ -n "$shots" ]; then
        mkdir -p "$shots"
        import -window root "$shots/held-save-put-away.png" 2>/dev/null
    fi
    focus_panel
    if [ "$2" = button ]; then
        local window
        window="$(xdotool search --onlyvisible --name "$panel" | head -n 1)"
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove --window "$window" $((WIDTH - 150)) $((HEIGHT - 30)) click 1
    else
        xdotool key Escape
    fi
    check "$1: the panel goes once it says the folder isn't answering" within 3 panel_closed
    check "$1: the draft holds the words" draft_holds "$1"
    check "$1: nothing typed after Save is kept" no_draft_holds "$after"
    check "$1: the application answers" within 2 answers
}

# Put away, then the share answers: the save goes on and writes the note once, and the draft goes.
# Meanwhile a new panel for the matter comes up empty, the held draft not in it: Save does nothing
# there (saved again, its words would land twice), and Escape puts it away at once.
words="Put away and answered"
put_away "$words" Escape
# The share answers looks again, so that the matter's folder can be read for a panel, but still holds
# every change: the save stays held.
echo "mkdir create write truncate rename link unlink" >"$quiet"
"$app" "$link" >>"$work/app.log" 2>&1
check "$words: the link opens a new panel for the matter" within 10 panel_shown
sleep 1
if [ -n "$shots" ]; then
    import -window root "$shots/held-save-new-panel.png" 2>/dev/null
fi
focus_panel
xdotool key ctrl+Return
sleep 0.5
focus_panel
xdotool key Escape
check "$words: the new panel held nothing to save and goes at once" within 3 panel_closed
rm -f "$quiet"
check "$words: the note is written once the share answers" within 15 one_note_holds "$words"
check "$words: the draft goes" within 5 no_draft_holds "$words"
sleep 2
check "$words: no second note" one_note_holds "$words"
check "$words: nothing typed after Save is in a note" [ "$(notes_holding "$after")" -eq 0 ]
check "$words: no draft is left" [ ! -s "$drafts" ]
check "$words: no panel comes back" panel_closed
kill -TERM "$app_pid"
check "$words: SIGTERM ends the application within 5 s" within 5 gone "$app_pid"
check "$words: the draft is still gone" no_draft_holds "$words"
wait "$app_pid" 2>/dev/null

# Put away, then the application ends before the share answers: the draft stays, no note is written.
words="Put away and ended first"
put_away "$words" button
kill -TERM "$app_pid"
check "$words: SIGTERM ends the application within 5 s" within 5 gone "$app_pid"
check "$words: the draft holds the words" draft_holds "$words"
kill -KILL "$app_pid" 2>/dev/null
rm -f "$quiet"
wait "$app_pid" 2>/dev/null
sleep 1
check "$words: no note was written" [ "$(notes_holding "$words")" -eq 0 ]
check "$words: the draft still holds the words" draft_holds "$words"

# Put away, and the file manager asks for the matter again while the share answers nothing: when the
# share answers, the note lands and the request opens the matter's panel, with no toast left saying
# that a save still holds its draft (the save's own toast goes by itself).
rm -f "$drafts"
words="Put away and asked for again"
put_away "$words" Escape
dbus-send --session --type=method_call --dest=com.quillane.Quillane /com/quillane/Quillane \
    com.quillane.Quillane.NewNoteForItems array:string:"$share/$matter"
sleep 1
rm -f "$quiet"
check "$words: the note is written once the share answers" within 15 one_note_holds "$words"
check "$words: the request opens the matter's panel" within 10 panel_shown
no_toast() { ! visible_window '^Notification$'; }
check "$words: no toast is left on screen" within 8 no_toast
check "$words: the draft goes" within 5 no_draft_holds "$words"
kill -TERM "$app_pid"
check "$words: SIGTERM ends the application within 5 s" within 5 gone "$app_pid"
wait "$app_pid" 2>/dev/null

finish
