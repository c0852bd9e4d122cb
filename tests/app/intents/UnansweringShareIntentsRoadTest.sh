#!/usr/bin/env bash
# Intents held by a share whose server stopped answering must not hold the others: the real
# application on a private X display and bus, a recent note and a recent matter on the share, a
# recent matter on the local disk, and one linked from the local disk into the share. With the share
# quiet, quillanectl opens and reveals the note and adds a note to the matter there and to the linked
# one, more times than the intents run at once; a note added to the local matter, the recent notes
# and the note types must still answer at once. A flood of calls into the share leaves the
# application's threads bounded, the ones past what waits answered "Busy".
# The share is a FUSE mount whose calls stop returning. Run it through ctest, which gives it its own
# session bus and display.
#   UnansweringShareIntentsRoadTest.sh QUILLANE_BINARY QUILLANECTL_BINARY
set -u
app="$1"
ctl="$2"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

smith="Matters/013456 - SMITH John - Estate of"
note="$share/$smith/Correspondence/2026-01-08 01 File Note - Call.md"
doe="$work/Local/020001 - DOE Jane - Lease"
brown="Matters/030003 - BROWN Ann - Sale"
linked="$work/Local/030003 - BROWN Ann - Sale"
mkdir -p "$server/$smith/Correspondence" "$doe/Correspondence" "$server/$brown/Correspondence"
ln -s "$share/$brown" "$linked"
printf 'Rang the client.\n' >"$server/$smith/Correspondence/2026-01-08 01 File Note - Call.md"
mount_share

# A user whose matters folder is on the share, with a recent note there, and recent matters on the
# share, on the local disk, and linked from the local disk into the share.
settle_in "$share/Matters" markdown
python3 - "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" "$share/$smith" "$doe" "$note" "$linked" <<'PY'
import base64, json, sys, urllib.parse, uuid
path, smith, doe, note, linked = sys.argv[1:6]
def data(value):
    return {"data": base64.b64encode(json.dumps(value).encode()).decode()}
with open(path) as f:
    settings = json.load(f)
settings["recentMatterFolders"] = data([doe, smith, linked])
settings["recentNotes"] = data([{
    "id": str(uuid.uuid4()).upper(), "fileURL": "file://" + urllib.parse.quote(note),
    "noteTypeName": "File Note", "bodyText": "Rang the client.", "outputFormat": "markdown",
    "createdAt": 789552000,
}])
with open(path, "w") as f:
    json.dump(settings, f)
PY

check "the application starts" start_app
check "the recent note on the share is found while the share answers" \
    timeout 10 "$ctl" recent
threads() { awk '/^Threads:/ { print $2 }' "/proc/$app_pid/status"; }

touch "$quiet"
held=()
for call in open open open reveal reveal; do
    "$ctl" "$call" "$note" >>"$work/held.log" 2>&1 &
    held+=($!)
done
for i in 1 2; do
    "$ctl" new --no-panel --matter "$share/$smith" --text "Into the quiet share $i" >>"$work/held.log" 2>&1 &
    held+=($!)
done
still_held() {
    local pid
    for pid in "${held[@]}"; do kill -0 "$pid" 2>/dev/null || return 1; done
}
# Not at the start of a line: the share's threads may write their lines into one another.
check "the calls into the share wait for it" within 10 grep -q 'held ' "$work/mount.log"

# Calls for the matter linked into the share, more than its lane runs at once: they wait with the
# share's calls, never in the local disk's lane.
for i in 1 2 3; do
    "$ctl" new --no-panel --matter "$linked" --text "Through the link $i" >>"$work/held.log" 2>&1 &
    held+=($!)
done
# They reach the service within milliseconds; nothing outside the application tells where they wait.
sleep 1
local_note_within_a_second() {
    local started status
    started="$(date +%s%N)"
    timeout 1 "$ctl" new --no-panel --matter "$doe" --text "Added beside the linked matter's calls"
    status=$?
    echo "the local note answered in $((($(date +%s%N) - started) / 1000000)) ms"
    return "$status"
}
check "a note added to the local matter answers within a second while the linked matter's calls wait" \
    local_note_within_a_second

local_note() { grep -lq "Added while the share is quiet" "$doe/Correspondence/"*.md 2>/dev/null; }
check "a note added to the local matter answers at once" \
    timeout 5 "$ctl" new --no-panel --matter "$doe" --text "Added while the share is quiet"
check "and is written" local_note
check "the recent notes answer at once" timeout 5 "$ctl" recent
check "the note types answer at once" timeout 5 gdbus call --session --dest com.quillane.Quillane \
    --object-path /com/quillane/Intents --method com.quillane.Intents1.NoteTypes
check "the ten calls into the share are still waiting" still_held

# A flood of calls into the share: what waits is bounded, the rest is answered at once.
before="$(threads)"
for i in $(seq 1 300); do
    dbus-send --session --print-reply --reply-timeout=120000 --dest=com.quillane.Quillane /com/quillane/Intents \
        com.quillane.Intents1.OpenFileNote "string:$note" >>"$work/flood.log" 2>&1 &
done
busy() { [ "$(grep -c 'com.quillane.Intents1.Error.Busy' "$work/flood.log")" -ge 150 ]; }
check "the calls past what waits are answered Busy at once" within 20 busy
after="$(threads)"
echo "threads: $before before the flood, $after after it"
check "the flood left the application's threads bounded" [ "$((after - before))" -le 8 ]
check "the recent notes still answer at once" timeout 5 "$ctl" recent

kill -TERM "$app_pid"
check "SIGTERM ends the application within 3 s with the share still quiet" within 3 gone "$app_pid"

finish
