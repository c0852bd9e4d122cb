#!/usr/bin/env bash
# Started from a Wayland desktop (its entry, login, D-Bus activation or a terminal there), the real
# application comes up as an X11 client of the session's XWayland, here the private Xvfb display,
# unless the user chose a platform themselves. Run it through ctest, which gives it its own session
# bus and display.
#   WaylandSessionRoadTest.sh QUILLANE_LAUNCHER QUILLANE_APPLICATION
set -u
launcher="$1"
application="$2"
source "$(dirname "$0")/../../support/app-road.sh"

# The Wayland side of the session: a headless compositor where one is installed (Qt, with its Wayland
# platform installed, would take it), else only the session's variables.
wayland_socket=wayland-quillane-test
if command -v weston >/dev/null 2>&1; then
    weston --backend=headless-backend.so --socket="$wayland_socket" --idle-time=0 >"$work/weston.log" 2>&1 &
    pids+=("$!")
    within 10 test -S "$XDG_RUNTIME_DIR/$wayland_socket" || echo "weston did not start: $(cat "$work/weston.log")"
fi

cat > "$XDG_CONFIG_HOME/quillane/com.quillane.Quillane.json" <<JSON
{"hasCompletedOnboarding": {"bool": true}}
JSON

# run_in_session PROGRAM QT_QPA_PLATFORM...: starts the program as a Wayland session would, waits
# until it runs, ends it and leaves its log in $work/run.log.
run_in_session() {
    local program="$1" platform="$2"
    : >"$work/run.log"
    (
        unset QT_QPA_PLATFORM
        [ -n "$platform" ] && export QT_QPA_PLATFORM="$platform"
        export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$wayland_socket"
        exec "$program" >>"$work/run.log" 2>&1
    ) &
    local pid=$!
    pids+=("$pid")
    within 20 owns_bus_name
    within 10 grep -q "Running on the" "$work/run.log"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    within 10 bash -c "! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner com.quillane.Quillane 2>/dev/null | grep -q true"
    cat "$work/run.log" >>"$work/app.log"
}

for program in "$launcher" "$application"; do
    name="$(basename "$program")"
    run_in_session "$program" ""
    check "$name in a Wayland session comes up on X11" grep -q "Running on the xcb platform" "$work/run.log"
    run_in_session "$program" offscreen
    check "$name keeps the platform the user chose" grep -q "Running on the offscreen platform" "$work/run.log"
done

finish
