#!/usr/bin/env bash
# Requests held by a share that stops answering, and the burst when it answers again: the real
# application on a private X display, its matters folder on a FUSE share. About a thousand
# requests (links, file-manager requests, desktop-search choices, the tray's Recent Notes ▸ Open)
# are held, under a limit on the application's tasks where one can be set: the application must
# stay up with a bounded number of threads. Each kind is then asked once more for something that
# answers at once; when the share answers, what it held is no longer wanted, and the main thread
# may not stall over 100 ms as it comes. Held again, with the note's date stepped a hundred times
# (a bounded number of threads again), the save dialog's "Other…" asked for again and again and
# the panel closed: when the share answers, the latest of each kind is
# followed, nothing opens twice, no dialog opens for the closed panel and a new note opens. With
# the share silent, "Other…" shows the dialog within a few seconds, so that the note is saved
# elsewhere. Twenty file-manager requests and links held, then overtaken by a panel asked for on
# another road, open nothing when the share answers. Run it through ctest, which gives it its own session bus and display.
#   SilentShareRequestsRoadTest.sh QUILLANE_BINARY BUS_ROUND_TRIPS
set -u
app="$1"
round_trips="$2"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matters="$share/Matters"
smith="$matters/013456 - SMITH John - Estate of"
notes="$smith/Correspondence"
mkdir -p "$server/Matters/013456 - SMITH John - Estate of/Correspondence"
# A few other matters, each asked for by a link of its own.
others=5
for ((i = 1; i <= others; i++)); do
    mkdir -p "$server/Matters/$((20000 + i)) - CLIENT $i - Lease"
done
# Two notes the user saved on the share before, and two on this computer.
first_note="$notes/2026-01-08 01 File Note - Call with the agent.md"
second_note="$notes/2026-01-08 02 File Note - Meeting with the agent.md"
printf 'Rang the agent.\n' >"$server/Matters/013456 - SMITH John - Estate of/Correspondence/${first_note##*/}"
printf 'Met the agent.\n' >"$server/Matters/013456 - SMITH John - Estate of/Correspondence/${second_note##*/}"
local_matter="$work/Local/014333 - BROWN Amy - Lease"
mkdir -p "$local_matter"
local_note="$local_matter/2026-01-09 01 File Note - Lease with the agent.md"
other_local_note="$local_matter/2026-01-09 02 File Note - Keys from the agent.md"
printf 'Leased.\n' >"$local_note"
printf 'Keys.\n' >"$other_local_note"

# A limit on the application's tasks: a pids cgroup of its own (a limit on processes through
# rlimits doesn't bind root).
limits=""
for root in /sys/fs/cgroup/pids /sys/fs/cgroup; do
    if [ -w "$root" ] && mkdir "$root/quillane-road-$$" 2>/dev/null; then
        if [ -e "$root/quillane-road-$$/pids.max" ]; then
            limits="$root/quillane-road-$$"
            break
        fi
        rmdir "$root/quillane-road-$$"
    fi
done
release_limits() {
    [ -n "$limits" ] || return 0
    # The application's own, still in it, have been ended by the clean-up.
    within 10 rmdir "$limits"
}
trap 'release_share; cleanup; release_limits' EXIT
mount_share

# Every file or folder the desktop is asked to open, one line each.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened.log"
SH
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
touch "$work/opened.log"

settle_in "$matters" markdown
# The four notes are the recent ones, the note on this computer the newest; the search index,
# found damaged, is filled again from them.
python3 - "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" "$local_note" "$second_note" "$first_note" \
    "$other_local_note" <<'PY'
import base64, json, sys, urllib.parse, uuid
path, *files = sys.argv[1:]
def data(value):
    return {"data": base64.b64encode(json.dumps(value).encode()).decode()}
notes = [{
    "id": str(uuid.uuid4()).upper(),
    "fileURL": "file://" + urllib.parse.quote(f),
    "noteTypeName": "File Note", "bodyText": "A word with the agent.", "outputFormat": "markdown",
    "createdAt": 789552000 - i,
} for i, f in enumerate(files)]
with open(path) as f:
    settings = json.load(f)
settings["recentNotes"] = data(notes)
with open(path, "w") as f:
    json.dump(settings, f)
PY
mkdir -p "$XDG_DATA_HOME/quillane"
printf 'not a search index' >"$XDG_DATA_HOME/quillane/search-index.sqlite"

panel='^New File Note — 013456 SMITH John$'
dialog='^Choose Where to Save$'
threads() { awk '/^Threads:/ { print $2 }' "/proc/$app_pid/status"; }
panel_closed() { ! visible_window '^(New|Edit) File Note'; }
no_dialog() { ! visible_window "$dialog"; }
alive() { ! gone "$app_pid" && owns_bus_name; }
# A request of another program, sent without waiting for its answer.
send() {  # send OBJECT METHOD ARGUMENT...
    local object="$1" method="$2"
    shift 2
    dbus-send --session --type=method_call --dest=com.quillane.Quillane "$object" "$method" "$@"
}
hand_over() { send /com/quillane/Quillane com.quillane.Quillane.HandleURL string:"$1"; }
search_finds() {
    gdbus call --session --dest com.quillane.Quillane --object-path /com/quillane/Quillane/Search \
        --method org.gnome.Shell.SearchProvider2.GetInitialResultSet "['agent']" | grep -qF "${1##*/}"
}
# "Other…", the last entry of the menu of the panel's "Change" button, at the right of its header.
choose_other() {
    local window
    window="$(xdotool search --onlyvisible --name "$panel" | head -n 1)"
    xdotool windowactivate --sync "$window" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH - 40)) 56 click 1
    sleep 0.3
    xdotool key Up Return
}

# The tray's Recent Notes ▸ (the note at ENTRY, from the top) ▸ Open, COUNT times.
open_recent() {  # open_recent ENTRY COUNT
    local down=""
    for ((d = 1; d < $1; d++)); do down="$down Down"; done
    for ((i = 0; i < $2; i++)); do
        open_launcher_menu
        xdotool key Down Down Right $down Right Return
    done
}
# The requests of other programs, COUNT of each kind: links for the matter, file-manager requests
# for it and desktop-search choices of the first note.
ask_for_the_matter() {  # ask_for_the_matter COUNT
    local link
    link="$(new_note_link "$smith")"
    for ((i = 0; i < $1; i++)); do
        send /com/quillane/Quillane com.quillane.Quillane.NewNoteForItems array:string:"$smith"
        send /com/quillane/Quillane/Search org.gnome.Shell.SearchProvider2.ActivateResult \
            string:"$first_note" array:string:agent uint32:0
        hand_over "$link"
    done
}
opened_files() {
    python3 -c 'import sys, urllib.parse
for line in open(sys.argv[1]): print(urllib.parse.unquote(urllib.parse.urlparse(line.strip()).path))' \
        "$work/opened.log"
}
times_opened() { opened_files | grep -cxF "$1"; }
# The share answers: what it held comes back at once. The main thread's lag is measured from just
# before until the answers are in ($longest, in ms).
answer() {
    rm -f "$work/stop-round-trips"
    "$round_trips" "$work/stop-round-trips" >"$work/round-trips.log" 2>&1 &
    local prober=$!
    sleep 0.5
    rm -f "$quiet"
    sleep 3
    touch "$work/stop-round-trips"
    wait "$prober"
    echo "main thread: $(cat "$work/round-trips.log")"
    longest="$(awk '/^longest/ { print $2 }' "$work/round-trips.log")"
    check "the looks the share held end" within 30 settled
}
# No thread more than before the share stopped, but for the shared pool's, which stay a while.
settled() { [ "$(threads)" -le $((baseline + 8)) ]; }

check "the application starts" start_app
check "the desktop's search finds the notes" within 10 search_finds "$first_note"
check "and the notes on this computer" within 10 search_finds "$other_local_note"
check "the launcher window shows" within 10 visible_window '^Quillane$'

# The share stops answering, and about a thousand requests come.
touch "$quiet"
sleep 0.5
baseline="$(threads)"
if [ -n "$limits" ]; then
    # Room for a hundred more tasks: a thread per held request would pass it long before the
    # thousandth.
    echo $((baseline + 100)) >"$limits/pids.max"
    echo "$app_pid" >"$limits/cgroup.procs"
    echo "the application's tasks are limited to $(cat "$limits/pids.max")"
else
    echo "no pids cgroup to limit the application's tasks: the limit is not checked here"
fi
open_recent 2 20
for ((i = 1; i <= others; i++)); do
    hand_over "$(new_note_link "$matters/$((20000 + i)) - CLIENT $i - Lease")"
done
ask_for_the_matter 330
sleep 2
held="$(threads)"
echo "threads: $baseline with the share quiet, $held with about a thousand requests held"
check "the application is still up with the requests held" alive
check "the held requests keep at most 24 threads more" test "${held:-100000}" -le $((baseline + 24))

# Each kind once more for something that answers at once: what the share holds is no longer
# wanted.
open_recent 1 1
send /com/quillane/Quillane/Search org.gnome.Shell.SearchProvider2.ActivateResult \
    string:"$other_local_note" array:string:agent uint32:0
hand_over "$(new_note_link "$work/gone")"
send /com/quillane/Quillane com.quillane.Quillane.NewNoteForItems array:string:"$local_matter"
check "the file-manager request for this computer's matter opens its panel" \
    within 10 visible_window '^New File Note — 014333 BROWN Amy$'
xdotool key Escape
check "that panel closes" within 5 panel_closed
answer
check "the main thread never stalls over 100 ms as the unwanted answers come (${longest:-no answer})" \
    test "${longest:-100000}" -lt 100
echo "opened: $(opened_files | sort | uniq -c | tr '\n' ';')"
check "nothing the share held is opened" test "$(opened_files | grep -c "^$share/")" -eq 0
check "the newest recent note is opened once" test "$(times_opened "$local_note")" -eq 1
check "the last search choice is opened once" test "$(times_opened "$other_local_note")" -eq 1
check "no panel opens for what the share held" within 2 panel_closed
check "the application is still up" alive

# Held again: a panel for the matter whose date is stepped and whose "Other…" is asked for again and
# again, the panel closed before the dialog could show, and a few hundred requests more.
: >"$work/opened.log"
hand_over "$(new_note_link "$smith")"
check "a link opens the matter's panel" within 10 visible_window "$panel"
sleep 0.5
touch "$quiet"
sleep 0.5
# Each step of the note's date asks the silent save folder for the next number again: Ctrl+D puts
# the keyboard on the date's first part, stepped down and up again (so that no end stops it).
before_steps="$(threads)"
xdotool key ctrl+d
for ((i = 0; i < 50; i++)); do xdotool key Down Up; done
stepped="$(threads)"
echo "threads: $before_steps before a hundred steps of the date, $stepped after"
check "the date's steps keep at most 4 threads more" test "${stepped:-100000}" -le $((before_steps + 4))
for ((i = 0; i < 5; i++)); do choose_other; done
xdotool key Escape
check "the panel closes" within 2 panel_closed
open_recent 2 10
ask_for_the_matter 100
answer
echo "main thread, as the wanted answers come: longest ${longest:-?} ms"
echo "opened: $(opened_files | sort | uniq -c | tr '\n' ';')"
check "nothing is opened twice" test "$(opened_files | sort | uniq -d | wc -l)" -eq 0
check "the recent note chosen is opened" test "$(times_opened "$second_note")" -eq 1
check "the note chosen in the desktop's search is opened" test "$(times_opened "$first_note")" -eq 1
check "no save dialog opens for the closed panel" no_dialog
check "the latest link opens the matter's panel" within 10 visible_window "$panel"
check "one panel shows" test "$(window_count '^(New|Edit) File Note')" -eq 1
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$panel" | head -n 1)" 2>/dev/null
xdotool key Escape
check "it closes" within 5 panel_closed
hand_over "$(new_note_link "$smith")"
check "a new note opens after the burst" within 10 visible_window "$panel"

# With the share silent once more, "Other…" gives up on the silent folders after its wait and
# shows the dialog: the note is saved on this computer instead.
touch "$quiet"
choose_other
started="$(date +%s%N)"
check "Other… shows the save dialog with the share silent" within 6 visible_window "$dialog"
echo "the dialog showed $((($(date +%s%N) - started) / 1000000)) ms after Other… was chosen"
sleep 0.5
xdotool type --delay 10 "$local_matter"
xdotool key Return
check "the panel moves to the folder chosen" within 10 visible_window '^New File Note — 014333 BROWN Amy$'
# The keyboard is on the "Change" button the dialog came from: a click into the note's body.
window="$(xdotool search --onlyvisible --name '^New File Note' | head -n 1)"
xdotool windowactivate --sync "$window" 2>/dev/null
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 150)) click 1
sleep 0.5
xdotool type --delay 20 "Saved while the share was silent"
xdotool key ctrl+Return
saved_here() { [ "$(compgen -G "$local_matter/*.md" | wc -l)" -eq 3 ]; }
check "the note is saved there" within 15 saved_here
check "the application is still up" alive

# Twenty file-manager requests and links for the matter held by the silent share, then a later
# request on another road, served at once: the note just saved on this computer, opened from the
# tray's Recent Notes. When the share answers, the requests it held have been overtaken, and no panel
# comes for them.
touch "$quiet"
sleep 0.5
for ((i = 0; i < 20; i++)); do
    send /com/quillane/Quillane com.quillane.Quillane.NewNoteForItems array:string:"$smith"
    hand_over "$(new_note_link "$smith")"
done
sleep 1
open_launcher_menu
xdotool key Down Down Right Right Down Return
check "a later request, Recent Notes ▸ Edit, opens its panel" within 10 visible_window '^Edit File Note'
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Edit File Note' | head -n 1)" 2>/dev/null
xdotool key Escape
check "that panel closes" within 5 panel_closed
rm -f "$quiet"
sleep 6
check "no panel comes for the requests the share held" panel_closed

kill -TERM "$app_pid"
within 5 gone "$app_pid"
finish
