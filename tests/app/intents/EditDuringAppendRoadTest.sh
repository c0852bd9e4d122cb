#!/usr/bin/env bash
# A note saved as PDF and Markdown into a matter on a share (a FUSE mount: no swapping, files moved by
# a hard link and an unlink), and `quillanectl append` to it while the share is slow to answer one of
# the append's calls; meanwhile an editor saves the note's Markdown file as editors do (writes a file
# beside it, then renames it over the note), through the same mount or from another computer
# (straight into the share's server folder). The append was built on the older text: it must be
# refused as changed outside Quillane, the Markdown file must hold the edit, the PDF must be as it
# was, and nothing may stay staged.
#  - the edit lands while the share holds the append writing its new Markdown file, before anything
#    of the note is replaced;
#  - it lands while the share holds the link that sets the old Markdown aside, so that the link takes
#    the edit, and the new PDF already stands (from another computer only: through the same mount the
#    kernel has the rename wait for the link);
#  - the same while the tray's Edit Note saves the note under a new description: the panel says the
#    note changed and stays open with its text.
# Run it through ctest, which gives it its own session bus and display.
#   EditDuringAppendRoadTest.sh QUILLANE_BINARY QUILLANECTL_BINARY
set -u
app="$1"
ctl="$2"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matter="Matters/013456 - SMITH John - Estate of"
# The matter's notes as the share's server holds them.
notes="$server/$matter/Correspondence"
mkdir -p "$notes"
settle_in "$share/Matters" both

writing_markdown='/\.quillane-staging-[^/]*/[^/]*\.md$'
setting_markdown_aside='/bak-[^/]*/[^/]*\.md$'

visible_notes() { find "$notes" -maxdepth 1 -type f ! -name '.*' | sort; }
nothing_staged() { ! ls -d "$notes"/.quillane-staging-* >/dev/null 2>&1; }
# The panel's alert, named as the launcher window is.
alert_shown() { [ "$(window_count '^Quillane$')" -ge 2 ]; }

# round LABEL HELD_PATHS OPERATION THROUGH: THROUGH is where the editor saves, "$share" (the same
# mount) or "$server" (another computer).
round() {
    local label="$1" held_paths="$2" op="$3" through="$4"
    local first="First words of $label." added="Added to $label." edit="Edited in a text editor: $label."
    mount_share --writable --held-paths "$held_paths"
    check "$label: the application starts" start_app
    check "$label: a note is saved into the matter" \
        timeout 20 "$ctl" new --no-panel --matter "$share/$matter" --text "$first"
    local md pdf
    md="$(visible_notes | grep '\.md$')"
    pdf="${md%.md}.pdf"
    check "$label: the note stands, both its files" test -f "$md" -a -f "$pdf"
    cp "$pdf" "$work/pdf-before"

    : >"$work/mount.log"
    printf '%s' "$op" >"$quiet"
    timeout 60 "$ctl" append "$share${pdf#"$server"}" --text "$added" >"$work/append.log" 2>&1 &
    local appending=$!
    check "$label: the append waits for the share" within 20 held "$op"
    local editing="$through${md#"$server"}"
    printf '%s\n' "$edit" >"$(dirname "$editing")/.editor-save"
    mv "$(dirname "$editing")/.editor-save" "$editing"
    check "$label: the editor's save lands while the append waits" grep -qx "$edit" "$md"
    check "$label: the append is still waiting" kill -0 "$appending"
    rm -f "$quiet"
    wait "$appending"
    local status=$?
    cat "$work/append.log"
    check "$label: the append is refused" test "$status" -ne 0 -a "$status" -ne 124
    check "$label: as a note changed outside Quillane" grep -q "was changed outside Quillane" "$work/append.log"
    check "$label: the Markdown file holds the edit" grep -qx "$edit" "$md"
    check "$label: the PDF is as it was" cmp -s "$pdf" "$work/pdf-before"
    check "$label: the note's two files, nothing beside them" test "$(visible_notes | wc -l)" -eq 2
    check "$label: nothing left staged" within 10 nothing_staged

    kill -TERM "$app_pid"
    check "$label: the application ends" ends_promptly
    release_share
    rm -rf "$notes" "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json"
    mkdir -p "$notes"
    settle_in "$share/Matters" both
}

# edit_note_round LABEL: the note saved last, given a new description in the panel the tray's Edit
# Note opens; the editor's save lands from another computer while the share holds the link that sets
# the old Markdown aside. The panel says the note changed and stays open with its text.
edit_note_round() {
    local label="$1"
    local first="First words of $label." edit="Edited in a text editor: $label."
    mount_share --writable --held-paths "$setting_markdown_aside"
    check "$label: the application starts" start_app
    check "$label: a note is saved into the matter" \
        timeout 20 "$ctl" new --no-panel --matter "$share/$matter" --text "$first"
    local md pdf
    md="$(visible_notes | grep '\.md$')"
    pdf="${md%.md}.pdf"
    check "$label: the note stands, both its files" test -f "$md" -a -f "$pdf"
    cp "$pdf" "$work/pdf-before"

    : >"$work/mount.log"
    printf 'link' >"$quiet"
    open_launcher_menu
    xdotool key Down Down Down Right
    sleep 0.5
    xdotool key Return
    check "$label: Edit Note opens the note" within 10 visible_window '^Edit File Note'
    sleep 0.5
    xdotool key shift+Tab ctrl+a
    xdotool type --delay 20 "Renamed"
    sleep 0.5
    xdotool key ctrl+Return
    check "$label: the save waits for the share as it sets the old Markdown aside" within 20 held link
    printf '%s\n' "$edit" >"$notes/.editor-save"
    mv "$notes/.editor-save" "$md"
    rm -f "$quiet"
    check "$label: the panel says the note was changed" within 10 alert_shown
    check "$label: and keeps its text, open" visible_window '^Edit File Note'
    check "$label: the Markdown file holds the edit" grep -qx "$edit" "$md"
    check "$label: the PDF is as it was" cmp -s "$pdf" "$work/pdf-before"
    check "$label: the note's two files, nothing beside them" test "$(visible_notes | wc -l)" -eq 2
    check "$label: nothing left staged" within 10 nothing_staged

    kill -TERM "$app_pid"
    within 10 gone "$app_pid"
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    release_share
    rm -rf "$notes" "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json"
    mkdir -p "$notes"
    settle_in "$share/Matters" both
}

round "written, the edit through the same mount" "$writing_markdown" write "$share"
round "written, the edit from another computer" "$writing_markdown" write "$server"
round "set aside, the edit from another computer" "$setting_markdown_aside" link "$server"
edit_note_round "Edit Note, the edit from another computer"

finish
