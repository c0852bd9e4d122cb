#!/usr/bin/env bash
# A note saved into a matter on a share whose server stops answering, as the application ends: the
# real application on a private X display, a note typed into the matter's panel and saved with
# Ctrl+Return while the share holds the save, then the signal a logout sends. The application must
# end within a few seconds, its bus name free and the words kept as a draft. When the share answers
# again, the next start must not offer the draft of a note that got written after all, and must
# offer the draft of one that didn't. A save the share lets go within the application's last
# seconds writes its note and leaves no draft.
# The share is a FUSE mount that holds every call, or only the ones it is told to (the hard link that
# puts a note's file in place, and not the one that puts the save's journal in place before it), until
# it is told to answer. Run it through ctest, which gives it its own
# session bus and display.
#   UnansweringShareSaveQuitRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matter="Matters/013456 - SMITH John - Estate of"
notes="$server/$matter/Correspondence"
mkdir -p "$notes"
mount_share --writable --held-paths '\.(md|pdf)$'

settle_in "$share/Matters" markdown
drafts="$XDG_DATA_HOME/quillane/drafts.json"
panel='^New File Note — 013456 SMITH John$'
link="$(new_note_link "$share/$matter")"

bus_name_free() { ! owns_bus_name; }
draft_holds() { grep -q "$1" "$drafts" 2>/dev/null; }
no_draft_holds() { ! draft_holds "$1"; }
# The notes in the matter's folder on the server (the save's hidden staging folder aside) that hold
# the words.
notes_holding() { grep -l "$1" "$notes"/*.md 2>/dev/null | wc -l; }
one_note_holds() { [ "$(notes_holding "$1")" -eq 1 ]; }
answered_since_start() { grep -q "A save cut short had $1 its note" "$work/app.log"; }
panel_closed() { ! xdotool search --onlyvisible --name 'New File Note' >/dev/null 2>&1; }

# Types the words into the matter's panel and saves them with the share holding the calls named
# ("" holds every call).
#   save_held WORDS CALLS
save_held() {
    check "$1: the application starts" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$1: the link opens the matter's panel" within 10 visible_window "$panel"
    sleep 0.5
    xdotool type --delay 20 "$1"
    sleep 0.5
    : >"$work/mount.log"
    printf '%s' "$2" >"$quiet"
    xdotool key ctrl+Return
    check "$1: the save waits for the share" within 10 held "$2"
}
# A logout while the share holds the save: the application ends all the same, with the draft kept.
# Ended within that many seconds of the SIGTERM sent at $signalled, and how long it took.
ended_within() {  # ended_within SECONDS
    within "$1" gone "$app_pid" && echo "ended $(($(now_ms) - signalled)) ms after SIGTERM"
}
ends_keeping_the_draft() {  # ends_keeping_the_draft WORDS
    signalled="$(now_ms)"
    kill -TERM "$app_pid"
    check "$1: SIGTERM ends the application within 5 s" ended_within 5
    check "$1: its bus name is free for the next start" within 2 bus_name_free
    check "$1: the draft holds what was typed" draft_holds "$1"
    kill -KILL "$app_pid" 2>/dev/null
}
# The share answers what waited, and the thread the share held in the ended application goes.
share_answers() {
    rm -f "$quiet"
    wait "$app_pid" 2>/dev/null
}
# The next start offers the draft: the panel for the matter takes it up, and saving it writes the note.
draft_is_offered() {  # draft_is_offered WORDS
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$1: the panel opens again" within 10 visible_window "$panel"
    sleep 0.5
    xdotool key ctrl+Return
    check "$1: the draft offered is saved as the note" within 15 one_note_holds "$1"
    check "$1: the saved draft is gone" within 5 no_draft_holds "$1"
    check "$1: the panel closes after the save" within 10 panel_closed
}
next_round() {
    kill -TERM "$app_pid" 2>/dev/null
    within 10 gone "$app_pid"
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    rm -rf "$notes" "$drafts"
    mkdir -p "$notes"
}

# Held from its first look at the folder: the note is never written, and the draft is offered.
words="Held from the first look"
save_held "$words" ""
ends_keeping_the_draft "$words"
share_answers
check "$words: no note was written" [ "$(notes_holding "$words")" -eq 0 ]
check "$words: the application starts again" start_app
draft_is_offered "$words"
next_round

# Held as the note is put in place, which the share does once it answers, the application gone: the
# note is written, and its draft is not offered again.
words="Held as the note goes in place"
save_held "$words" "link"
ends_keeping_the_draft "$words"
share_answers
check "$words: the note was written after the application ended" within 10 one_note_holds "$words"
check "$words: the application starts again" start_app
check "$words: the start tells the note was written" within 10 answered_since_start written
check "$words: the draft is not offered" no_draft_holds "$words"
check "$words: no second note was made" one_note_holds "$words"
next_round

# Held as the note is put in place, and the file to put there lost before the share answers: the
# note is not written, and the draft is offered.
words="Held as the note goes, and lost"
save_held "$words" "link"
ends_keeping_the_draft "$words"
rm -f "$notes"/.quillane-staging-*/*
share_answers
check "$words: no note was written" [ "$(notes_holding "$words")" -eq 0 ]
check "$words: the application starts again" start_app
check "$words: the start tells the note was not written" within 10 answered_since_start "not written"
draft_is_offered "$words"
next_round

# The share answers 1.5 s after the logout, within the application's last seconds: the note is
# written, and no draft is left of it.
words="Let go within the grace"
save_held "$words" ""
signalled="$(now_ms)"
kill -TERM "$app_pid"
sleep 1.5
rm -f "$quiet"
check "$words: SIGTERM ends the application within 5 s" ended_within 5
check "$words: the note is written" one_note_holds "$words"
check "$words: no draft is left" no_draft_holds "$words"
next_round

finish
