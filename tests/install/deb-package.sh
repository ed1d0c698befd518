#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, checks its contents and desktop files, and runs
# zelcalc-sim from it. In CI (CI=true, as root) it also installs the package
# with apt-get, runs the installed programs and removes the package again.
# Usage: deb-package.sh BUILD-DIR SOURCE-DIR X11CLOSE
set -uo pipefail

build=$1
source=$2
closer=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/zelcalc_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 qt6-qpa-plugins fonts-liberation; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "the package does not unpack"
for path in usr/bin/zelcalc usr/bin/zelcalc-sim usr/lib/zelcalc/zelcalc usr/lib/zelcalc/Zelcalc.HLP \
    usr/lib/zelcalc/zelcalc-plots.so \
    usr/share/applications/zelcalc.desktop usr/share/metainfo/io.github.zelcalc.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/zelcalc.svg usr/share/icons/hicolor/48x48/apps/zelcalc.png \
    usr/share/man/man1/zelcalc.1 usr/share/man/man1/zelcalc-sim.1 usr/share/doc/zelcalc/copyright \
    usr/share/doc/zelcalc/cluster.md; do
    [ -e "$root/$path" ] || [ -L "$root/$path" ] || fail "the package lacks /$path"
done
for script in zelcalc-study.sbatch zelcalc-merge.sbatch zelcalc-study-parallel; do
    [ -x "$root/usr/share/zelcalc/cluster/$script" ] ||
        fail "the package lacks the executable /usr/share/zelcalc/cluster/$script"
done

python_module=false
[ -d "$build/python/package/zelcalc" ] && python_module=true
if $python_module; then
    [ -e "$root/usr/lib/python3/dist-packages/zelcalc/__init__.py" ] ||
        fail "the package lacks the Python package zelcalc"
    for needed in python3-numpy python3-pandas; do
        grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
    done
    # Debian's interpreter loads the packaged module, whichever python3 built it.
    (cd / && PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
        'import zelcalc; zelcalc.run_study(generations=10, seed=1, progress=False)') ||
        fail "Debian's python3 does not run the package's zelcalc"
fi

grep -qx 'License: GPL-3.0-or-later' "$root/usr/share/doc/zelcalc/copyright" ||
    fail "the package's copyright does not name the licence"
desktop-file-validate "$root/usr/share/applications/zelcalc.desktop" || fail "desktop file invalid"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.zelcalc.metainfo.xml" ||
    fail "metainfo invalid"

"$root/usr/bin/zelcalc-sim" --help | grep -q -- '--generations' || fail "zelcalc-sim --help from the package"
"$root/usr/bin/zelcalc-sim" --generations 20 --seed 1 --plot "$work/plot.png" >/dev/null &&
    [ -s "$work/plot.png" ] || fail "zelcalc-sim --plot from the package"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/lib/zelcalc/zelcalc" --version)" = \
    "zelcalc $(dpkg-deb -f "$deb" Version)" ] || fail "zelcalc --version from the package"

if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install"; }
    status=0
    /usr/bin/zelcalc-sim --help | grep -q -- '--generations' || status=1
    /usr/bin/zelcalc-sim --generations 1000 --seed 1 | grep -q '1000' || status=1
    [ -f /usr/lib/zelcalc/Zelcalc.HLP ] || status=1
    "$source/tests/app/no-display.sh" /usr/bin/zelcalc >/dev/null 2>&1 || status=1
    "$source/tests/install/open-help-and-close.sh" /usr/bin/zelcalc "$closer" || status=1
    if $python_module; then
        (cd / && /usr/bin/python3 -c 'import zelcalc; zelcalc.run_study(generations=10, seed=1)') ||
            status=1
    fi
    apt-get remove -y -qq zelcalc >/dev/null 2>&1
    [ "$status" -eq 0 ] || fail "the package installed with apt-get does not run"
    echo "installed with apt-get, ran zelcalc-sim and zelcalc, removed"
fi
echo "package $(basename "$deb") checked"
