#!/usr/bin/env bash
# A paragraph typed into a panel of the real application at a steady 100 ms a key, with no pause
# long enough for the draft's wait after the last change, then a kill (SIGKILL, nothing flushed)
# 0.3 s after the last key: the draft left behind must hold all of the paragraph but its last few
# seconds, and the next start must offer it. Run it through ctest, which gives it its own session
# bus and display.
#   SteadyTypingDraftRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
source "$(dirname "$0")/../../support/app-road.sh"

matters="$work/Matters"
matter="$matters/SMITH John"
mkdir -p "$matter"
settle_in "$matters" markdown
link="$(new_note_link "$matter")"
drafts="$XDG_DATA_HOME/quillane/drafts.json"
panel='^New File Note — SMITH John$'
paragraph="Rang the executor about the probate valuation of the house and the shares held with the broker and agreed to write to the bank for the balances today."
# What a draft written no more than 6 s before the kill may lack: 60 keys at 100 ms.
most_lost=60

check "the application starts" start_app
"$app" "$link" >>"$work/app.log" 2>&1
check "the link opens the matter's panel" within 10 visible_window "$panel"
# On a busy machine the window may show a while before the window manager gives it the keyboard.
has_keyboard() { [[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" =~ $panel ]]; }
check "the panel has the keyboard" within 10 has_keyboard
sleep 0.5
started=$(date +%s.%N)
xdotool type --delay 200 "$paragraph" # xdotool waits half its delay a key
typed=$(date +%s.%N)
sleep 0.3
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null
kept="$(draft_body 2>/dev/null)"
echo "typed ${#paragraph} characters in $(python3 -c "print(round($typed - $started, 1))") s; the draft kept ${#kept}"
check "the draft is the paragraph's start" test -n "$kept" -a "${paragraph:0:${#kept}}" = "$kept"
check "the draft lacks no more than the last few seconds" test "${#kept}" -ge $((${#paragraph} - most_lost))

check "the application starts again" start_app
"$app" "$link" >>"$work/app.log" 2>&1
check "the link opens the matter's panel again" within 10 visible_window "$panel"
check "the panel has the keyboard again" within 10 has_keyboard
sleep 1
xdotool key ctrl+Return
saved() { grep -lqF "$kept" "$matter/"*.md 2>/dev/null; }
check "the restored draft is saved" within 15 saved
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null

finish
