#!/usr/bin/env bash
# A share that holds every call, and a matter on this computer that must not wait for it: the real
# application on a private X display, its matters folder on this computer, two dozen matters it
# links to and the folder the file manager last showed on a FUSE share that stops answering. With the share
# silent, the shortcut and the tray's New File Note show the picker within a second, and a matter's
# number, Return and words typed from the shortcut on reach the picker and the panel, none of them
# the window that was in front; with looks held on every road, a link, a file-manager request and `quillanectl new` for the local matter
# open its panel within a second, and a look the share's full room turns away says that Quillane
# waits for a folder that isn't answering, never that the folder is gone. When the share answers,
# each road that asked (Recent ▸ Open, Reveal, a search result) opens one file at most, and a new
# note for the local matter opens its panel. Run it through ctest, which gives it its own session
# bus and display.
#   SilentShareLocalMatterRoadTest.sh QUILLANE_BINARY QUILLANECTL TYPIST
set -u
app="$1"
ctl="$2"
typist="$3"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matters="$work/Matters"
local_matter="$matters/014333 - BROWN Amy - Lease"
local_panel='^New File Note — 014333 BROWN Amy$'
mkdir -p "$local_matter/Correspondence"
local_note="$local_matter/Correspondence/2026-01-09 01 File Note - Lease with the agent.md"
printf 'Leased.\n' >"$local_note"
# Two dozen matters on the share, each with a note the user saved there before.
held=24
on_share() { printf '%s' "$share/Matters/$((20000 + $1)) - CLIENT $1 - Lease"; }
share_note() { printf '%s' "$(on_share "$1")/Correspondence/2026-01-08 01 File Note - Call $1 with the agent.md"; }
for ((i = 1; i <= held + 1; i++)); do
    folder="$server/Matters/$((20000 + i)) - CLIENT $i - Lease/Correspondence"
    mkdir -p "$folder"
    printf 'Rang the agent.\n' >"$folder/2026-01-08 01 File Note - Call $i with the agent.md"
done
mount_share
# The matters folder links to each of them, as a firm's shared matters are often reached.
for ((i = 1; i <= held; i++)); do ln -s "$(on_share "$i")" "$matters/$((20000 + i)) - CLIENT $i - Lease"; done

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
# The recent notes: the local one newest, then three on the share; the search index, found
# damaged, is filled again from them.
python3 - "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" "$local_note" "$(share_note 1)" \
    "$(share_note 2)" "$(share_note 3)" <<'PY'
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
# The file manager's helper published the folder it showed last: a matter on the share.
publish_share_folder() {
    cat >"$XDG_CONFIG_HOME/quillane/group.com.quillane.json" <<JSON
{
  "currentFinderDirectory": {"string": "$(on_share 1)"},
  "currentFinderDirectoryTimestamp": {"real": $(date +%s.%N)}
}
JSON
}

picker='^Select Matter Folder$'
alive() { ! gone "$app_pid" && owns_bus_name; }
panel_closed() { ! visible_window '^(New|Edit) File Note'; }
picker_closed() { ! visible_window "$picker"; }
send() {  # send OBJECT METHOD ARGUMENT...
    local object="$1" method="$2"
    shift 2
    dbus-send --session --type=method_call --dest=com.quillane.Quillane "$object" "$method" "$@"
}
hand_over() { send /com/quillane/Quillane com.quillane.Quillane.HandleURL string:"$1"; }
ask_for_items() { send /com/quillane/Quillane com.quillane.Quillane.NewNoteForItems array:string:"$1"; }
search_choice() {
    send /com/quillane/Quillane/Search org.gnome.Shell.SearchProvider2.ActivateResult string:"$1" \
        array:string:agent uint32:0
}
search_finds() {
    gdbus call --session --dest com.quillane.Quillane --object-path /com/quillane/Quillane/Search \
        --method org.gnome.Shell.SearchProvider2.GetInitialResultSet "['agent']" | grep -qF "${1##*/}"
}
# Waits up to 5 s for a window, and records in $took how many ms after $started it showed.
shows() {  # shows PATTERN
    local end=$(($(now_ms) + 5000))
    until visible_window "$1"; do
        [ "$(now_ms)" -ge "$end" ] && { took=99999; return 1; }
        sleep 0.05
    done
    took=$(($(now_ms) - started))
}
# The window shows within a second of the road's start.
shows_within_a_second() {  # shows_within_a_second LABEL PATTERN
    shows "$2"
    echo "$1: ${took} ms"
    check "$1 within a second (${took} ms)" test "$took" -lt 1000
}
close_with_escape() {  # close_with_escape PATTERN
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "$1" | head -n 1)" 2>/dev/null
    xdotool key Escape
    within 5 bash -c "! xdotool search --onlyvisible --name '$1' >/dev/null 2>&1"
}
# The tray's Recent Notes ▸ (the note at ENTRY, from the top) ▸ its action at ACTION (1 Open,
# 3 Reveal in File Manager).
recent_action() {  # recent_action ENTRY ACTION
    local down="" action=""
    for ((d = 1; d < $1; d++)); do down="$down Down"; done
    for ((d = 1; d < $2; d++)); do action="$action Down"; done
    open_launcher_menu
    xdotool key Down Down Right $down Right $action Return
}
toast() { xdotool search --onlyvisible --name '^Notification$' 2>/dev/null | head -n 1; }
toast_shown() { [ -n "$(toast)" ]; }
waiting_said() { grep -qF "folders that stopped answering" "$work/app.log"; }
gone_said() { grep -qF "the folder asked for is not there" "$work/app.log"; }
opened_files() {
    python3 -c 'import sys, urllib.parse
for line in open(sys.argv[1]): print(urllib.parse.unquote(urllib.parse.urlparse(line.strip()).path))' \
        "$work/opened.log"
}

check "the application starts" start_app
check "the desktop's search finds the notes on the share" within 10 search_finds "$(share_note 3)"
check "the launcher window shows" within 10 visible_window '^Quillane$'

# The share stops answering while the file manager's last folder lies on it.
touch "$quiet"
sleep 0.5
publish_share_folder
started="$(now_ms)"
xdotool key --clearmodifiers ctrl+alt+super+n
shows_within_a_second "the shortcut shows the picker" "$picker"
# It has the keyboard: the local matter is found and chosen by its number.
sleep 0.5
xdotool type --delay 30 "014333"
sleep 1
xdotool key Return
check "the picker chooses the local matter by what is typed into it" shows "$local_panel"
check "its panel closes" close_with_escape "$local_panel"
publish_share_folder
open_launcher_menu
started="$(now_ms)"
xdotool key Down Return
shows_within_a_second "the tray's New File Note shows the picker" "$picker"
check "the picker closes" close_with_escape "$picker"

# A touch typist in another application's window: the shortcut, then at once the matter's number,
# Return and the words. Every key is Quillane's from the shortcut on.
stdbuf -oL xev -geometry 300x200+1000+600 >"$work/xev.log" 2>&1 &
pids+=($!)
check "typist: the other application's window shows" within 10 visible_window '^Event Tester$'
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Event Tester$' | head -n 1)" 2>/dev/null
check "typist: it has the keyboard" test "$(xdotool getactivewindow getwindowname 2>/dev/null)" = 'Event Tester'
# What that window was typed, from its KeyPress events (the shortcut's modifiers type nothing).
typed_there() {
    grep -A3 '^KeyPress' "$work/xev.log" |
        sed -n 's/.*XLookupString gives 1 bytes: ([0-9a-f]*) "\(.\)"$/\1/p' | tr -d '\n'
}
publish_share_folder
check "typist: the stream is typed" "$typist" press:ctrl+alt+super+n sleep:100 type:014333 press:Return type:"Rang Amy."
check "typist: the number picks the local matter" within 5 visible_window "$local_panel"
check "typist: the other window was typed nothing" test -z "$(typed_there)"
[ -z "$(typed_there)" ] || echo "   the other window was typed: '$(typed_there)'"
check "typist: the panel is saved" "$typist" wait-active:'New File Note — 014333 BROWN Amy' press:ctrl+Return
check "typist: the panel saves and closes" within 15 panel_closed
check "typist: the note holds the words" within 10 \
    grep -qF "Rang Amy." "$(ls -t "$local_matter/Correspondence"/*.md 2>/dev/null | head -n 1)"

# Looks held on every road that takes a folder from another program, by the share's own paths and
# through the links to it, more than the share's room keeps; a matter on this computer is still
# served at once on each.
for ((i = 1; i <= held; i++)); do
    hand_over "$(new_note_link "$matters/$((20000 + i)) - CLIENT $i - Lease")"
    hand_over "$(new_note_link "$(on_share "$i")")"
    ask_for_items "$(on_share "$i")"
done
sleep 1
local_link="$(new_note_link "$local_matter")"
started="$(now_ms)"
hand_over "$local_link"
shows_within_a_second "a link for the local matter opens its panel" "$local_panel"
check "its panel closes" close_with_escape "$local_panel"
started="$(now_ms)"
ask_for_items "$local_matter"
shows_within_a_second "a file-manager request for the local matter opens its panel" "$local_panel"
check "its panel closes" close_with_escape "$local_panel"
started="$(now_ms)"
timeout 10 "$ctl" new --matter "$local_matter" >"$work/ctl.out" 2>&1 &
ctl_pid=$!
shows_within_a_second "quillanectl new for the local matter opens its panel" "$local_panel"
wait "$ctl_pid"
ctl_status=$?
check "quillanectl says the panel opened ($(cat "$work/ctl.out"))" test "$ctl_status" -eq 0
check "its panel closes" close_with_escape "$local_panel"

# Another matter on the share: its room is full, and the user is told that Quillane waits for it.
hand_over "$(new_note_link "$(on_share $((held + 1)))")"
check "a look the share's room turns away shows a toast" within 5 toast_shown
check "the toast says Quillane waits for a folder that isn't answering" within 5 waiting_said
check "nothing says a folder is gone" bash -c "! grep -qF 'the folder asked for is not there' '$work/app.log'"


# A burst on every road for the share's matters and notes: links, file-manager requests, search
# results, Recent Notes ▸ Open and ▸ Reveal, and quillanectl. The recent notes are now the typist's,
# the local one, then the three on the share.
: >"$work/opened.log"
for ((i = 0; i < 5; i++)); do
    recent_action 3 1
    recent_action 4 3
done
for ((round = 0; round < 12; round++)); do
    for ((i = 1; i <= held; i++)); do
        hand_over "$(new_note_link "$(on_share "$i")")"
        ask_for_items "$(on_share "$i")"
        search_choice "$(share_note "$i")"
    done
done
for ((i = 1; i <= 5; i++)); do
    timeout 60 "$ctl" new --matter "$(on_share "$i")" >>"$work/ctl-held.log" 2>&1 &
done
check "the application is still up with the burst held" alive

# The share answers. Every look past the share's room was turned away at once, so nothing it held
# is wanted any more: no file opens, no picker comes up for the shortcut and the tray's New File
# Note, and no panel shows.
rm -f "$quiet"
sleep 8
echo "opened: $(opened_files | sort | uniq -c | tr '\n' ';')"
check "nothing the share held opens" test "$(opened_files | wc -l)" -eq 0
check "no picker comes up for what the share held" picker_closed
check "one panel at most shows" test "$(window_count '^(New|Edit) File Note')" -le 1
if visible_window '^(New|Edit) File Note'; then close_with_escape '^(New|Edit) File Note'; fi

# A few looks held on each road that opens a file, fewer than the share's room keeps: when the
# share answers, the latest choice of each road opens, once.
touch "$quiet"
sleep 0.5
: >"$work/opened.log"
for entry in 3 4 5; do recent_action "$entry" 1; done
for i in 1 2; do search_choice "$(share_note "$i")"; done
sleep 1
check "nothing opens while the share is silent" test "$(opened_files | wc -l)" -eq 0
rm -f "$quiet"
opened_two() { [ "$(opened_files | wc -l)" -ge 2 ]; }
within 10 opened_two
sleep 2
echo "opened: $(opened_files | sort | uniq -c | tr '\n' ';')"
check "the recent note and the search result chosen last open, once each" \
    test "$(opened_files | sort | tr '\n' '|')" = "$(printf '%s\n' "$(share_note 2)" "$(share_note 3)" | sort | tr '\n' '|')"

# A new note for the local matter, with words for it, is taken and opens its panel.
timeout 10 "$ctl" new --matter "$local_matter" --text "Keys handed over" >"$work/ctl.out" 2>&1
ctl_status=$?
check "quillanectl new for the local matter is taken ($(cat "$work/ctl.out"))" test "$ctl_status" -eq 0
started="$(now_ms)"
check "and opens its panel after the share answered" shows "$local_panel"
check "the application is still up" alive

kill -TERM "$app_pid"
within 5 gone "$app_pid"
finish
