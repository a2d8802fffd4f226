#!/bin/sh
# Reads the window through the accessibility bus, as a screen reader would: the program
# runs on an X server and a session bus of its own, with Qt's AT-SPI bridge on, and
# accessible_names.py walks its main window and its Options dialog.
# Usage: accessible-names-test.sh PROGRAM   (scripts/bootstrap installs what it needs)
set -eu
program=$1
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${SABLEWICK_A11Y_INNER:-}" ]; then
    export SABLEWICK_A11Y_INNER=1
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- sh "$0" "$program"
fi

home=$(mktemp -d)
launcher=
app=
finish() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$launcher" ] && kill "$launcher" 2>/dev/null || true
    rm -rf "$home"
}
trap finish EXIT

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
# The accessibility bus is up once the launcher answers for it.
tries=0
until gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "no accessibility bus" >&2; exit 1; }
    sleep 0.1
done

: > "$home/clip.mp4" # a row, so that Convert asks for the folder
XDG_CONFIG_HOME=$home QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    QT_ACCESSIBILITY=1 "$program" -add "$home/clip.mp4" &
app=$!
/usr/bin/python3 "$here/accessible_names.py"
