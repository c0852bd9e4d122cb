#!/usr/bin/env bash
# The picker's recent matters, two on this computer and the newest on a FUSE share that stops
# answering: the real application on a private X display. With the share silent, the picker shows
# the local rows at once and leaves the silent one out, so Down and Return open the first local
# matter's panel, and so again for a second picker while the first one's look is held; once the
# share answers, its matter is offered again. Run it through ctest, which
# gives it its own session bus and display.
#   SilentShareRecentMattersRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matters="$work/Matters"
amy="$matters/014333 - BROWN Amy - Lease"
ann="$matters/014334 - GREEN Ann - Sale"
mkdir -p "$amy" "$ann" "$server/Matters/015555 - BLUE Bob - Lease"
mount_share
bob="$share/Matters/015555 - BLUE Bob - Lease"
settle_in "$matters" markdown
# Remembered newest first: Bob on the share, then Amy and Ann.
python3 - "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" "$bob" "$amy" "$ann" <<'PY'
import base64, json, sys
path, *folders = sys.argv[1:]
with open(path) as f:
    settings = json.load(f)
settings["recentMatterFolders"] = {"data": base64.b64encode(json.dumps(folders).encode()).decode()}
with open(path, "w") as f:
    json.dump(settings, f)
PY

picker='^Select Matter Folder$'
# The tray's New File Note: the picker, with no folder from the file manager.
open_picker() {
    open_launcher_menu
    xdotool key Down Return
    within 5 visible_window "$picker"
}
# Chooses the recent row at ROW, from the top, by the keys alone.
choose_row() {  # choose_row ROW
    local keys=()
    for ((i = 0; i < $1; i++)); do keys+=(Down); done
    xdotool key --delay 100 "${keys[@]}" Return
}
close_with_escape() {  # close_with_escape PATTERN
    xdotool key Escape
    within 5 bash -c "! xdotool search --onlyvisible --name '$1' >/dev/null 2>&1"
}

check "the application starts" start_app
check "the launcher window shows" within 10 visible_window '^Quillane$'

touch "$quiet"
sleep 0.5
check "the tray's New File Note shows the picker" open_picker
check "the share holds the look at its matter" within 5 held
# The local rows have had their answers; Bob's look is still held.
sleep 0.5
choose_row 1
check "Down and Return open the first local matter's panel" \
    within 5 visible_window '^New File Note — 014333 BROWN Amy$'
check "its panel closes" close_with_escape '^New File Note — 014333 BROWN Amy$'
# Again while the share is silent, its first look still held: Amy, then Ann.
check "the picker shows a second time" open_picker
sleep 0.5
choose_row 2
check "the second picker's local rows show too" within 5 visible_window '^New File Note — 014334 GREEN Ann$'
check "its panel closes" close_with_escape '^New File Note — 014334 GREEN Ann$'

# The share answers: Bob is offered again, after Ann and Amy, chosen since.
rm -f "$quiet"
check "the picker shows again" open_picker
sleep 0.5
choose_row 3
check "the matter on the share is offered once the share answers" \
    within 5 visible_window '^New File Note — 015555 BLUE Bob$'
check "its panel closes" close_with_escape '^New File Note — 015555 BLUE Bob$'

kill -TERM "$app_pid"
check "the application ends" within 10 gone "$app_pid"
wait "$app_pid" 2>/dev/null
finish
