#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and starts the installed program
# through its bin/ link. A decoy help file beside the link must not be the one
# the program opens: its help topic must come from the file beside the real
# executable.
# Usage: installed-under-xvfb.sh BUILD-DIR X11CLOSE
set -uo pipefail

build=$1
closer=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

link=$prefix/bin/zelcalc
[ -L "$link" ] || fail "bin/zelcalc is not a link"
[ "$(readlink "$link")" = ../lib/zelcalc/zelcalc ] || fail "bin/zelcalc points to $(readlink "$link")"
[ -x "$prefix/lib/zelcalc/zelcalc" ] || fail "no executable in lib/zelcalc"
[ -f "$prefix/lib/zelcalc/Zelcalc.HLP" ] || fail "no Zelcalc.HLP beside the executable"
[ -x "$prefix/bin/zelcalc-sim" ] || fail "no bin/zelcalc-sim"
[ -f "$prefix/lib/zelcalc/zelcalc-plots.so" ] || fail "no pictures' module in lib/zelcalc"
# The installed zelcalc-sim finds its pictures' module, not the build tree's.
"$prefix/bin/zelcalc-sim" --generations 20 --seed 1 --plot "$prefix/plot.svg" >/dev/null &&
    grep -q '<svg' "$prefix/plot.svg" || fail "the installed zelcalc-sim draws no plot"
if [ -d "$build/python/package/zelcalc" ]; then
    packages=$prefix/lib/python3/dist-packages
    [ -f "$packages/zelcalc/__init__.py" ] || fail "no Python package in lib/python3/dist-packages"
    (cd "$prefix" && PYTHONPATH=$packages /usr/bin/python3 -c \
        'import zelcalc; assert len(zelcalc.run_study(generations=10, runs=2, seed=1).runs) == 2') ||
        fail "the installed Python package does not run a study"
fi

cat >"$prefix/bin/Zelcalc.HLP" <<'HTML'
<html><head><title>Decoy Help</title></head><body><!-- topic 10 --><p>decoy</p></body></html>
HTML

"$(dirname "$0")/open-help-and-close.sh" "$link" "$closer" || exit 1
# Without a display, the installed program names itself as it was started.
"$(dirname "$0")/../app/no-display.sh" "$link" || exit 1
echo "installed program started through bin/zelcalc and used lib/zelcalc/Zelcalc.HLP"
