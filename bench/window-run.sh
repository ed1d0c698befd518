#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmark of the calculator's window under Xvfb with the real clock.
#  1. window_run_bench: seconds per generation of a continuous run, share of a
#     core while running and while held, group-view repaint at tick 599.
#  2. The real program, clicked with xdotool: share of a core while running
#     and while paused, from the process's CPU times in /proc.
#  With --beside-a-study, window_run_bench runs with the convergence view
#  open and a study on every CPU but one, and the program is started with
#  the view open.
# Usage: bench/window-run.sh [BUILD-DIR] [GENERATIONS] [--beside-a-study]   (default build, 6)
set -euo pipefail

if [ -z "${ZELCALC_BENCH_UNDER_XVFB:-}" ]; then
    export ZELCALC_BENCH_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

build=${1:-build}
generations=${2:-6}
study=${3:-}
app=$build/app/zelcalc
bench=$build/bench/window_run_bench
closer=$build/tests/app/x11close

echo "== window_run_bench ($generations generations)"
"$bench" "$generations" $study 2>/dev/null

echo "== the program ($app)"
"$app" ${study:+--convergence} 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Calculator For Ulmora$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Share of one core used by the program over `seconds`.
share() {
    local seconds=$1 before after
    before=$(cpu_ticks)
    sleep "$seconds"
    after=$(cpu_ticks)
    awk -v d=$((after - before)) -v hz="$ticks" -v s="$seconds" \
        'BEGIN { printf "%.2f %%", 100 * d / hz / s }'
}

xdotool mousemove --window "$window" 44 292 click 1  # Start Continuous Run
sleep 1
echo "share of a core while running: $(share 20)"
xdotool mousemove --window "$window" 220 292 click 1  # Pause
sleep 1
echo "share of a core while paused: $(share 20)"
xdotool mousemove --window "$window" 220 292 click 1  # Resume
sleep 1
xdotool mousemove --window "$window" 308 292 click 1  # Noetic Groups
sleep 1
echo "share of a core in the group view: $(share 10)"
if [ -x "$closer" ]; then
    "$closer" "$window"
else
    kill "$pid"
fi
wait "$pid" || true
trap - EXIT
