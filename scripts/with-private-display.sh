#!/usr/bin/env bash
# Runs a command on an X display of its own (a fresh Xvfb): every test process, so GUI tests
# that run in parallel never take each other's keyboard focus or windows, and the build's LV2
# turtle step, so the build never depends on a display someone else runs.
set -uo pipefail

dir="$(mktemp -d)"
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT

if ! read -r -t 30 number < "$dir/display"; then
    echo "with-private-display: Xvfb did not start" >&2
    exit 1
fi

DISPLAY=":$number" "$@"
