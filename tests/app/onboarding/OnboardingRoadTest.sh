#!/usr/bin/env bash
# The first launch end to end: the real application with a fresh home on a private X display with a
# window manager, driven with xdotool. The guide shows, its pages are clicked through, a matter
# folder is typed into the ready page's folder dialog, the note panel opens for that matter, and
# the next launch goes straight to work. Run it through ctest, which gives it its own session bus
# and display.
#   OnboardingRoadTest.sh QUILLANE_BINARY
set -u
app="$1"
source "$(dirname "$0")/../../support/app-road.sh"

settings_say_completed() {
    grep -A1 '"hasCompletedOnboarding"' "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" 2>/dev/null | grep -q true
}

smith="$work/Matters/013456 - SMITH John - Estate of"
mkdir -p "$smith/Correspondence"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
check "the application starts" within 20 owns_bus_name
check "a fresh home shows the welcome guide" within 20 visible_window '^Welcome to Quillane$'
guide="$(xdotool search --onlyvisible --name '^Welcome to Quillane$' | head -n 1)"

# Next, five times, by its place at the band's trailing end (the card is 580 wide).
height="$(xdotool getwindowgeometry "$guide" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')"
for _ in 1 2 3 4 5; do
    xdotool mousemove --window "$guide" 515 $((height - 32)) click 1
    sleep 0.4
done
# "Create a Test Note…" heads the ready page.
xdotool mousemove --window "$guide" 290 190 click 1
check "the ready page asks for a folder for the first note" within 10 visible_window '^Create a Test Note$'
sleep 0.5
xdotool type --delay 10 "$smith"
xdotool key Return
check "the note panel opens for that matter" within 15 visible_window '^New File Note — 013456 SMITH John$'
check "the guide has gone" bash -c "! xdotool search --onlyvisible --name '^Welcome to Quillane$' >/dev/null 2>&1"
check "onboarding is stored as completed" settings_say_completed

# The next launch.
kill "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
within 10 bash -c "! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner com.quillane.Quillane | grep -q true"
"$app" >>"$work/app.log" 2>&1 &
pids+=($!)
check "the application starts again" within 20 owns_bus_name
sleep 2
check "the guide does not return" bash -c "! xdotool search --onlyvisible --name '^Welcome to Quillane$' >/dev/null 2>&1"

finish
