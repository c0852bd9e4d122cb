#!/usr/bin/env bash
# The main road end to end, as a user takes it: the real application on a private X display with a
# window manager (and a tray host unless --no-tray), driven with xdotool. Run it through ctest, which
# gives it its own session bus and display.
#   MainRoadTest.sh QUILLANE_BINARY [--no-tray]
set -u
app="$1"
mode="${2:---tray}"
source "$(dirname "$0")/../../support/app-road.sh"

# Percent-encodes everything but the unreserved characters, as a link to a folder must be.
urlencode() {
    local text="$1" out="" c i
    local LC_ALL=C
    for ((i = 0; i < ${#text}; i++)); do
        c="${text:i:1}"
        case "$c" in
            [a-zA-Z0-9.~_-]) out+="$c" ;;
            /) out+="/" ;;
            *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    printf '%s' "$out"
}

matters="$work/Matters"
smith="$matters/013456 - SMITH John - Estate of"
jones="$matters/020001 - JONES Ann - Lease"
mkdir -p "$smith/Correspondence" "$jones"
cat > "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" <<JSON
{
  "grantedMattersFolderPath": {"string": "$matters"},
  "hasCompletedOnboarding": {"bool": true}
}
JSON
if [ "$mode" != "--no-tray" ]; then
    trayer --expand true --widthtype request >/dev/null 2>&1 &
    pids+=($!)
    within 10 xdotool search --class trayer || echo "warning: the tray host did not show"
fi

"$app" >"$work/app.log" 2>&1 &
pids+=($!)
check "the application starts and owns its bus name" within 20 owns_bus_name

if [ "$mode" = "--no-tray" ]; then
    check "without a tray the launcher window is there" within 10 visible_window '^Quillane$'
fi

# The global shortcut with no file manager in front opens the folder picker.
sleep 0.5
xdotool key --clearmodifiers ctrl+alt+super+n
check "the shortcut opens the folder picker" within 10 visible_window '^Select Matter Folder$'

# Searching and Return choose the matter; the panel opens for it.
xdotool type --delay 30 "smith 013"
sleep 1
xdotool key Return
check "choosing the matter opens its panel" within 10 visible_window '^New File Note — 013456 SMITH John$'

# The body has the keyboard; Ctrl+Return saves into the matter's Correspondence folder.
sleep 0.5
xdotool type --delay 20 "Rang Jane about the settlement date."
xdotool key ctrl+Return
saved_note() { ls "$smith/Correspondence/"*" 01 File Note"*.pdf >/dev/null 2>&1; }
check "the note is saved in Correspondence" within 15 saved_note
note="$(ls "$smith/Correspondence/"*.pdf 2>/dev/null | head -n 1)"
check "its name starts with today's date and number 01" bash -c "[[ \"\$(basename \"$note\")\" == $(date +%F)\\ 01\\ File\\ Note* ]]"
check "the saved note is a valid PDF" qpdf --check "$note"
check "the panel closes after the save" within 10 bash -c "! xdotool search --onlyvisible --name '^New File Note' >/dev/null 2>&1"

# A link opens one panel; the same link again only fronts it; another matter's link is refused.
link="quillane://new-note?path=$(urlencode "$smith")"
"$app" "$link" >>"$work/app.log" 2>&1
check "a link opens the matter's panel" within 10 visible_window '^New File Note — 013456 SMITH John$'
"$app" "$link" >>"$work/app.log" 2>&1
other="quillane://new-note?path=$(urlencode "$jones")"
"$app" "$other" >>"$work/app.log" 2>&1
sleep 1
check "the same link and another matter's link leave one panel" test "$(window_count '^New File Note')" -eq 1
check "no panel opened for the other matter" bash -c "! xdotool search --onlyvisible --name 'JONES' >/dev/null 2>&1"

# A matter link naming a number that two folders share does nothing.
mkdir -p "$matters/013456 - SMITH Jane - Lease"
xdotool key Escape
within 5 bash -c "! xdotool search --onlyvisible --name '^New File Note' >/dev/null 2>&1"
"$app" "quillane://new?matter=013456" >>"$work/app.log" 2>&1
sleep 1.5
check "an ambiguous matter number opens nothing" test "$(window_count '^New File Note')" -eq 0

finish
