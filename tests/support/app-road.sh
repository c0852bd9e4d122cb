# Sourced by the end-to-end scripts that drive the real application on a private display and bus:
# a private home, the checks and waits they share, and the summary line ctest reads.
#   source app-road.sh   (sets $work, $pids; `finish` prints the summary and gives the status)
failures=0
passes=0
work="$(mktemp -d)"
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

check() {  # check DESCRIPTION COMMAND...
    local what="$1"; shift
    if "$@"; then
        passes=$((passes + 1)); echo "ok: $what"
    else
        failures=$((failures + 1)); echo "FAILED: $what"
    fi
}

within() {  # within SECONDS COMMAND...: waits for the command to succeed
    local seconds="$1"; shift
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.2
    done
}

visible_window() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
window_count() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
# The settings of a user past the welcome guide: a matters folder and the notes' output format.
#   settle_in MATTERS_FOLDER FORMAT   (FORMAT: pdf, markdown or both)
settle_in() {
    cat > "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" <<JSON
{
  "grantedMattersFolderPath": {"string": "$1"},
  "hasCompletedOnboarding": {"bool": true},
  "outputFormat": {"string": "$2"}
}
JSON
}
# Starts the application in the background ($app_pid) and waits until it owns its bus name.
start_app() {
    "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    within 20 owns_bus_name
}
# The application is gone within a few seconds, and said all went well.
ends_promptly() {
    within 5 gone "$app_pid" || return 1
    wait "$app_pid"
}
# Checks that the application quits at once; one that doesn't is killed, so the next round starts
# on its own.
quits_at_once() {  # quits_at_once LABEL
    check "$1: the application quits at once" ends_promptly
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
}
# Opens the tray menu where no tray host shows the icon: it lives behind the launcher window's "Menu"
# button, at the window's right end.
open_launcher_menu() {
    local launcher
    launcher="$(xdotool search --onlyvisible --name '^Quillane$' | head -n 1)"
    eval "$(xdotool getwindowgeometry --shell "$launcher")"
    xdotool mousemove --window "$launcher" $((WIDTH - 30)) $((HEIGHT / 2)) click 1
    sleep 0.5
}
# The time in milliseconds.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The application's main thread answers a call on its own object within a second.
answers() {
    timeout 2 gdbus call --session --dest com.quillane.Quillane --object-path /com/quillane/Quillane \
        --method org.freedesktop.DBus.Introspectable.Introspect --timeout 1 >/dev/null 2>&1
}
# The tray's menu is open: where no tray host runs, its window is the program's own, named after it.
menu_open() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" = quillane ] && return 0
    done
    return 1
}
# The tray's menu, behind the launcher window's "Menu" button, opens (and is closed again).
menu_opens() {
    open_launcher_menu
    within 3 menu_open
    local shown=$?
    xdotool key Escape
    return "$shown"
}
# Ended: no such process, or only its exited main thread, which the script has yet to collect (a
# thread of it may still be held in the kernel by a share that stopped answering).
gone() {
    local state
    state="$(ps -o stat= -p "$1" 2>/dev/null)"
    [ -z "$state" ] || [[ "$state" == Z* ]]
}
# Sends the signal a logout sends; the application ends within SECONDS of it, and says how long it
# took.
ends_within() {  # ends_within SECONDS
    local signalled
    signalled="$(now_ms)"
    kill -TERM "$app_pid"
    within "$1" gone "$app_pid" || return 1
    echo "ended $(($(now_ms) - signalled)) ms after SIGTERM"
}
# A path with every byte but letters, digits, "_.~-" and "/" written as %XX, in the shell itself: a
# road that builds links in a burst, or just before its clock starts, waits for no interpreter.
url_quote() {  # url_quote TEXT
    local LC_ALL=C text="$1" quoted="" c i
    for ((i = 0; i < ${#text}; i++)); do
        c="${text:i:1}"
        case "$c" in
            [A-Za-z0-9_.~/-]) quoted+="$c" ;;
            *) printf -v c '%%%02X' "'$c"; quoted+="$c" ;;
        esac
    done
    printf '%s' "$quoted"
}
# The link that opens a new note for a folder.
new_note_link() { printf 'quillane://new-note?path=%s' "$(url_quote "$1")"; }
owns_bus_name() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner com.quillane.Quillane 2>/dev/null | grep -q true
}

# Debian's interpreter, which the packages bring, whatever the PATH puts first: a version manager's
# shim takes a second or more to start, and a road's waits are for the application alone.
python3() { /usr/bin/python3 "$@"; }
export -f python3

# The body of the new note's draft for the folder $matter as the next start reads it from the drafts
# file $drafts: from that file, or whole from the file of its own that it names.
draft_body() {
    python3 - "$drafts" "$matter" <<'PY'
import json, os, sys
path, folder = sys.argv[1], sys.argv[2]
for draft in json.load(open(path)):
    if draft.get("contextSavePath") == folder and "editingNoteID" not in draft:
        own = draft.get("wholeDraftFile")
        if own:
            draft = json.load(open(os.path.join(os.path.dirname(path), own)))
        sys.stdout.write(draft["bodyText"])
        break
PY
}
# Lines of a bank statement, about BYTES bytes in all, into FILE: a long paste.
statement() {  # statement FILE BYTES
    python3 - "$1" "$2" <<'PY'
import sys
lines, size, n = [], 0, 0
while size < int(sys.argv[2]):
    n += 1
    line = f"{n:07d} 2026-01-{n % 28 + 1:02d} Transfer to the estate account, reference SMITH/{n}"
    lines.append(line)
    size += len(line) + 1
open(sys.argv[1], "w").write("\n".join(lines))
PY
}

# A home of its own, so nothing of the user's (or another test's) settings is read or written.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/quillane" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

finish() {  # prints the application's log on failure and the summary line
    if [ "$failures" -ne 0 ]; then
        echo "--- application log"; cat "$work/app.log"
    fi
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}
