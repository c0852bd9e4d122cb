#!/usr/bin/env bash
# Pastes of one-word lines in a panel of the real application on a private X display. A column of
# short identifiers up to the longest body would make the text's lines reach further down than the
# text layout ever ends: it is refused at once, the keys typed after it reach the note, and the end
# of a session (SIGTERM) is served at once with the draft holding the note without the paste. Then a
# column of base64 lines that the body takes goes in, and a SIGTERM sent while the application lays
# it out is served once it is in: the draft left for the next start holds what was typed and the
# paste. Run it through ctest, which gives it its own session bus and display.
#   TallPasteRoadTest.sh QUILLANE_BINARY CLIPBOARD_OWNER_BINARY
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

# Puts the file's text on the clipboard, as the program a user copied it from would.
own_clipboard() {
    "$owner" "$1" >"$work/owner.out" 2>&1 &
    owner_pid=$!
    pids+=("$owner_pid")
    within 30 grep -q ready "$work/owner.out"
}
# Lines of LENGTH random letters, digits, "+" and "/", one word each, about BYTES bytes in all with
# their line feeds, into FILE.
column() {  # column FILE LENGTH BYTES
    python3 - "$@" <<'PY'
import random, sys
path, length, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
r = random.Random(2026)
count = (size + 1) // (length + 1)
open(path, "w").write("\n".join("".join(r.choice(letters) for _ in range(length)) for _ in range(count)))
PY
}
draft_is() { [ "$(draft_body 2>/dev/null)" = "$1" ]; }
export -f draft_body
export drafts matter

# --- Short identifiers up to the longest body, then a logout --------------------------------------------
identifiers="$work/identifiers.txt"
column "$identifiers" 15 15999900
check "16 million characters of identifiers are on the clipboard" own_clipboard "$identifiers"
check "the application starts" start_app
"$app" "$link" >>"$work/app.log" 2>&1
check "the link opens the matter's panel" within 10 visible_window "$panel"
sleep 0.5
xdotool type --delay 100 "Rang the bank"
pasted=$(now_ms)
xdotool key ctrl+v
xdotool type --delay 100 " about the hashes"
check "the keys after the paste reach the note: the paste went nowhere" \
    within 60 draft_is "Rang the bank about the hashes"
echo "the draft held the keys after the paste $(($(now_ms) - pasted)) ms after it"
check "the application answers after the paste" answers
check "a logout ends the application within 5 s" ends_within 5
kill -KILL "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
check "the draft left behind is the note without the paste" draft_is "Rang the bank about the hashes"
kill "$owner_pid" 2>/dev/null
wait "$owner_pid" 2>/dev/null
rm -f "$drafts" "$identifiers"

# --- A base64 block the body takes, and a logout while it goes in -----------------------------------------
block="$work/block.txt"
column "$block" 99 8000000
check "8 million characters of base64 are on the clipboard" own_clipboard "$block"
check "the application starts again" start_app
"$app" "$link" >>"$work/app.log" 2>&1
check "the link opens the matter's panel again" within 10 visible_window "$panel"
sleep 0.5
xdotool type --delay 100 "Hashes:"
xdotool key Return
check "the draft holds what was typed" within 10 draft_is "Hashes:"
xdotool key ctrl+v
# The logout comes while the main thread takes the paste in (it stops answering), or once the paste
# is in on a machine that takes it at once.
busy() { ! answers; }
within 30 busy
echo "the application was busy with the paste: $(busy && echo yes || echo no)"
check "a logout during the paste ends the application within 60 s" ends_within 60
kill -KILL "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
draft_body >"$work/kept.txt" 2>/dev/null
check "the draft left for the next start holds what was typed and the paste" \
    python3 -c 'import sys; sys.exit(open(sys.argv[1]).read() != "Hashes:\n" + open(sys.argv[2]).read())' \
    "$work/kept.txt" "$block"

finish
