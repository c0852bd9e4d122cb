#!/usr/bin/env bash
# A share that makes no hard link, whatever it answers for one (EROFS, as many FUSE shares do, EACCES
# or EMLINK), while a plain rename works: the real application on a private X display and bus adds
# a note to a matter there through quillanectl and appends to it, as in any other folder, and
# leaves nothing staged. The share is a FUSE mount (unanswering-mount.py --link-errno). Run it
# through ctest, which gives it its own session bus and display.
#   LinklessShareIntentsRoadTest.sh QUILLANE_BINARY QUILLANECTL_BINARY
set -u
app="$1"
ctl="$2"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

smith="Matters/013456 - SMITH John - Estate of"
notes="$share/$smith/Correspondence"
for answer in EROFS:30 EACCES:13 EMLINK:31; do
    name="${answer%%:*}"
    rm -rf "${server:?}/Matters"
    mkdir -p "$server/$smith/Correspondence"
    mount_share --writable --link-errno "${answer#*:}"
    settle_in "$share/Matters" markdown
    check "the application starts ($name)" start_app

    check "a note is added to the matter on a share answering $name for a link" \
        timeout 20 "$ctl" new --no-panel --matter "$share/$smith" --text "Rang the client about $name."
    note="$(ls "$notes"/*.md 2>/dev/null | head -n 1)"
    check "and is written ($name)" grep -q "Rang the client about $name." "$note"
    check "the note is appended to ($name)" timeout 20 "$ctl" append "$note" --text "Called back about $name."
    note="$(ls "$notes"/*.md 2>/dev/null | head -n 1)"
    check "and holds both ($name)" grep -q "Called back about $name." "$note"
    check "one note, nothing left staged ($name)" [ "$(ls -A "$notes" | wc -l)" -eq 1 ]

    kill -TERM "$app_pid"
    check "the application ends ($name)" ends_promptly
    release_share
done

finish
