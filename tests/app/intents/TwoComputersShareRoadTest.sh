#!/usr/bin/env bash
# Two computers saving into one matter on one share: two real applications, each with its own home,
# runtime folder and session bus, each through its own mount of the share's server folder (whose
# folder locks hold on that mount alone), add notes to one matter one after another, both at once,
# through quillanectl. On shares that make no hard link (answering EACCES or EPERM for one) and on
# one that makes them, every note answered saved stands whole under its own number, its PDF and its
# Markdown file both its own, and nothing is left staged. The shares are FUSE mounts
# (unanswering-mount.py). Run it through ctest, which gives it its own session bus and display.
#   TwoComputersShareRoadTest.sh QUILLANE_BINARY QUILLANECTL_BINARY
set -u
app="$1"
ctl="$2"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

# The other computer: a home, a runtime folder and a session bus of its own, and its own mount of the
# same server folder.
other="$work/other"
other_share="$other/share"
mkdir -p "$other/home/.config/quillane" "$other/home/.local/share" "$other/home/.cache" "$other/runtime" "$other_share"
chmod 700 "$other/runtime"
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$other/bus"
other_bus="$(sed -n 1p "$other/bus")"
other_bus_pid="$(sed -n 2p "$other/bus")"
other_mount_pid=""
on_other=(env HOME="$other/home" XDG_CONFIG_HOME="$other/home/.config" XDG_DATA_HOME="$other/home/.local/share"
    XDG_CACHE_HOME="$other/home/.cache" XDG_RUNTIME_DIR="$other/runtime" DBUS_SESSION_BUS_ADDRESS="$other_bus")
other_mounted() { grep -q " $other_share fuse" /proc/mounts; }
release_other() {
    [ -n "$other_mount_pid" ] || return 0
    kill -KILL "$other_mount_pid" 2>/dev/null
    wait "$other_mount_pid" 2>/dev/null
    fusermount -u -z "$other_share" 2>/dev/null || umount -l "$other_share" 2>/dev/null
    other_mount_pid=""
}
trap 'release_other; release_share; kill "$other_bus_pid" 2>/dev/null; cleanup' EXIT

smith="Matters/013456 - SMITH John - Estate of"
notes="$server/$smith/Correspondence"
saves=8

# Each computer adds its notes one after another; its answers go to $work/answers.
add_notes() {  # add_notes NAME SHARE [ENV...]
    local name="$1" where="$2" i
    shift 2
    for ((i = 1; i <= saves; i++)); do
        if "$@" timeout 30 "$ctl" new --no-panel --matter "$where/$smith" \
            --text "Note $i of computer $name about the $round share." >>"$work/ctl.log" 2>&1; then
            echo "$name $i saved" >>"$work/answers"
        else
            echo "$name $i refused" >>"$work/answers"
        fi
    done
}

# The note answered saved stands whole: its Markdown file is the one file that holds its words, and
# the PDF of the same name holds them too.
stands_whole() {  # stands_whole TEXT
    local md
    md="$(grep -l -F -- "$1" "$notes"/*.md 2>/dev/null)"
    [ -n "$md" ] && [ "$(wc -l <<<"$md")" -eq 1 ] || return 1
    pdftotext -layout "${md%.md}.pdf" - 2>/dev/null | tr -s ' \n' ' ' | grep -q -F -- "$1"
}

lost=0
answered=0
for answer in EACCES:13 EPERM:1 links:; do
    round="${answer%%:*}"
    options=(--writable)
    [ -n "${answer#*:}" ] && options+=(--link-errno "${answer#*:}")
    rm -rf "${server:?}/Matters" "$work/answers"
    mkdir -p "$server/$smith/Correspondence"
    mount_share "${options[@]}"
    /usr/bin/python3 "$share_mount" "${options[@]}" "$server" "$other_share" "$other/share-stopped" \
        >>"$work/mount.log" 2>&1 &
    other_mount_pid=$!
    check "the other computer mounts the share ($round)" within 10 other_mounted
    settle_in "$share/Matters" both
    cp "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" "$other/home/.config/quillane/"
    sed -i "s|$share/Matters|$other_share/Matters|" "$other/home/.config/quillane/com.quillane.Quillane.json"
    check "the application starts ($round)" start_app
    "${on_other[@]}" "$app" >>"$work/app.log" 2>&1 &
    other_app_pid=$!
    pids+=("$other_app_pid")
    check "the other computer's application starts ($round)" within 20 "${on_other[@]}" gdbus call --session \
        --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner com.quillane.Quillane

    add_notes one "$share" &
    first=$!
    add_notes other "$other_share" "${on_other[@]}" &
    second=$!
    wait "$first" "$second"

    refused="$(grep -c refused "$work/answers")"
    check "every save is answered saved ($round: $refused of $((2 * saves)) refused)" [ "$refused" -eq 0 ]
    while read -r name i state; do
        [ "$state" = saved ] || continue
        answered=$((answered + 1))
        if ! stands_whole "Note $i of computer $name about the $round share."; then
            lost=$((lost + 1))
            echo "not standing whole: note $i of computer $name ($round)"
        fi
    done <"$work/answers"
    check "two notes a save, each its own number ($round)" \
        [ "$(ls "$notes" | wc -l)" -eq $((2 * $(grep -c saved "$work/answers"))) ]
    check "nothing left staged ($round)" [ -z "$(ls -A "$notes" | grep '^\.')" ]

    kill -TERM "$app_pid" "$other_app_pid"
    check "the application ends ($round)" ends_promptly
    check "the other computer's application ends ($round)" wait "$other_app_pid"
    release_other
    release_share
done
check "every note answered saved stands whole ($lost of $answered do not)" [ "$lost" -eq 0 ]
if [ "$failures" -ne 0 ]; then
    echo "--- quillanectl's answers"; cat "$work/ctl.log"
fi
finish
