#!/usr/bin/env bash
# A long paste (4.5 MB, more than the drafts file holds) in a panel of the real application on a
# private X display, then the end of a session (SIGTERM), and in a second round a kill (SIGKILL,
# nothing flushed) once the panel's draft was written: the next start must offer the whole text back,
# and save it whole. Run it through ctest, which gives it its own session bus and display.
#   LongDraftRoadTest.sh QUILLANE_BINARY CLIPBOARD_OWNER_BINARY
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
paste="$work/paste.txt"

# Lines of a bank statement, 4.5 MB in all.
statement "$paste" 4500000

holds_the_paste() { draft_body 2>/dev/null | cmp -s - "$paste"; }
# The saved note's Markdown holds every line of the paste, in order.
saved_whole() {
    local md
    md="$(ls "$matter/"*.md 2>/dev/null | head -n 1)"
    [ -n "$md" ] && python3 - "$md" "$paste" <<'PY'
import sys
note, paste = open(sys.argv[1]).read(), open(sys.argv[2]).read()
sys.exit(0 if paste in note else 1)
PY
}

"$owner" "$paste" >"$work/owner.out" 2>&1 &
pids+=($!)
check "the paste is on the clipboard" within 10 grep -q ready "$work/owner.out"

#   long_round LABEL SIGNAL WAIT_FOR_DRAFT
long_round() {
    local label="$1" signal="$2" wait_for_draft="$3" started pasted
    rm -f "$matter/"*.md
    check "$label: the application starts" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$label: the link opens the matter's panel" within 10 visible_window "$panel"
    sleep 0.5
    pasted=$(date +%s.%N)
    xdotool key ctrl+v
    if [ "$wait_for_draft" = yes ]; then
        check "$label: the panel's draft holds the whole paste" within 60 holds_the_paste
        echo "$label: the draft held it $(python3 -c "print(round($(date +%s.%N) - $pasted, 1))") s after the paste"
    else
        sleep 1
    fi
    started=$(date +%s.%N)
    kill "-$signal" "$app_pid"
    check "$label: the application ends" within 30 gone "$app_pid"
    wait "$app_pid" 2>/dev/null
    echo "$label: ended $(python3 -c "print(round($(date +%s.%N) - $started, 1))") s after SIG$signal"
    check "$label: the draft left behind holds the whole paste" holds_the_paste

    check "$label: the application starts again" start_app
    "$app" "$link" >>"$work/app.log" 2>&1
    check "$label: the link opens the matter's panel again" within 30 visible_window "$panel"
    sleep 2
    xdotool key ctrl+Return
    check "$label: the restored note is saved whole" within 60 saved_whole
    check "$label: the saved note's draft and its file are gone" within 10 \
        bash -c '! ls "$1"/drafts-long-* >/dev/null 2>&1 && ! holds_the_paste' _ "$(dirname "$drafts")"
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null
}

export -f draft_body holds_the_paste
export drafts matter paste
long_round "logout" TERM no
long_round "kill once the draft was written" KILL yes

finish
