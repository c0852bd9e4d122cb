#!/usr/bin/env bash
# File-manager requests held by a share that stops answering, overtaken by later requests for
# matters on this computer, must open nothing when the share answers, nor take the keyboard from
# the application the user has gone on to type in: the real application on a private X display, a
# matter on a FUSE share, the keys typed through XTest. Run it through ctest, which gives it its
# own session bus and display.
#   OvertakenRequestsKeyboardRoadTest.sh QUILLANE_BINARY HELPER TYPIST
set -u
app="$1"
helper="$2"
typist="$3"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

matters="$work/Matters"
held_matter="$share/Matters/013456 - SMITH John - Estate of"
mkdir -p "$server/Matters/013456 - SMITH John - Estate of/Correspondence"
first_local="$matters/014333 - BROWN Amy - Lease"
second_local="$matters/014444 - GRAY Gary - Sale"
mkdir -p "$first_local" "$second_local"
mount_share
settle_in "$matters" markdown

alive() { ! gone "$app_pid" && owns_bus_name; }
panel_closed() { ! visible_window '^(New|Edit) File Note'; }
send() {  # send OBJECT METHOD ARGUMENT...
    local object="$1" method="$2"
    shift 2
    dbus-send --session --type=method_call --dest=com.quillane.Quillane "$object" "$method" "$@"
}
# The file manager's "New File Note" on a folder it shows: the helper it runs, which looks at the
# folder itself, and on a silent share waits with it.
file_manager_asks() { "$helper" note --folder "$1" >>"$work/helper.log" 2>&1 & }
helpers_done() { ! pgrep -f "^$helper " >/dev/null; }
hand_over() { send /com/quillane/Quillane com.quillane.Quillane.HandleURL string:"$1"; }
# The application said it dropped a request the helper held, since line FROM of its log.
dropped_since() { tail -n +"$1" "$work/app.log" | grep -qF "while the helper looked at this one's folder"; }

check "the application starts" start_app
check "the launcher window shows" within 10 visible_window '^Quillane$'

# The other application the user goes on to type in.
stdbuf -oL xev -geometry 300x200+1000+600 >"$work/xev.log" 2>&1 &
pids+=($!)
check "the other application's window shows" within 10 visible_window '^Event Tester$'
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
# What that window was typed since the round's click, from its KeyPress events.
typed_there() {
    tail -n +"$xev_start" "$work/xev.log" | grep -A3 '^KeyPress' |
        sed -n 's/.*XLookupString gives 1 bytes: ([0-9a-f]*) "\(.\)"$/\1/p' | tr -d '\n'
}

letter="Dear Sir, the keys are with the agent."
rounds="${ROUNDS:-3}"
for ((round = 1; round <= rounds; round++)); do
    log_start=$(($(wc -l <"$work/app.log") + 1))
    # The share stops answering, and the file manager asks twenty times for the matter on it.
    touch "$quiet"
    sleep 0.5
    for ((i = 0; i < 20; i++)); do file_manager_asks "$held_matter"; done
    sleep 1
    # Later requests, for matters on this computer: a link, closed with Escape; a file-manager
    # request, typed into and saved.
    hand_over "$(new_note_link "$first_local")"
    check "round $round: the link opens its panel" \
        "$typist" wait-active:'New File Note — 014333 BROWN Amy' press:Escape
    check "round $round: that panel closes" within 5 panel_closed
    file_manager_asks "$second_local"
    check "round $round: the file-manager request's panel is typed into and saved" \
        "$typist" wait-active:'New File Note — 014444 GRAY Gary' type:"Sold the house." press:ctrl+Return
    check "round $round: that panel saves and closes" within 15 panel_closed
    # The user clicks into the other application and types there while the share answers.
    xev_start=$(($(wc -l <"$work/xev.log") + 1))
    eval "$(xdotool search --onlyvisible --name '^Event Tester$' getwindowgeometry --shell | head -n 5)"
    check "round $round: the click is sent" "$typist" click:$((X + WIDTH / 2)),$((Y + HEIGHT / 2))
    check "round $round: the other application has the keyboard" within 5 active_is 'Event Tester'
    check "round $round: the letter is begun" "$typist" type:"Dear "
    rm -f "$quiet"
    check "round $round: the letter is typed on" "$typist" sleep:300 type:"${letter#Dear }" sleep:1500
    check "round $round: the file manager's held requests are all made" within 10 helpers_done
    check "round $round: and they reached the application" within 5 dropped_since "$log_start"
    echo "round $round: the other application was typed '$(typed_there)'"
    check "round $round: every key of the letter reaches the other application" test "$(typed_there)" = "$letter"
    check "round $round: no panel comes for the overtaken requests" panel_closed
    check "round $round: the other application keeps the keyboard" active_is 'Event Tester'
    # Whatever came is put away for the next round; a panel that won't go ends the rounds.
    tries=0
    while ! panel_closed && [ "$tries" -lt 5 ]; do
        tries=$((tries + 1))
        xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^(New|Edit) File Note' | head -n 1)" \
            2>/dev/null
        xdotool key Escape
        sleep 0.5
    done
    panel_closed || break
done
check "the application is still up" alive

kill -TERM "$app_pid"
within 5 gone "$app_pid"
finish
