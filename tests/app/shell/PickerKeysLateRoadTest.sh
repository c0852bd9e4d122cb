#!/usr/bin/env bash
# What is typed on after the folder picker's Return when the matter's folder is slow to open, or
# can't be: the real application on a private X display, the matters on a share whose server stops
# answering, typed into through XTEST. A folder that answers 7 s after the Return opens its panel
# with every letter typed meanwhile, the picker saying what it waits for until then; a folder gone
# by the time it is picked keeps the letters as the folder's draft, which its panel restores; a
# panel for a matter on this computer opened while the picker waits takes what is typed into it; a
# click on another window just after the Return leaves the keyboard there: the letters typed before
# the click reach the panel, which comes without taking the keyboard, and those after it stay in the
# window clicked, also when the typing runs on through the click. Run it through ctest, which gives
# it its own session bus and display.
#   PickerKeysLateRoadTest.sh QUILLANE_BINARY TYPIST
set -u
app="$1"
typist="$2"
here="$(dirname "$0")"
source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

slow="Matters/014333 - BROWN Amy - Lease"
gone="Matters/014444 - GRAY Gary - Will"
mkdir -p "$server/$slow/Correspondence" "$server/$gone/Correspondence"
mount_share --writable
settle_in "$share/Matters" markdown
drafts="$XDG_DATA_HOME/quillane/drafts.json"
picker='Select Matter Folder'
panel='New File Note — 014333 BROWN Amy'
shots="${QUILLANE_SCREENSHOT_DIR:-}"

panel_closed() { ! xdotool search --onlyvisible --name '^(New|Edit) File Note' >/dev/null 2>&1; }
picker_shown() { visible_window "^$picker"; }
picker_closed() { ! picker_shown; }
saved_with() { grep -qF -- "$2" "$(ls -t "$server/$1"/*.md 2>/dev/null | head -n 1)" 2>/dev/null; }
draft_holds() { grep -qF -- "$1" "$drafts" 2>/dev/null; }
active_title() { xdotool getactivewindow getwindowname 2>/dev/null; }
active_is() { [ "$(active_title)" = "$1" ]; }
screenshot() { [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/$1.png" 2>/dev/null; true; }

# A case that went wrong may leave a panel or the picker open: the next one then starts from a fresh
# application with no draft to restore, so that it is judged on its own.
fresh_if_left_open() {
    panel_closed && picker_closed && return 0
    echo "   (a window was left open: the application starts again)"
    kill -KILL "$app_pid"
    wait "$app_pid" 2>/dev/null
    rm -f "$drafts"
    start_app && within 10 visible_window '^Quillane$' && sleep 0.5
}

# The picker opened and the matter's number typed; the picker has listed the matters by the time the
# share stops answering, as it has for a user who typed a number it knew.
#   open_picker_with NUMBER
open_picker_with() {
    fresh_if_left_open
    check "$1: the picker opens" "$typist" press:ctrl+alt+super+n wait-active:"$picker" type:"$1" sleep:1000
}

check "the application starts" start_app
check "its launcher window shows" within 10 visible_window '^Quillane$'
sleep 0.5

# The folder answers 7 s after the Return: the picker stays past the first seconds, saying why, and
# the panel that comes then holds every letter.
words="Rang Amy about the lease while the share was slow."
open_picker_with 014333
: >"$quiet"
check "slow: the keys are sent" "$typist" press:Return sleep:10 type:"$words"
sleep 5.5
check "slow: the picker is still there after 5 s" picker_shown
screenshot picker-waiting
sleep 1.5
rm -f "$quiet"
check "slow: the panel opens once the folder answers" within 15 visible_window "^$panel"
check "slow: the keys are saved" "$typist" wait-active:"$panel" press:ctrl+Return
check "slow: the panel saves and closes" within 15 panel_closed
check "slow: every letter is in the note" within 10 saved_with "$slow/Correspondence" "$words"
check "slow: the picker has gone" picker_closed

# Gone by the time it is picked: the letters are the folder's draft and the toast says so; the
# folder back, its panel restores them.
lost="Left a message for Gary."
open_picker_with 014444
rm -rf "${server:?}/$gone"
check "gone: the keys are sent" "$typist" press:Return sleep:10 type:"$lost"
screenshot picker-keeping
check "gone: the user is told the folder is gone" within 10 grep -q "No note: the folder asked for is not there" \
    "$work/app.log"
check "gone: and that the letters are its draft" grep -q "What was typed for the folder picked is kept as its draft" \
    "$work/app.log"
check "gone: the draft holds every letter" within 5 draft_holds "$lost"
draft_holds "$lost" || echo "   drafts: $(cat "$drafts" 2>/dev/null)"
# A draft with no date reads back as 1 January 1970.
check "gone: the draft is dated, not left at the epoch" bash -c "! grep -qF '\"customDate\":-978307200' '$drafts'"
screenshot picker-gone
check "gone: the picker closes" within 10 picker_closed
check "gone: no panel opens" panel_closed
# Back with its subfolder, where the matter's panel saves and looks for its draft.
mkdir -p "$server/$gone/Correspondence"
open_picker_with 014444
check "gone, back: its panel opens" "$typist" press:Return wait-active:'New File Note — 014444 GRAY Gary' \
    type:" Rang back." press:ctrl+Return
check "gone, back: the panel saves and closes" within 15 panel_closed
check "gone, back: the note holds the draft's letters and those typed since" within 10 \
    saved_with "$gone/Correspondence" "$lost Rang back."
today="$(date +%Y-%m-%d)"
check "gone, back: the note is dated the day it was typed" bash -c "ls '$server/$gone/Correspondence/$today '*.md"

# While the picker waits on the silent share, the file manager asks for a note for a matter on this
# computer: what is typed into its panel goes there, and only what was typed for the pick is kept
# for the picked matter when the share answers.
local_matter="$work/Local/015555 - BLUE Bob - Lease"
mkdir -p "$local_matter/Correspondence"
local_panel='New File Note — 015555 BLUE Bob'
open_picker_with 014333
: >"$quiet"
check "another panel: the pick and its words are sent" "$typist" press:Return sleep:10 type:"For Amy."
sleep 1.5
check "another panel: the file manager asks for a local matter" dbus-send --session --type=method_call \
    --dest=com.quillane.Quillane /com/quillane/Quillane com.quillane.Quillane.NewNoteForItems \
    array:string:"$local_matter"
check "another panel: its panel opens" within 5 visible_window "^$local_panel"
check "another panel: it is typed into and saved" "$typist" wait-active:"$local_panel" type:"For Bob." \
    press:ctrl+Return
check "another panel: it saves and closes" within 15 panel_closed
check "another panel: its note holds what was typed into it" within 10 \
    grep -qF "For Bob." "$(ls -t "$local_matter/Correspondence"/*.md 2>/dev/null | head -n 1)"
rm -f "$quiet"
check "another panel: the share answered, the picked matter's draft holds what was typed for it" within 10 \
    draft_holds "For Amy."
check "another panel: and nothing typed into the other panel" bash -c "! grep -qF 'For Bob.' '$drafts'"
check "another panel: the picker has gone" within 10 picker_closed
rm -f "$drafts"

# A click on another window soon after the Return (20 ms and 100 ms: one and six letters between),
# the folder answering a second later.
stdbuf -oL xev -geometry 300x200+1000+600 >"$work/xev.log" 2>&1 &
pids+=($!)
check "click: the other window shows" within 10 visible_window '^Event Tester$'
eval "$(xdotool search --onlyvisible --name '^Event Tester$' getwindowgeometry --shell | head -n 5)"
other="$((X + WIDTH / 2)),$((Y + HEIGHT / 2))"
# What the other window was typed since the case began, from its KeyPress events.
typed_there() {
    tail -n +"$xev_start" "$work/xev.log" | grep -A3 '^KeyPress' |
        sed -n 's/.*XLookupString gives 1 bytes: ([0-9a-f]*) "\(.\)"$/\1/p' | tr -d '\n'
}
typed_there_is() { [ "$(typed_there)" = "$1" ]; }
#   clicked_away LABEL BEFORE PAUSE [AT_ONCE]: BEFORE typed after the Return, the click PAUSE ms
#   later; the folder answers a second after the click, or with AT_ONCE as it is asked, so that the
#   panel may be on its way before the window manager has moved the focus.
clicked_away() {
    local label="$1" before="$2" pause="$3" at_once="${4:-}"
    open_picker_with 014333
    xev_start=$(($(wc -l <"$work/xev.log") + 1))
    [ -n "$at_once" ] || : >"$quiet"
    # A panel opens near the pointer: away from the other window, so that the click is on that one.
    xdotool mousemove 100 100
    check "$label: the keys and the click are sent" "$typist" press:Return sleep:10 type:"$before" \
        sleep:"$pause" click:"$other" sleep:50 type:"Zed"
    check "$label: the other window has the keyboard" within 5 active_is 'Event Tester'
    sleep 1
    rm -f "$quiet"
    check "$label: the panel opens once the folder answers" within 15 visible_window "^$panel"
    sleep 1
    screenshot "panel-beside-other-window-$pause"
    check "$label: the other window keeps the keyboard" active_is 'Event Tester'
    check "$label: typing goes on there" "$typist" type:" more"
    check "$label: the keys after the click are in the other window" within 5 typed_there_is "Zed more"
    typed_there_is "Zed more" || echo "   the other window was typed: '$(typed_there)'"
    xdotool search --onlyvisible --name "^$panel" windowactivate >/dev/null 2>&1
    check "$label: the panel saves" "$typist" wait-active:"$panel" type:"|" press:ctrl+Return
    check "$label: the panel saves and closes" within 15 panel_closed
    check "$label: the keys before the click, and only they, are in the note" within 10 \
        saved_with "$slow/Correspondence" "$before|"
}
clicked_away "click at 20 ms" "B" 0
clicked_away "click at 100 ms" "Before" 30
# A folder that answers at once, the click 10–40 ms after the Return, each twice.
for round in 1 2; do
    for pause in 0 10 20 30; do
        clicked_away "answering folder, click $pause ms after B, round $round" "B" "$pause" at-once
    done
done
# Typing that runs on through the click, the first key at once after it: the key or two the
# application got before the window manager moved the focus go to the panel, and the panel never
# takes the keyboard back from the window clicked.
typed_there_ends() { [[ "$(typed_there)" == *"$1" ]]; }
for round in 1 2; do
    for pause in 0 10 20 30; do
        label="typed on through a click $pause ms after B, round $round"
        open_picker_with 014333
        xev_start=$(($(wc -l <"$work/xev.log") + 1))
        xdotool mousemove 100 100
        check "$label: the keys and the click are sent" "$typist" press:Return sleep:10 type:"B" \
            sleep:"$pause" click:"$other" type:"lick more"
        sleep 1
        check "$label: the other window keeps the keyboard" active_is 'Event Tester'
        check "$label: the keys after the first are in the other window" within 5 typed_there_ends "ck more"
        typed_there_ends "ck more" || echo "   the other window was typed: '$(typed_there)'"
        xdotool search --onlyvisible --name "^$panel" windowactivate >/dev/null 2>&1
        "$typist" wait-active:"$panel" press:ctrl+Return
        check "$label: the panel saves and closes" within 15 panel_closed
    done
done

finish
