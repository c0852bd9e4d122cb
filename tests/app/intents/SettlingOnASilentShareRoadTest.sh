#!/usr/bin/env bash
# A start after saves into a share were cut short settles them by reading their notes' bytes on the
# share. A share that stops answering while they are read, and at the next start one that answers
# late, must not hold the notes added to a local matter meanwhile; each note cut short is recorded
# once the share has answered. The real application on a private X display and bus, driven by
# quillanectl; the share is a FUSE mount that holds the opening of the notes cut short. Run it through
# ctest, which gives it its own session bus and display.
#   SettlingOnASilentShareRoadTest.sh QUILLANE_BINARY QUILLANECTL_BINARY
set -u
app="$1"
ctl="$2"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

smith="013456 - SMITH John - Estate of/Correspondence"
doe="$work/Local/020001 - DOE Jane - Lease"
mkdir -p "$server/$smith" "$doe/Correspondence"
mount_share --held-paths 'File Note - Call'
settle_in "$work/Local" markdown

# What a run cut short left of a save into the share: its note in place, and its record still to be
# made.
cut_short() {  # cut_short FILE_NAME TEXT
    printf '%s\n' "$2" >"$server/$smith/$1"
    python3 - "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" "$share/$smith/$1" "$2" <<'PY'
import base64, hashlib, json, sys, urllib.parse, uuid
path, note, text = sys.argv[1:4]
body = (text + "\n").encode()
with open(path) as f:
    settings = json.load(f)
entry = {
    "session": "a run cut short",
    "staging": "",
    "note": {"id": str(uuid.uuid4()).upper(), "fileURL": "file://" + urllib.parse.quote(note),
             "noteTypeName": "File Note", "bodyText": text, "outputFormat": "markdown", "createdAt": 789552000},
    "files": [{"dev": "0", "ino": "0", "size": str(len(body)), "mtimeNs": "0",
               "sha256": hashlib.sha256(body).hexdigest()}],
}
settings["recentNotesPending"] = {"data": base64.b64encode(json.dumps({note: entry}).encode()).decode()}
with open(path, "w") as f:
    json.dump(settings, f)
PY
}
held_opens() { grep -c '^held open ' "$work/mount.log"; }
more_held_opens_than() { [ "$(held_opens)" -gt "$1" ]; }
# A note added to the local matter answers within SECONDS, and is written.
local_note_within() {  # local_note_within SECONDS TEXT
    local started status
    started="$(now_ms)"
    timeout "$1" "$ctl" new --no-panel --matter "$doe" --text "$2"
    status=$?
    echo "the local note answered in $(($(now_ms) - started)) ms"
    [ "$status" = 0 ] && grep -lq "$2" "$doe/Correspondence/"*.md
}
recorded() { "$ctl" recent | grep -q "$1"; }

cut_short "2026-01-08 01 File Note - Call.md" "Rang the client before the share went quiet."
echo open >"$quiet"
check "the start reads the note cut short on the share" start_app
check "the share holds the reading of it" within 10 held open
check "a note added to a local matter answers while the share is silent" \
    local_note_within 10 "Added while the share is silent"
rm -f "$quiet"
check "the note cut short is recorded once the share answers" within 10 recorded "01 File Note - Call"
check "the application quits" ends_within 5

cut_short "2026-01-08 02 File Note - Call.md" "Rang the client again."
echo "open late=8" >"$quiet"
opened="$(held_opens)"
check "the next start reads the next note cut short" start_app
check "the share answers the reading of it late" within 10 more_held_opens_than "$opened"
check "a note added to a local matter answers at once while the share answers late" \
    local_note_within 3 "Added while the share answers late"
check "the note cut short is recorded once the share has answered" within 20 recorded "02 File Note - Call"
check "the first note stays recorded" recorded "01 File Note - Call"

finish
