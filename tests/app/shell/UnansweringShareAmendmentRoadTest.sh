#!/usr/bin/env bash
# A note saved as PDF and Markdown into a matter on a share that moves files by a hard link and then
# an unlink (FUSE: no renaming without replacing, no swapping), and `quillanectl append` to it while
# the share's server stops answering at one of the amendment's links; then the signal a logout sends.
# The link lands once the share answers, after the application ended. The next start must leave one
# note, both its files in one version, and nothing beside it: held as the old PDF is set aside, the
# old PDF stands under both names; start-up undoes the amendment and keeps no "(recovered)" copy of
# the PDF, whether the share keeps its server's inode numbers or numbers its files itself.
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

# The link a round holds: the one that sets the old PDF aside in the save's backup folder.
setting_aside='/bak-[^/]*/[^/]*\.pdf$'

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
ended_within() {  # ended_within SECONDS
    within "$1" gone "$app_pid" && echo "ended $(($(now_ms) - signalled)) ms after SIGTERM"
}

# round LABEL HELD_PATHS MOUNT_OPTIONS...
round() {
    local label="$1" held_paths="$2"
    shift 2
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

    check "$label: the application starts again" start_app
    # The staging folder goes last: what the start made of the save is all there by then.
    check "$label: the start settles the amendment" within 15 nothing_staged
    case "$held_paths" in
    "$setting_aside")
        check "$label: the start leaves the note as it was, both its files" one_whole_note_holds "$first"
        check "$label: the note holds no words of the amendment" \
            test "$(grep -l "$added" "$notes"/*.md 2>/dev/null | wc -l)" -eq 0
        ;;
    esac
    check "$label: no recovered copy beside the note" no_recovered_copy
    visible_notes | sed "s|^$notes/|  |"

    kill -TERM "$app_pid" 2>/dev/null
    within 10 gone "$app_pid"
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    release_share
    rm -rf "$notes" "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json"
    mkdir -p "$notes"
    settle_in "$share/Matters" both
}

round "set aside, server's inode numbers" "$setting_aside"
round "set aside, own inode numbers" "$setting_aside" --own-inode-numbers

finish
