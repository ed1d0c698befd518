#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs COMMAND on a virtual X display of its own. The server picks a free
# display number itself (-displayfd), so that tests running side by side
# never start two servers on one number, as xvfb-run -a can when it races.
# Usage: on-own-xvfb.sh COMMAND [ARG ...]
set -uo pipefail
folder=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>"$folder/log" &
server=$!
for _ in $(seq 200); do
    [ -s "$folder/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
display=$(head -n 1 "$folder/display" 2>/dev/null)
if [ -z "$display" ]; then
    echo "on-own-xvfb: Xvfb did not start: $(cat "$folder/log")" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
