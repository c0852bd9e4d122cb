#!/usr/bin/env bash
# A very long body in a panel of the real application on a private X display. A 60 MB paste is
# refused: the keys typed after it reach the note, and the end of a session (SIGTERM) is served at
# once with the draft holding the note without the paste. Then an 8 MB paste goes in, a paragraph is
# typed after it at a steady 100 ms a key, and a kill (SIGKILL, nothing flushed) 0.3 s after the last
# key leaves a draft that lacks no more than the last few seconds of it. Run it through ctest, which
# gives it its own session bus and display.
#   LongBodyRoadTest.sh QUILLANE_BINARY CLIPBOARD_OWNER_BINARY
set -u
app="$1"
owner="$2"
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

# Puts the file's text on the clipboard, as the program a user copied it from would.
own_clipboard() {
    "$owner" "$1" >"$work/owner.out" 2>&1 &
    owner_pid=$!
    pids+=("$owner_pid")
    within 30 grep -q ready "$work/owner.out"
}
draft_is() { [ "$(draft_body 2>/dev/null)" = "$1" ]; }
export -f draft_body
export drafts matter

# --- A 60 MB paste, then a logout ---------------------------------------------------------------------
huge="$work/huge.txt"
statement "$huge" 60000000
check "60 MB are on the clipboard" own_clipboard "$huge"
check "the application starts" start_app
"$app" "$link" >>"$work/app.log" 2>&1
check "the link opens the matter's panel" within 10 visible_window "$panel"
sleep 0.5
xdotool type --delay 100 "Rang the bank"
pasted=$(now_ms)
xdotool key ctrl+v
xdotool type --delay 100 " about the statement"
check "the keys after the paste reach the note: the paste went nowhere" \
    within 60 draft_is "Rang the bank about the statement"
echo "the draft held the keys after the paste $(($(now_ms) - pasted)) ms after it"
check "the application answers after the paste" answers
check "a logout ends the application within 5 s" ends_within 5
wait "$app_pid" 2>/dev/null
check "the draft left behind is the note without the paste" draft_is "Rang the bank about the statement"
kill "$owner_pid" 2>/dev/null
wait "$owner_pid" 2>/dev/null
rm -f "$drafts" "$huge"

# --- Typing into an 8 MB body, then a kill -------------------------------------------------------------
long="$work/long.txt"
statement "$long" 8000000
check "8 MB are on the clipboard" own_clipboard "$long"
check "the application starts again" start_app
"$app" "$link" >>"$work/app.log" 2>&1
check "the link opens the matter's panel again" within 10 visible_window "$panel"
sleep 0.5
xdotool key ctrl+v
check "the draft holds the 8 MB paste" within 90 bash -c 'draft_body 2>/dev/null | cmp -s - "$1"' _ "$long"
started=$(now_ms)
xdotool type --delay 200 "$paragraph" # xdotool waits half its delay a key
typed=$(now_ms)
sleep 0.3
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null
draft_body >"$work/kept.txt" 2>/dev/null
kept_typing="$(python3 - "$work/kept.txt" "$long" <<'PY'
import sys
kept, paste = open(sys.argv[1]).read(), open(sys.argv[2]).read()
print(kept[len(paste):] if kept.startswith(paste) else "NOT THE PASTE")
PY
)"
echo "typed ${#paragraph} characters in $((typed - started)) ms after the 8 MB; the draft kept ${#kept_typing}"
check "the draft is the 8 MB and the paragraph's start" test "${paragraph:0:${#kept_typing}}" = "$kept_typing"
check "the draft lacks no more than the last few seconds" test "${#kept_typing}" -ge $((${#paragraph} - most_lost))

finish
