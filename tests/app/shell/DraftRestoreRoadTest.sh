#!/usr/bin/env bash
# A crash with a note half written, and the draft taken up again from the tray's "Unsaved Drafts":
# the real application on a private X display, killed outright (SIGKILL, nothing flushed on the way
# out) once its autosave has run, started again, the draft chosen from the menu and saved. The note
# must be filed for the matter the panel was opened for, not for the subfolder it is saved in. The
# matter folder's name carries no number, so only the draft can say that it is the matter. A second
# round restores a draft as an earlier version wrote it, naming only its save folder. Run it through
# ctest, which gives it its own session bus and display.
#   DraftRestoreRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
matter="$matters/SMITH John"
mkdir -p "$matter/Correspondence"
settle_in "$matters" both
link="$(new_note_link "$matter")"
drafts="$XDG_DATA_HOME/quillane/drafts.json"
panel='^New File Note — SMITH John$'

# What a draft of an earlier version held: no matter folder, only the save folder.
as_earlier_version() {
    python3 - "$drafts" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    drafts = json.load(f)
for draft in drafts:
    draft.pop("contextMatterPath", None)
with open(path, "w") as f:
    json.dump(drafts, f)
PY
}

#   restore_round LABEL WORDS DOWNS [--earlier-draft]
# DOWNS: the Down keys from the menu's top to "Unsaved Drafts" (the "Edit Note" item shows once a
# note was saved).
restore_round() {
    local label="$1" words="$2" downs="$3" earlier="${4:-}"
    check "$label: the application starts" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$label: the link opens the matter's panel" within 10 visible_window "$panel"
    sleep 0.5
    xdotool type --delay 20 "$words"
    check "$label: the autosave writes the draft" within 5 grep -q "$words" "$drafts"
    sleep 0.3
    kill -KILL "$app_pid"
    wait "$app_pid" 2>/dev/null
    check "$label: the killed application left the draft behind" grep -q "$words" "$drafts"
    if [ "$earlier" = --earlier-draft ]; then
        as_earlier_version
    fi

    # Without a tray host the menu lives behind the launcher window's "Menu" button.
    check "$label: the application starts again" start_app
    check "$label: its launcher window shows" within 10 visible_window '^Quillane$'
    open_launcher_menu
    for ((i = 0; i < downs; i++)); do xdotool key Down; done
    xdotool key Right
    sleep 0.5
    xdotool key Return
    check "$label: the draft opens the matter's panel again" within 10 visible_window "$panel"
    sleep 0.5
    xdotool key ctrl+Return
    saved() { grep -lq "$words" "$matter/Correspondence/"*.md 2>/dev/null; }
    check "$label: the restored note is saved into Correspondence" within 15 saved
    local md pdf pdftext
    md="$(grep -l "$words" "$matter/Correspondence/"*.md 2>/dev/null | head -n 1)"
    pdf="${md%.md}.pdf"
    check "$label: the Markdown names the client" grep -qx 'name: "SMITH John"' "$md"
    check "$label: the Markdown names the matter folder" grep -qx 'folder: "SMITH John"' "$md"
    check "$label: the Markdown never names the subfolder" bash -c "! grep -q Correspondence \"\$1\"" _ "$md"
    pdftext="$(pdftotext -layout "$pdf" - 2>/dev/null)"
    check "$label: the PDF names the client" grep -q "SMITH John" <<<"$pdftext"
    check "$label: the PDF never names the subfolder" bash -c "! grep -q Correspondence <<<\"\$1\"" _ "$pdftext"
    check "$label: the saved note's draft is gone" within 5 bash -c "! grep -q \"\$1\" \"\$2\" 2>/dev/null" _ "$words" "$drafts"
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null
}

restore_round "this version's draft" "Rang the executor about the probate valuation" 3
restore_round "an earlier version's draft" "Wrote to the bank for the account balances" 4 --earlier-draft

finish
