#!/usr/bin/env bash
# A note saved as PDF and Markdown into a matter on a share that numbers its files itself (a FUSE
# mount without use_ino; CIFS with noserverino does the same), whose server stops answering as the
# first of the two files goes in place; then the signal a logout sends. The application ends with the
# words kept as a draft, and the share puts the first file in place once it answers. Such a share
# gives the file another number than the one it had while staged, so the next start must know the
# save's files by what they hold: it finishes the note, both files, and does not offer the draft
# again, which would make a second note of the same words. A save whose staged files were lost before
# the share answered writes nothing, and its draft is offered.
# Run it through ctest, which gives it its own session bus and display.
#   UnansweringShareOwnInodesSaveQuitRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matter="Matters/013456 - SMITH John - Estate of"
notes="$server/$matter/Correspondence"
mkdir -p "$notes"
# Held: the hard links that put the note's files in place, not the one that puts the journal there.
mount_share --writable --own-inode-numbers --held-paths '\.(md|pdf)$'

settle_in "$share/Matters" both
drafts="$XDG_DATA_HOME/quillane/drafts.json"
panel='^New File Note — 013456 SMITH John$'
link="$(new_note_link "$share/$matter")"

bus_name_free() { ! owns_bus_name; }
draft_holds() { grep -q "$1" "$drafts" 2>/dev/null; }
no_draft_holds() { ! draft_holds "$1"; }
# The Markdown files in the matter's folder on the server that hold the words.
notes_holding() { grep -l "$1" "$notes"/*.md 2>/dev/null | wc -l; }
# One note holds the words, with both its files, and nothing is left staged.
one_whole_note_holds() {
    local markdown
    markdown="$(grep -l "$1" "$notes"/*.md 2>/dev/null)"
    [ "$(printf '%s\n' "$markdown" | grep -c .)" -eq 1 ] || return 1
    [ -s "${markdown%.md}.pdf" ] || return 1
    [ "$(ls "$notes"/*.pdf | wc -l)" -eq 1 ] || return 1
    ! ls -d "$notes"/.quillane-staging-* >/dev/null 2>&1
}
placed_pdfs() { ls "$notes"/*.pdf 2>/dev/null | wc -l; }
answered_since_start() { grep -q "A save cut short had $1 its note" "$work/app.log"; }
panel_closed() { ! xdotool search --onlyvisible --name 'New File Note' >/dev/null 2>&1; }
ended_within() {  # ended_within SECONDS
    within "$1" gone "$app_pid" && echo "ended $(($(now_ms) - signalled)) ms after SIGTERM"
}

# Types the words into the matter's panel and saves them, the share holding the first of the note's
# files as it goes in place; then a logout. The application ends all the same, with the draft kept.
save_held_and_quit() {  # save_held_and_quit WORDS
    check "$1: the application starts" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$1: the link opens the matter's panel" within 10 visible_window "$panel"
    sleep 0.5
    xdotool type --delay 20 "$1"
    sleep 0.5
    : >"$work/mount.log"
    printf 'link' >"$quiet"
    xdotool key ctrl+Return
    check "$1: the first file waits for the share" within 20 held link
    signalled="$(now_ms)"
    kill -TERM "$app_pid"
    check "$1: SIGTERM ends the application within 5 s" ended_within 5
    check "$1: its bus name is free for the next start" within 2 bus_name_free
    check "$1: the draft holds what was typed" draft_holds "$1"
    kill -KILL "$app_pid" 2>/dev/null
}
share_answers() {
    rm -f "$quiet"
    wait "$app_pid" 2>/dev/null
}
next_round() {
    kill -TERM "$app_pid" 2>/dev/null
    within 10 gone "$app_pid"
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    rm -rf "$notes" "$drafts"
    mkdir -p "$notes"
}

# The first file goes in place once the share answers, the application gone: the next start puts
# the second beside it, and the draft is not offered.
words="Held as the first file goes"
save_held_and_quit "$words"
share_answers
check "$words: the first file went in place after the application ended" within 10 [ "$(placed_pdfs)" -eq 1 ]
check "$words: the application starts again" start_app
check "$words: the start finishes the note, both its files" within 15 one_whole_note_holds "$words"
check "$words: the start tells the note was written" within 10 answered_since_start written
check "$words: the draft is not offered" no_draft_holds "$words"
next_round

# The staged files are lost before the share answers: nothing is written, and the draft is offered.
words="Held as the first file goes, and lost"
save_held_and_quit "$words"
rm -f "$notes"/.quillane-staging-*/*.pdf "$notes"/.quillane-staging-*/*.md
share_answers
check "$words: no note was written" [ "$(notes_holding "$words")" -eq 0 ]
check "$words: the application starts again" start_app
check "$words: the start tells the note was not written" within 10 answered_since_start "not written"
"$app" "$link" >>"$work/app.log" 2>&1
check "$words: the panel opens again" within 10 visible_window "$panel"
sleep 0.5
xdotool key ctrl+Return
check "$words: the draft offered is saved as the note" within 15 one_whole_note_holds "$words"
check "$words: the saved draft is gone" within 5 no_draft_holds "$words"
check "$words: the panel closes after the save" within 10 panel_closed
next_round

finish
