#!/usr/bin/env bash
# The tray menu shows Ctrl+, beside "Settings…" and Ctrl+Q beside "Quit Quillane": the keys do what
# the items do in the open menu, in the settings window and in a note panel. The real application
# on a private X display (its menu behind the launcher window's "Menu" button), the keys pressed
# through XTEST into the window that has the keyboard. Ctrl+Q in a panel holding text ends the
# application at once as Quit does, the text kept as a draft that the next start offers again. Run
# it through ctest, which gives it its own session bus and display.
#   MenuKeysRoadTest.sh QUILLANE_BINARY TYPIST
set -u
app="$1"
typist="$2"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
matter="$matters/014333 - BROWN Amy - Lease"
mkdir -p "$matter"
# Markdown, so that the saved note's text can be read back here.
settle_in "$matters" markdown
link="$(new_note_link "$matter")"
panel='New File Note — 014333 BROWN Amy'
settings='General'
drafts="$XDG_DATA_HOME/quillane/drafts.json"
words="Rang Amy about the lease before the keys ended the day."

starts() { start_app && within 10 visible_window '^Quillane$'; }
opens_panel() {
    "$app" "$link" >>"$work/app.log" 2>&1
    within 10 visible_window "^$panel$"
}
# Presses keys once the window named has the keyboard.
keys_in() {  # keys_in TITLE KEYS...
    local title="$1"
    shift
    local steps=(wait-active:"$title")
    for keys in "$@"; do steps+=(press:"$keys"); done
    "$typist" "${steps[@]}" >>"$work/typist.log" 2>&1
}
menu_closed() { ! menu_open; }

# In the open menu, Ctrl+, opens the settings window and closes the menu; there, Ctrl+Q quits.
check "menu: the application starts" starts
open_launcher_menu
check "menu: the menu is open" menu_open
"$typist" press:ctrl+, >>"$work/typist.log" 2>&1
check "menu: Ctrl+, opens the settings window" within 10 visible_window "^$settings$"
check "menu: the menu closes" within 5 menu_closed
check "settings: Ctrl+Q is sent" keys_in "$settings" ctrl+q
quits_at_once "settings"

# In a panel holding text, Ctrl+Q quits and keeps the text.
check "panel: the application starts" starts
check "panel: the link opens the panel" opens_panel
check "panel: the words are typed" "$typist" wait-active:"$panel" type:"$words"
check "panel: Ctrl+Q is sent" keys_in "$panel" ctrl+q
quits_at_once "panel"
check "panel: the draft holds what was typed" grep -qF -- "$words" "$drafts"

# In the open menu, Ctrl+Q quits; the draft stays.
check "menu again: the application starts" starts
open_launcher_menu
check "menu again: the menu is open" menu_open
"$typist" press:ctrl+q >>"$work/typist.log" 2>&1
quits_at_once "menu again"
check "menu again: the draft still holds what was typed" grep -qF -- "$words" "$drafts"

# The next start offers the words again. Ctrl+, in the panel opens the settings window and leaves the
# panel as it was: back in it, the words saved are the note.
check "restored panel: the application starts" starts
check "restored panel: the link opens the panel" opens_panel
check "restored panel: Ctrl+, is sent" keys_in "$panel" ctrl+,
check "restored panel: Ctrl+, opens the settings window" within 10 visible_window "^$settings$"
xdotool windowactivate "$(xdotool search --onlyvisible --name "^$panel$" | head -n 1)" 2>/dev/null
check "restored panel: Ctrl+Return is sent" keys_in "$panel" ctrl+Return
saved() { grep -lqF -- "$words" "$matter/"*.md 2>/dev/null; }
check "restored panel: the restored words are the saved note" within 15 saved
check "restored panel: the saved note's draft is gone" \
    within 5 bash -c '! grep -qF -- "$1" "$2" 2>/dev/null' _ "$words" "$drafts"
kill -TERM "$app_pid"
within 10 gone "$app_pid"
wait "$app_pid" 2>/dev/null

finish
