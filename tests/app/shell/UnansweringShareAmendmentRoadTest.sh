#!/usr/bin/env bash
# A note saved as PDF and Markdown into a matter on a share that moves files by a hard link and then
# an unlink (FUSE: no renaming without replacing, no swapping), and `quillanectl append` to it while
# the share's server stops answering at one of the amendment's links; then the signal a logout sends.
# The link lands once the share answers, after the application ended. The next start must leave one
# note, both its files in one version, and nothing beside it:
#  - held as the old PDF is set aside, the old PDF stands under both names; start-up undoes the
#    amendment and keeps no "(recovered)" copy of the PDF, whether the share keeps its server's inode
#    numbers or numbers its files itself;
#  - held as the new PDF goes in, and the share then mounted again, numbering its files afresh
#    (FUSE without use_ino, CIFS with noserverino) or under another device number (shares mounted in
#    another order): start-up still knows the old Markdown for the file the amendment replaces, and
#    finishes the amendment rather than keep the new Markdown as "(recovered)";
#  - the tray's Edit Note, the note given a new description, held as the old Markdown is set aside,
#    and the share mounted again in either way: start-up knows the old note's Markdown for the file
#    the amendment set aside, and leaves none of the old note beside the amended one.
# Run it through ctest, which gives it its own session bus and display.
#   UnansweringShareAmendmentRoadTest.sh QUILLANE_BINARY QUILLANECTL_BINARY
set -u
app="$1"
ctl="$2"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matter="Matters/013456 - SMITH John - Estate of"
notes="$server/$matter/Correspondence"
mkdir -p "$notes"
settle_in "$share/Matters" both

# The links a round holds: the one that sets the old PDF aside in the save's backup folder, or the
# one that puts the new PDF in place from the staging folder.
setting_aside='/bak-[^/]*/[^/]*\.pdf$'
placing='/\.quillane-staging-[^/]*/[^/]*\.pdf$'
setting_markdown_aside='/bak-[^/]*/[^/]*\.md$'

# The round's first mount, under the one mounted on top of it to give the share another device
# number; its server stays, unasked, until the round ends.
under_pid=""
release_under() {
    [ -n "$under_pid" ] || return 0
    kill -KILL "$under_pid" 2>/dev/null
    wait "$under_pid" 2>/dev/null
    fusermount -u -z "$share" 2>/dev/null || umount -l "$share" 2>/dev/null
    under_pid=""
}
trap 'release_share; release_under; cleanup' EXIT

visible_notes() { find "$notes" -maxdepth 1 -type f ! -name '.*' | sort; }
# One note, its PDF and its Markdown file, the Markdown holding the words; nothing else, and
# nothing left staged.
one_whole_note_holds() {
    local files
    files="$(visible_notes)"
    [ "$(printf '%s\n' "$files" | grep -c '\.pdf$')" -eq 1 ] || return 1
    [ "$(printf '%s\n' "$files" | grep -c '\.md$')" -eq 1 ] || return 1
    [ "$(printf '%s\n' "$files" | grep -c .)" -eq 2 ] || return 1
    grep -q "$1" "$(printf '%s\n' "$files" | grep '\.md$')" || return 1
    [ "$(basename "$(printf '%s\n' "$files" | grep '\.md$')" .md)" = \
        "$(basename "$(printf '%s\n' "$files" | grep '\.pdf$')" .pdf)" ] || return 1
    nothing_staged
}
nothing_staged() { ! ls -d "$notes"/.quillane-staging-* >/dev/null 2>&1; }
# files_at_least EXTENSION COUNT: in the matter's folder, its hidden staging folder included.
files_at_least() { [ "$(find "$notes" -name "*.$1" | wc -l)" -ge "$2" ]; }
no_recovered_copy() { ! visible_notes | grep -q '(recovered)'; }
device_of_share() { stat -c %d "$share/Matters"; }
mounted_twice() { [ "$(grep -c " $share fuse" /proc/mounts)" -ge 2 ]; }
ended_within() {  # ended_within SECONDS
    within "$1" gone "$app_pid" && echo "ended $(($(now_ms) - signalled)) ms after SIGTERM"
}

# mount_again LABEL REMOUNT MOUNT_OPTIONS...
#   REMOUNT: none, afresh (the share's server ends and the share is mounted again) or another-device
mount_again() {
    local label="$1" remount="$2" device
    shift 2
    case "$remount" in
    afresh)
        release_share
        mount_share --writable "$@"
        ;;
    another-device)
        device="$(device_of_share)"
        under_pid="$mount_pid"
        mount_share --writable --on-top "$@"
        within 10 mounted_twice
        check "$label: the share comes back under another device number" \
            test "$(device_of_share)" != "$device"
        ;;
    esac
}
# The round's application ends, and the share with it; the matter is emptied for the next round.
end_round() {
    kill -TERM "$app_pid" 2>/dev/null
    within 10 gone "$app_pid"
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    release_share
    release_under
    rm -rf "$notes" "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json"
    mkdir -p "$notes"
    settle_in "$share/Matters" both
}

# round LABEL HELD_PATHS REMOUNT MOUNT_OPTIONS...: `quillanectl append` to a note saved first.
round() {
    local label="$1" held_paths="$2" remount="$3"
    shift 3
    local first="First words of $label." added="Added to $label."
    mount_share --writable --held-paths "$held_paths" "$@"
    check "$label: the application starts" start_app
    check "$label: a note is saved into the matter" \
        timeout 20 "$ctl" new --no-panel --matter "$share/$matter" --text "$first"
    check "$label: the note stands whole" within 10 one_whole_note_holds "$first"
    local pdf
    pdf="$(visible_notes | grep '\.pdf$' | sed "s|^$server|$share|")"

    : >"$work/mount.log"
    printf 'link' >"$quiet"
    "$ctl" append "$pdf" --text "$added" >>"$work/ctl.log" 2>&1 &
    local appending=$!
    check "$label: the amendment waits for the share at its link" within 20 held link
    signalled="$(now_ms)"
    kill -TERM "$app_pid"
    check "$label: SIGTERM ends the application within 5 s" ended_within 5
    kill -KILL "$app_pid" 2>/dev/null
    wait "$appending" 2>/dev/null
    rm -f "$quiet"
    wait "$app_pid" 2>/dev/null
    check "$label: the held link lands once the share answers" \
        within 10 files_at_least pdf 2

    mount_again "$label" "$remount" "$@"

    check "$label: the application starts again" start_app
    # The staging folder goes last: what the start made of the save is all there by then.
    check "$label: the start settles the amendment" within 15 nothing_staged
    case "$held_paths" in
    "$setting_aside")
        check "$label: the start leaves the note as it was, both its files" one_whole_note_holds "$first"
        check "$label: the note holds no words of the amendment" \
            test "$(grep -l "$added" "$notes"/*.md 2>/dev/null | wc -l)" -eq 0
        ;;
    "$placing")
        check "$label: the start finishes the amendment, both its files" one_whole_note_holds "$added"
        ;;
    esac
    check "$label: no recovered copy beside the note" no_recovered_copy
    visible_notes | sed "s|^$notes/|  |"
    end_round
}

# edit_round LABEL REMOUNT MOUNT_OPTIONS...: the note saved last, given a new description in the
# panel the tray's Edit Note opens.
edit_round() {
    local label="$1" remount="$2"
    shift 2
    local words="Words of $label."
    mount_share --writable --held-paths "$setting_markdown_aside" "$@"
    check "$label: the application starts" start_app
    check "$label: a note is saved into the matter" \
        timeout 20 "$ctl" new --no-panel --matter "$share/$matter" --text "$words"
    check "$label: the note stands whole" within 10 one_whole_note_holds "$words"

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
    check "$label: the amendment waits for the share as it sets the old Markdown aside" within 20 held link
    signalled="$(now_ms)"
    kill -TERM "$app_pid"
    check "$label: SIGTERM ends the application within 5 s" ended_within 5
    kill -KILL "$app_pid" 2>/dev/null
    rm -f "$quiet"
    wait "$app_pid" 2>/dev/null
    check "$label: the held link lands once the share answers" \
        within 10 files_at_least md 3
    mount_again "$label" "$remount" "$@"

    check "$label: the application starts again" start_app
    check "$label: the start settles the amendment" within 15 nothing_staged
    check "$label: one note, both its files, under the new description" one_whole_note_holds "$words"
    check "$label: it is the amended note" test -n "$(visible_notes | grep -- '- Renamed\.md$')"
    visible_notes | sed "s|^$notes/|  |"
    end_round
}

round "set aside, server's inode numbers" "$setting_aside" none
round "set aside, own inode numbers" "$setting_aside" none --own-inode-numbers
round "placed, mounted again with fresh inode numbers" "$placing" afresh --own-inode-numbers
round "placed, mounted again under another device number" "$placing" another-device
edit_round "edited, mounted again with fresh inode numbers" afresh --own-inode-numbers
edit_round "edited, mounted again under another device number" another-device

finish
