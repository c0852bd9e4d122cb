#!/usr/bin/env bash
# A matters folder on a share whose server stops answering: the real application on a private X
# display, a note typed into the panel of a matter on the share, then the share goes quiet, a
# matter link is handed over and Settings ▸ Filing is shown (their look-ups on the share never come
# back), and the signal a logout sends follows. The application must still end at once, with the words kept as a draft.
# The share is a FUSE mount whose look-ups stop returning. Run it through ctest, which gives it its
# own session bus and display.
#   UnansweringShareQuitRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
here="$(dirname "$0")"

source "$here/../../support/app-road.sh"
source "$here/../../support/unanswering-share.sh"

smith="$share/Matters/013456 - SMITH John - Estate of"
mkdir -p "$server/Matters/013456 - SMITH John - Estate of/Correspondence"
mount_share

settle_in "$share/Matters" markdown
drafts="$XDG_DATA_HOME/quillane/drafts.json"
panel='^New File Note — 013456 SMITH John$'
words="Typed before the logout"

bus_name_free() { ! owns_bus_name; }

check "the application starts" start_app
"$app" "$(new_note_link "$smith")" >>"$work/app.log" 2>&1
check "the link opens the matter's panel" within 10 visible_window "$panel"
sleep 0.5
xdotool type --delay 20 "$words"
sleep 0.5

# The share stops answering. A matter link, searched for in the matters folder, and a link to the
# matter's folder never find their answers; Settings ▸ Filing then checks the matters folder.
touch "$quiet"
"$app" "quillane://new?matter=013456" >>"$work/app.log" 2>&1
# A link naming the matter's folder is looked at there too. It is handed over in the background:
# nothing says the hand-over itself may not look at the folder. Left waiting once the instance has
# quit, it may start as an instance of its own; the clean-up ends it with the rest.
"$app" "$(new_note_link "$smith")" >>"$work/app.log" 2>&1 &
pids+=("$!")
gdbus call --session --dest com.quillane.Quillane --object-path /com/quillane/Intents \
    --method com.quillane.Intents1.OpenSettings "" >>"$work/app.log" 2>&1
check "the settings window opens" within 10 visible_window '^General$'
settings="$(xdotool search --onlyvisible --name '^General$' | head -n 1)"
xdotool windowactivate --sync "$settings" 2>/dev/null
# The sidebar has the keyboard: Filing is the section below General.
xdotool key Down
check "Settings ▸ Filing shows" within 10 visible_window '^Filing$'
sleep 1

kill -TERM "$app_pid"
check "SIGTERM ends the application within 2 s" within 2 gone "$app_pid"
check "the draft holds what was typed" grep -q "$words" "$drafts"
check "its bus name is free for the next start" within 2 bus_name_free

# Started while the share still doesn't answer, by a user whose recent matter and recent note are
# on it: what the start and the folder picker look up there (the matters for the desktop's search,
# the saves a crash may have left unfinished, the picker's recent matters) never comes back either.
python3 - "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" "$smith" <<'PY'
import base64, json, sys, urllib.parse, uuid
path, matter = sys.argv[1:3]
def data(value):
    return {"data": base64.b64encode(json.dumps(value).encode()).decode()}
note = {
    "id": str(uuid.uuid4()).upper(),
    "fileURL": "file://" + urllib.parse.quote(matter + "/Correspondence/2026-01-08 01 File Note - Call.md"),
    "noteTypeName": "File Note", "bodyText": "Rang the client.", "outputFormat": "markdown",
    "createdAt": 789552000,
}
with open(path) as f:
    settings = json.load(f)
settings["recentMatterFolders"] = data([matter])
settings["recentNotes"] = data([note])
with open(path, "w") as f:
    json.dump(settings, f)
PY
check "the application starts again with the share still quiet" start_app
# The folder picker looks for its recent matters, and for the matters folder, on the share.
sleep 0.5
xdotool key --clearmodifiers ctrl+alt+super+n
check "the shortcut opens the folder picker" within 10 visible_window '^Select Matter Folder$'
sleep 1
kill -TERM "$app_pid"
check "SIGTERM ends the application started so within 2 s" within 2 gone "$app_pid"

# Started once more with the share still quiet and its search index damaged: the desktop's search,
# the first to read the index, finds it so, and the new index is refilled with the recent matters
# on the share. The draft kept at the logout, saved for the matter on the share, is then chosen
# from the tray's "Unsaved Drafts", which looks for its folder there.
python3 - "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    settings = json.load(f)
settings.pop("recentNotes", None)
with open(path, "w") as f:
    json.dump(settings, f)
PY
printf 'not a search index' >"$XDG_DATA_HOME/quillane/search-index.sqlite"
check "the application starts a third time with the share still quiet" start_app
gdbus call --session --dest com.quillane.Quillane --object-path /com/quillane/Quillane/Search \
    --method org.gnome.Shell.SearchProvider2.GetInitialResultSet "['smith']" >>"$work/app.log" 2>&1
set_aside() { compgen -G "$XDG_DATA_HOME/quillane/search-index.sqlite.set-aside-*" >/dev/null; }
check "the desktop's search sets the damaged index aside" within 5 set_aside
# Without a tray host the menu lives behind the launcher window's "Menu" button.
check "its launcher window shows" within 10 visible_window '^Quillane$'
open_launcher_menu
# From the menu's top to "Unsaved Drafts", into it, and its one draft.
xdotool key Down Down Down Right
sleep 0.5
xdotool key Return
sleep 1
kill -TERM "$app_pid"
check "SIGTERM ends the application within 2 s after a draft on the share is chosen" within 2 gone "$app_pid"
check "the draft is still kept" grep -q "$words" "$drafts"

finish
