# Sourced, after app-road.sh, by the end-to-end scripts that put the user's folders on a share whose
# server stops answering (unanswering-mount.py): skips the script where no such share can be
# mounted, and gives
#   $server, $share            the server's folder, to fill, and the empty folder it is mounted on
#   $quiet                     while this file exists, the share answers nothing (or late: see
#                              unanswering-mount.py)
#   mount_share [--writable]   mounts $server on $share ($mount_pid); skips the script when this
#                              machine doesn't let it mount
#   release_share              ends the share; the EXIT trap runs it before app-road's cleanup (a
#                              script that sets its own trap calls both)
if [ ! -e /dev/fuse ]; then
    echo "skipped: there is no /dev/fuse here to mount a share that stops answering"
    exit 77
fi
if ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    echo "skipped: python3-fusepy is not installed"
    exit 77
fi
share_mount="$(dirname "${BASH_SOURCE[0]}")/unanswering-mount.py"
mount_pid=""
server="$work/server"
share="$work/share"
quiet="$work/share-stopped"
mkdir -p "$server" "$share"

# The share holds a call of the kinds named ("" for any): its log says so.
held() { grep -q "^held ${1:-}" "$work/mount.log"; }
share_mounted() { grep -q " $share fuse" /proc/mounts; }
mount_share() {
    /usr/bin/python3 "$share_mount" "$@" "$server" "$share" "$quiet" >>"$work/mount.log" 2>&1 &
    mount_pid=$!
    if ! within 10 share_mounted; then
        # /dev/fuse is there, but this machine doesn't let the test mount on it (no right to mount).
        echo "skipped: the share could not be mounted:"
        cat "$work/mount.log"
        exit 77
    fi
}
# The share's server is killed first, which fails every call still waiting on it, so that nothing
# (the clean-up of the work folder included) hangs on the mount.
release_share() {
    [ -n "$mount_pid" ] || return 0
    kill -KILL "$mount_pid" 2>/dev/null
    wait "$mount_pid" 2>/dev/null
    fusermount -u -z "$share" 2>/dev/null || umount -l "$share" 2>/dev/null
}
trap 'release_share; cleanup' EXIT
