#!/usr/bin/env bash
# Notes saved in matters' "Correspondence" subfolders, then started again or amended from the tray's
# Recent Notes: the real application on a private X display, driven by keys. Each matter folder must
# have its own New Note In item, and the note started from it, or amended, must be filed for that
# matter folder, not for the subfolder the notes lie in. Reading details from folder names on, with
# two matter folders whose names carry no number; then off, with a numbered one, after an upgrade
# from a version whose recent notes named no matter folder. Run it through ctest, which gives it its
# own session bus and display.
#   RecentMatterRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
smith="$matters/013456 - SMITH John - Estate of"
practice="$matters/Practice Management"
precedents="$matters/Precedents"
for matter in "$smith" "$practice" "$precedents"; do mkdir -p "$matter/Correspondence"; done
settle_in "$matters" both

# Turns reading details from folder names off, and leaves the recent notes as an earlier version
# wrote them: without the matter folder each was saved for.
reading_off_after_upgrade() {
    python3 - "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" <<'PY'
import base64, json, sys
path = sys.argv[1]
with open(path) as f:
    settings = json.load(f)
settings["enableMatterParsing"] = {"bool": False}
notes = json.loads(base64.b64decode(settings["recentNotes"]["data"]))
for note in notes:
    note.pop("matterFolderPath")
settings["recentNotes"]["data"] = base64.b64encode(json.dumps(notes).encode()).decode()
with open(path, "w") as f:
    json.dump(settings, f)
PY
}

# The Markdown file in FOLDER's Correspondence that holds WORDS.
#   saved_md FOLDER WORDS
saved_md() { grep -l "$2" "$1/Correspondence/"*.md 2>/dev/null | head -n 1; }
type_and_save() {
    local label="$1" folder="$2" words="$3"
    sleep 0.5
    xdotool type --delay 20 "$words"
    xdotool key ctrl+Return
    check "$label: the note is saved into the matter's Correspondence" within 15 saved_md "$folder" "$words"
    check "$label: the panel closes" within 10 bash -c "! xdotool search --onlyvisible --name '^(New|Edit) File Note' >/dev/null"
}

#   link_note LABEL FOLDER TITLE WORDS: a note started by a link and saved
link_note() {
    local label="$1" folder="$2" title="$3" words="$4"
    "$app" "$(new_note_link "$folder")" >>"$work/app.log" 2>&1
    check "$label: the link opens the matter's panel" within 10 visible_window "^New File Note — $title\$"
    type_and_save "$label" "$folder" "$words"
}

# Opens the tray menu and goes into its Recent Notes. Without a tray host the menu lives behind the
# launcher window's "Menu" button.
open_recent_notes() {
    xdotool search --onlyvisible --name '^Quillane$' windowactivate --sync 2>/dev/null
    open_launcher_menu
    xdotool key Down Down Right
    sleep 0.3
}

#   new_note_in NOTES ITEM: chooses the ITEM-th entry of Recent Notes ▸ New Note In, below NOTES
#   recent notes
new_note_in() {
    local notes="$1" item="$2"
    open_recent_notes
    for ((i = 0; i < notes; i++)); do xdotool key Down; done
    xdotool key Right
    sleep 0.3
    for ((i = 1; i < item; i++)); do xdotool key Down; done
    xdotool key Return
}

#   edit_recent NOTE: chooses Edit for the NOTE-th recent note
edit_recent() {
    open_recent_notes
    for ((i = 1; i < $1; i++)); do xdotool key Down; done
    xdotool key Right
    sleep 0.3
    xdotool key Down Return
}

#   files_name_matter LABEL FOLDER WORDS MATTER: the saved Markdown and PDF name MATTER, never the
#   subfolder
files_name_matter() {
    local label="$1" folder="$2" words="$3" matter="$4" md pdftext
    md="$(saved_md "$folder" "$words")"
    check "$label: the Markdown names the matter folder" grep -qx "folder: \"$matter\"" "$md"
    check "$label: the Markdown never names the subfolder" bash -c "! grep -q Correspondence \"\$1\"" _ "$md"
    pdftext="$(pdftotext -layout "${md%.md}.pdf" - 2>/dev/null)"
    check "$label: the PDF names the matter" grep -qx "Matter  *$matter" <<<"$pdftext"
    check "$label: the PDF never names the subfolder" bash -c "! grep -q Correspondence <<<\"\$1\"" _ "$pdftext"
}

# Reading details from folder names on: two matter folders whose names carry no number.
check "reading on: the application starts" start_app
check "reading on: its launcher window shows" within 10 visible_window '^Quillane$'
link_note "Practice Management" "$practice" "Practice Management" "Renewed the practising certificate"
link_note "Precedents" "$precedents" "Precedents" "Updated the engagement letter precedent"
# Newest first: Precedents, then Practice Management; each its own item.
new_note_in 2 2
check "reading on: New Note In opens Practice Management's panel" \
    within 10 visible_window '^New File Note — Practice Management$'
type_and_save "reading on, New Note In" "$practice" "Booked the trust account audit"
files_name_matter "reading on, New Note In" "$practice" "Booked the trust account audit" "Practice Management"
# The Precedents note, second now, amended: still filed for Precedents.
edit_recent 2
check "reading on: Edit opens Precedents' note" within 10 visible_window '^Edit File Note — Precedents$'
type_and_save "reading on, Edit" "$precedents" " and sent it to the partners"
files_name_matter "reading on, Edit" "$precedents" "and sent it to the partners" "Precedents"
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null

# Reading details from folder names off, after an upgrade from a version whose notes named no matter
# folder: the notes of the numbered matter are named after its folder, one matter among the others.
check "reading off: the earlier version's notes are in place" reading_off_after_upgrade
check "reading off: the application starts" start_app
check "reading off: its launcher window shows" within 10 visible_window '^Quillane$'
link_note "reading off" "$smith" "013456 - SMITH John - Estate of" "Rang the executor about the valuation"
# Newest first: SMITH, Precedents (amended last), Practice Management (twice, one item).
new_note_in 4 2
check "reading off: New Note In opens Precedents' panel" within 10 visible_window '^New File Note — Precedents$'
type_and_save "reading off, New Note In" "$precedents" "Filed the new retainer precedent"
files_name_matter "reading off, New Note In" "$precedents" "Filed the new retainer precedent" "Precedents"
# Newest first: Precedents, SMITH, Practice Management.
new_note_in 5 2
check "reading off: New Note In opens SMITH's panel" \
    within 10 visible_window '^New File Note — 013456 - SMITH John - Estate of$'
type_and_save "reading off, SMITH" "$smith" "Wrote to the bank for the balances"
files_name_matter "reading off, SMITH" "$smith" "Wrote to the bank for the balances" "013456 - SMITH John - Estate of"
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null

finish
