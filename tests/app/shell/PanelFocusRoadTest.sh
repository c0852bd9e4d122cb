#!/usr/bin/env bash
# Where the keys go in the note panel once the control that had them is gone or passed: the real
# application on a private X display, typed into through XTEST at a touch typist's 10 ms a key.
# A restored draft discarded by mouse and by keyboard ("Discard Draft…", then the question's
# "Discard Draft"): what is typed next is the note, and the note type stays. Tab from Duration,
# the last field: what is typed next is the note too, and its spaces start no dictation. With a
# tray host the window manager hands the keyboard back to the panel when the question closes;
# without one, to the launcher window. Run it through ctest, which gives it its own session bus and
# display.
#   PanelFocusRoadTest.sh QUILLANE_BINARY TYPIST [--no-tray]
set -u
app="$1"
typist="$2"
mode="${3:---tray}"
source "$(dirname "$0")/../../support/app-road.sh"

if [ "$mode" != --no-tray ]; then
    trayer --edge top --expand true --widthtype request >/dev/null 2>&1 &
    pids+=($!)
    within 10 xdotool search --onlyvisible --class trayer || echo "warning: the tray host did not show"
fi

matters="$work/Matters"
matter="$matters/014333 - BROWN Amy - Lease"
notes="$matter/Correspondence"
mkdir -p "$notes"
# Markdown, so that the saved note's text can be read back here.
settle_in "$matters" markdown
link="$(new_note_link "$matter")"
panel='New File Note — 014333 BROWN Amy'
question='Discard the restored draft?'
drafts="$XDG_DATA_HOME/quillane/drafts.json"

newest_note() { ls -t "$notes"/*.md 2>/dev/null | head -n 1; }
saved_with() { grep -qF -- "$1" "$(newest_note)"; }
note_count() { ls "$notes"/*.md 2>/dev/null | wc -l; }
# One note more than the count given.
one_more_note() { [ "$(note_count)" -eq $(($1 + 1)) ]; }
panel_closed() { ! xdotool search --onlyvisible --name '^(New|Edit) File Note' >/dev/null 2>&1; }
# The window a name starts with, the first shown.
window_named() { xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n 1; }
# Clicks at a point of a window given from its left or right edge and its top or bottom edge, so
# that the point stays on its button whatever size the window was given.
#   click_in TITLE left|right X top|bottom Y
click_in() {
    local window
    window="$(window_named "$1")"
    [ -n "$window" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local x=$((X + $3)) y=$((Y + $5))
    [ "$2" = right ] && x=$((X + WIDTH - $3))
    [ "$4" = bottom ] && y=$((Y + HEIGHT - $5))
    xdotool mousemove "$x" "$y" click 1
}

# A draft the last session left: typed into a panel, kept as a logout (SIGTERM) ends the application.
leave_draft() {
    start_app || return 1
    "$app" "$link" >>"$work/app.log" 2>&1
    "$typist" wait-active:"$panel" type:"$1" >>"$work/typist.log" 2>&1 || return 1
    within 5 grep -qF -- "$1" "$drafts" || return 1
    kill -TERM "$app_pid"
    within 10 gone "$app_pid"
    wait "$app_pid" 2>/dev/null
    return 0
}
restored_panel_shows() {
    start_app || return 1
    "$app" "$link" >>"$work/app.log" 2>&1
    within 10 visible_window "$panel" && sleep 0.5
}
# "Discard Draft…" at the right end of the banner, the question's "Discard Draft" on the left of its
# buttons.
discard_by_mouse() {
    click_in "$panel" right 76 top 112 || return 1
    within 10 visible_window "^$question" || return 1
    sleep 0.3
    click_in "$question" left 70 bottom 44
}
# Ctrl+D takes the date; Shift+Tab leaves it for the type, again for "Discard Draft…"; the question
# has "Keep Draft", and Tab moves to "Discard Draft".
discard_by_keyboard() {
    "$typist" wait-active:"$panel" press:ctrl+d press:shift+Tab press:shift+Tab press:space \
        wait-active:"$question" press:Tab press:space >>"$work/typist.log" 2>&1
}

for way in mouse keyboard; do
    draft="A draft to throw away, by $way."
    words="After discarding by $way, the note."
    check "discard by $way: the last session left a draft" leave_draft "$draft"
    check "discard by $way: the restored draft's panel shows" restored_panel_shows
    before="$(note_count)"
    check "discard by $way: the draft is discarded" "discard_by_$way"
    check "discard by $way: the keys are sent" "$typist" wait-active:"$panel" type:"$words" press:ctrl+Return
    check "discard by $way: the panel saves and closes" within 15 one_more_note "$before"
    check "discard by $way: every letter is in the saved note" within 5 saved_with "$words"
    check "discard by $way: the draft is not" bash -c '! grep -qF -- "$1" "$2"' _ "$draft" "$(newest_note)"
    check "discard by $way: the note type stays File Note" bash -c '[[ "$(basename "$1")" == *" File Note.md" ]]' \
        _ "$(newest_note)"
    kill -TERM "$app_pid"
    within 10 gone "$app_pid"
    wait "$app_pid" 2>/dev/null
done

# From the body, Shift+Tab takes the description, Return the duration; Tab from there is the body's.
# The keys leave the body once the panel's own step has given it the keyboard.
words="Rang Amy after Tab from the duration, at once."
check "the application starts" start_app
"$app" "$link" >>"$work/app.log" 2>&1
before="$(note_count)"
check "Tab from Duration: the keys are sent" "$typist" wait-active:"$panel" sleep:500 press:shift+Tab press:Return \
    type:30 press:Tab type:"$words" press:ctrl+Return
check "Tab from Duration: the panel saves and closes" within 15 one_more_note "$before"
check "Tab from Duration: every letter is in the saved note" within 5 saved_with "$words"
check "Tab from Duration: the duration is saved with it" saved_with "duration_minutes: 30"
check "Tab from Duration: no dictation started" bash -c '! grep -q "com.quillane.Dictation" "$1"' _ "$work/app.log"
check "Tab from Duration: no dictation alert shows" \
    bash -c '! xdotool search --onlyvisible --name "^Dictation" >/dev/null 2>&1'
check "Tab from Duration: the panel is closed" panel_closed

finish
