#!/usr/bin/env bash
# Every control by keyboard alone: the real application on a private X display, keys pressed
# through XTEST into the window that has the keyboard. Return presses the focused button in the note
# panel ("Discard Draft…"), the settings window ("Change Shortcut…") and the welcome guide (Skip).
# The panel's toolbar is reached from the body by F6 and walked by the arrows: a Space on the
# microphone starts no dictation, Return on Bold and on the list button shapes the note and leaves
# the keyboard on the button, F6 goes back to the note, and a letter typed on a button goes there
# too, where the caret was. Run it
# through ctest, which gives it its own session bus and display.
#   KeyboardOnlyRoadTest.sh QUILLANE_BINARY TYPIST
set -u
app="$1"
typist="$2"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
matter="$matters/014333 - BROWN Amy - Lease"
notes="$matter/Correspondence"
mkdir -p "$notes"
link="$(new_note_link "$matter")"
panel='New File Note — 014333 BROWN Amy'
question='Discard the restored draft?'
drafts="$XDG_DATA_HOME/quillane/drafts.json"
settings_file="$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json"

newest_note() { ls -t "$notes"/*.md 2>/dev/null | head -n 1; }
saved_with() { grep -qF -- "$1" "$(newest_note)"; }
note_count() { ls "$notes"/*.md 2>/dev/null | wc -l; }
one_more_note() { [ "$(note_count)" -eq $(($1 + 1)) ]; }
# Keys once the window named has the keyboard, a tenth of a second apart.
keys_in() {  # keys_in TITLE KEYS...
    local title="$1"
    shift
    "$typist" wait-active:"$title" >>"$work/typist.log" 2>&1 || return 1
    xdotool key --delay 100 "$@"
}
stop_app() {
    kill -TERM "$app_pid"
    within 10 gone "$app_pid"
    wait "$app_pid" 2>/dev/null
}

# The welcome guide of a fresh home: the second Tab reaches Skip (its first page holds no field),
# and Return skips the guide rather than turning its page.
check "guide: the application starts" start_app
check "guide: the guide shows" within 20 visible_window '^Welcome to Quillane$'
# Its first page slides in; the keys wait until it has settled where the keyboard starts.
sleep 2
check "guide: Tab to Skip, then Return" keys_in 'Welcome to Quillane' Tab Tab Return
check "guide: Return on Skip ends the guide" within 10 bash -c \
    "! xdotool search --onlyvisible --name '^Welcome to Quillane$' >/dev/null 2>&1"
check "guide: it is stored as completed" \
    bash -c 'grep -A1 "\"hasCompletedOnboarding\"" "$1" | grep -q true' _ "$settings_file"
stop_app

# Settings ▸ General: Tab from the sidebar reaches "Change Shortcut…" at its fourth step; Return on
# it goes to the Shortcuts section, where the shortcut is recorded.
settle_in "$matters" markdown
check "settings: the application starts" start_app
check "settings: the panel opens" bash -c '"$1" "$2" >>"$3" 2>&1' _ "$app" "$link" "$work/app.log"
check "settings: Ctrl+, opens the settings" keys_in "$panel" ctrl+comma
check "settings: the window shows" within 10 visible_window '^General$'
sleep 1
check "settings: the keys are sent" keys_in 'General' Tab Tab Tab Tab Return
check "settings: Return on Change Shortcut… opens the Shortcuts section" within 5 visible_window '^Shortcuts$'
stop_app

# The panel: a restored draft discarded by keys alone, Return on "Discard Draft…" and on the
# question's "Discard Draft".
check "panel: the application starts" start_app
"$app" "$link" >>"$work/app.log" 2>&1
check "panel: a draft is typed" "$typist" wait-active:"$panel" type:"A draft to throw away."
check "panel: the draft is kept" within 5 grep -qF "A draft to throw away." "$drafts"
stop_app
check "panel: the application starts again" start_app
"$app" "$link" >>"$work/app.log" 2>&1
check "panel: the restored draft's panel shows" within 10 visible_window "^$panel"
sleep 0.5
# Ctrl+D takes the date; Shift+Tab leaves it for the type, again for "Discard Draft…".
check "panel: Return on Discard Draft… is sent" keys_in "$panel" ctrl+d shift+Tab shift+Tab Return
check "panel: Return on Discard Draft… asks" within 10 visible_window "^$question"
check "panel: Tab and Return discard the draft" keys_in "$question" Tab Return
before="$(note_count)"
# The toolbar: F6 from the body, Home to the microphone, a Space that must start no dictation,
# then Bold by Return over the whole text. Bold keeps the keyboard: a Space typed there presses
# nothing; the list by Return, then F6 back to the body, to its end, and F6 to the toolbar again,
# where the period that ends the note, typed on the list button, goes to the note's end.
words="Rang Amy about the lease"
check "panel: the note is typed" "$typist" wait-active:"$panel" type:"$words" press:ctrl+a
check "panel: the toolbar keys are sent" \
    xdotool key --delay 100 F6 Home space Right Return space Right Right Return F6 ctrl+End F6 period ctrl+Return
check "panel: the panel saves and closes" within 15 one_more_note "$before"
check "panel: Bold and the list shaped the note" within 5 saved_with "- **$words**."
check "panel: the draft is not in it" bash -c '! grep -qF "A draft to throw away." "$1"' _ "$(newest_note)"
check "panel: no dictation started" bash -c '! grep -q "com.quillane.Dictation" "$1"' _ "$work/app.log"
check "panel: no dictation alert shows" bash -c '! xdotool search --onlyvisible --name "^Dictation" >/dev/null 2>&1'
stop_app

finish
