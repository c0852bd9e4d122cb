#!/usr/bin/env bash
# What a user types on after the folder picker's Return, in one stream with the matter's number and
# the Return: the real application on a private X display, typed into through XTEST at 10 ms a key
# with no step waiting for the panel. Every letter must reach the new panel's body, idle and with
# four cores kept busy; an Escape or a Ctrl+Return in the stream acts in the panel; a folder gone by
# the time it is picked ends in its toast with no panel and no picker left behind; a pick of the
# matter whose panel is open types into that panel. Run it through ctest, which gives it its own
# session bus and display.
#   PickerTypeAheadRoadTest.sh QUILLANE_BINARY TYPIST [ROUNDS]   (ROUNDS idle, then ROUNDS busy)
set -u
app="$1"
typist="$2"
rounds="${3:-3}"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
matter="$matters/014333 - BROWN Amy - Lease"
gone="$matters/014444 - GRAY Gary - Will"
notes="$matter/Correspondence"
mkdir -p "$notes" "$gone/Correspondence"
# Markdown, so that the saved note's text can be read back here.
settle_in "$matters" markdown
picker='Select Matter Folder'
panel='New File Note — 014333 BROWN Amy'

latest_note() { ls -t "$notes"/*.md 2>/dev/null | head -n 1; }
saved_with() { grep -qF -- "$1" "$(latest_note)"; }
panel_closed() { ! xdotool search --onlyvisible --name '^(New|Edit) File Note' >/dev/null 2>&1; }
picker_closed() { ! visible_window "^$picker"; }
# The line of the note saved last that ends as WORDS should, for the log when letters are missing.
show_saved() { echo "   saved: $(grep -F -- "$1" "$(latest_note)" | head -n 1)"; }

# A road that went wrong may leave a panel or the picker open: the next one then starts from a
# fresh application with no draft to restore, so that it is judged on its own.
fresh_if_left_open() {
    panel_closed && picker_closed && return 0
    echo "   (a window was left open: the application starts again)"
    kill -KILL "$app_pid"
    wait "$app_pid" 2>/dev/null
    rm -f "$XDG_DATA_HOME/quillane/drafts.json"
    start_app && within 10 visible_window '^Quillane$' && sleep 0.5
}

#   stream LABEL WORDS [TAIL-STEP...]: the shortcut, then the number, Return and WORDS as one
#   stream; the tail steps (Ctrl+Return by default) end it.
stream() {
    local label="$1" words="$2"
    shift 2
    fresh_if_left_open
    [ $# -eq 0 ] && set -- press:ctrl+Return
    check "$label: the keys are sent" "$typist" press:ctrl+alt+super+n wait-active:"$picker" \
        type:014333 press:Return sleep:10 type:"$words" "$@"
}

#   road LABEL WORDS: a stream saved with Ctrl+Return, every letter of WORDS in the note
road() {
    local label="$1" words="$2"
    stream "$label" "$words"
    check "$label: the panel saves and closes" within 15 panel_closed
    check "$label: every letter is in the saved note: $words" within 10 saved_with "$words"
    saved_with "$words" || show_saved "${words: -9}"
}

check "the application starts" start_app
check "its launcher window shows" within 10 visible_window '^Quillane$'
sleep 0.5

for ((round = 1; round <= rounds; round++)); do
    road "idle, round $round" "Rang Amy about the lease on round $round, at once."
done
# Four cores kept busy. (Not for no rounds: a loop ended the moment it starts, before its shell has
# let go of this script's exit trap, would run it and remove the work folder.)
if ((rounds > 0)); then
    busy=()
    for _ in 1 2 3 4; do
        (while :; do :; done) &
        busy+=($!)
        pids+=($!)
    done
    for ((round = 1; round <= rounds; round++)); do
        road "busy, round $round" "Rang Amy while the machine was busy, round $round."
    done
    kill "${busy[@]}" 2>/dev/null
fi

# Keys that end the stream before the panel can be there act in the panel, in order.
stream "Ctrl+Return at once" "Hi" press:ctrl+Return
check "Ctrl+Return at once: the panel saves and closes" within 15 panel_closed
check "Ctrl+Return at once: the note holds what came before it" within 10 saved_with "Hi"

stream "Escape at once" "Hey" press:Escape wait-active:'Discard this note?' press:Escape wait-active:"$panel" \
    type:" there" press:ctrl+Return
check "Escape at once: the panel asked before discarding, then saved" within 15 panel_closed
check "Escape at once: the note holds what came before and after it" within 10 saved_with "Hey there"

# Picked, but gone before it could be read: the toast, no panel, and nothing left holding the keys.
# The picker lists the matters folder once the typing pauses: the folder goes after that.
fresh_if_left_open
check "gone: the picker opens" "$typist" press:ctrl+alt+super+n wait-active:"$picker" type:014444 sleep:1000
rm -rf "$gone"
check "gone: the keys are sent" "$typist" press:Return sleep:10 type:"Lost"
check "gone: the user is told" within 10 grep -q "No note: the folder asked for is not there" "$work/app.log"
check "gone: the picker closes" within 10 picker_closed
check "gone: no panel opens" panel_closed
road "after a gone folder" "The next note starts as ever."

# A pick while the picked matter's panel is open: that panel comes to the front with the keys.
fresh_if_left_open
check "open panel: the picker opens" "$typist" press:ctrl+alt+super+n wait-active:"$picker"
"$app" "$(new_note_link "$matter")" >>"$work/app.log" 2>&1
check "open panel: the link's panel opens" "$typist" wait-active:"$panel" type:"Opened by the link."
xdotool search --onlyvisible --name "^$picker" windowactivate >/dev/null 2>&1
check "open panel: the keys are sent" "$typist" wait-active:"$picker" type:014333 press:Return sleep:10 \
    type:" From the picker." wait-active:"$panel" type:" Typed last." press:ctrl+Return
check "open panel: the panel saves and closes" within 15 panel_closed
check "open panel: the picker's keys are in it, in order" within 10 \
    saved_with "Opened by the link. From the picker. Typed last."
saved_with "Opened by the link. From the picker. Typed last." || show_saved "Typed last."

finish
