#!/usr/bin/env bash
# The first keys typed into a new panel, sent the moment the window manager makes the panel the
# active window: the real application on a private X display, typed into through XTEST by a helper
# that watches the root's active window, from each road that opens a panel (the folder picker's
# Return, the global shortcut with a file manager in front, a quillane:// link, the tray's "Edit
# Note"). Every letter must be in the saved note, after what the panel opened with; and where
# Shift+Tab takes the first keys to the description, each must stay in it. Run it through
# ctest, which gives it its own session bus and display.
#   PanelFirstKeysRoadTest.sh QUILLANE_BINARY TYPIST [ROUNDS]
set -u
app="$1"
typist="$2"
rounds="${3:-2}"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
matter="$matters/014333 - BROWN Amy - Lease"
notes="$matter/Correspondence"
mkdir -p "$notes"
# Markdown, so that the saved note's text can be read back here.
settle_in "$matters" markdown
link="$(new_note_link "$matter")"
panel='New File Note — 014333 BROWN Amy'

# The file manager's helper publishes the folder it shows, with the time it did.
publish_folder() {
    cat >"$XDG_CONFIG_HOME/quillane/group.com.quillane.json" <<JSON
{
  "currentFinderDirectory": {"string": "$matter"},
  "currentFinderDirectoryTimestamp": {"real": $(date +%s.%N)}
}
JSON
}
# The note saved last holds the text, whole and in order.
saved_with() { grep -qF -- "$1" "$(ls -t "$notes"/*.md | head -n 1)"; }
# The note saved last is named with the text.
named_with() { ls -t "$notes" | head -n 1 | grep -qF -- "$1"; }
panel_closed() { ! xdotool search --onlyvisible --name '^(New|Edit) File Note' >/dev/null 2>&1; }

#   road LABEL EXPECTED TYPIST-STEP...: the steps open a panel and type into it; Ctrl+Return saves.
road() {
    local label="$1" expected="$2"
    shift 2
    check "$label: the keys are sent" "$typist" "$@" press:ctrl+Return
    check "$label: the panel saves and closes" within 15 panel_closed
    check "$label: every letter is in the saved note: $expected" within 10 saved_with "$expected"
}

described_keys() {
    printf '%s\n' press:shift+Tab type:Lease sleep:300 "type: call $1" press:Return press:Return \
        "type:Described on round $1."
}
#   described_road LABEL ROUND OPENING-STEP...: the steps open a panel; Shift+Tab the moment it is
#   active takes the keys to the description, typed at a user's pace across the panel's first
#   focus step, then Return, Return to the body.
described_road() {
    local label="$1" round="$2" keys
    shift 2
    mapfile -t keys < <(described_keys "$round")
    road "$label, description first, round $round" "Described on round $round." "$@" "${keys[@]}"
    check "$label, description first, round $round: the note is named by the whole description" \
        named_with "Lease call $round"
}

check "the application starts" start_app
check "its launcher window shows" within 10 visible_window '^Quillane$'
sleep 0.5
for ((round = 1; round <= rounds; round++)); do
    words="Rang Amy about the lease on round $round, at once."
    road "picker, round $round" "$words" \
        press:ctrl+alt+super+n wait-active:'Select Matter Folder' sleep:500 type:014333 sleep:1000 \
        press:Return wait-active:"$panel" type:"$words"

    words="Shortcut note $round typed the moment the panel showed."
    publish_folder
    road "shortcut, round $round" "$words" \
        filemanager:nemo wait-active:Files press:ctrl+alt+super+n wait-active:"$panel" type:"$words"
    rm -f "$XDG_CONFIG_HOME/quillane/group.com.quillane.json"

    words="Link note $round typed the moment the panel showed."
    "$typist" wait-active:"$panel" type:"$words" press:ctrl+Return >>"$work/typist.log" 2>&1 &
    typing=$!
    sleep 0.2
    "$app" "$link" >>"$work/app.log" 2>&1
    check "link, round $round: the keys are sent" wait "$typing"
    check "link, round $round: the panel saves and closes" within 15 panel_closed
    check "link, round $round: every letter is in the saved note: $words" within 10 saved_with "$words"

    # The tray's "Edit Note" opens the note saved last with its text: typing follows that text.
    open_launcher_menu
    xdotool key Down Down Down Right
    sleep 0.5
    road "tray, round $round" "$words Added from the tray." \
        press:Return wait-active:'Edit File Note' type:" Added from the tray."

    described_road picker "$round" press:ctrl+alt+super+n wait-active:'Select Matter Folder' sleep:500 \
        type:014333 sleep:1000 press:Return wait-active:"$panel"
    publish_folder
    described_road shortcut "$round" filemanager:nemo wait-active:Files press:ctrl+alt+super+n \
        wait-active:"$panel"
    rm -f "$XDG_CONFIG_HOME/quillane/group.com.quillane.json"
    mapfile -t keys < <(described_keys "$round")
    "$typist" wait-active:"$panel" "${keys[@]}" press:ctrl+Return >>"$work/typist.log" 2>&1 &
    typing=$!
    sleep 0.2
    "$app" "$link" >>"$work/app.log" 2>&1
    check "link, description first, round $round: the keys are sent" wait "$typing"
    check "link, description first, round $round: the panel saves and closes" within 15 panel_closed
    check "link, description first, round $round: the note is named by the whole description" \
        within 10 named_with "Lease call $round"
done

finish
