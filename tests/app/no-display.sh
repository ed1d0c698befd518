#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without a display the calculator says so plainly, ends with a failure
# status, says that a virtual display shows nothing to a person, and names a
# command that starts it again from where it was started: the path it was
# started by, relative or not, or its bare name when found on the PATH. Also
# when the display it is given cannot be reached. Usage: no-display.sh ZELCALC
set -uo pipefail
app=$1
name=$(basename "$app")
folder=$(cd "$(dirname "$app")" && pwd)
parent=$(dirname "$folder")
sub=$(basename "$folder")
path_dir=$(mktemp -d)
trap 'rm -rf "$path_dir"' EXIT
ln -s "$folder/$name" "$path_dir/zelcalc"
mkdir "$path_dir/a folder"
ln -s "$folder/$name" "$path_dir/a folder/zelcalc"

# The message's command, from the line after "from a terminal there:".
named_command() {
    sed -n '/from a terminal there:/{n;s/^    //;p;q}' <<<"$1"
}

# check WHAT FOLDER EXPECTED-COMMAND ENV-ARGUMENT... COMMAND...: runs the
# command in FOLDER with the environment changed as given.
check() {
    local what=$1 dir=$2 expected=$3
    shift 3
    local output status command
    output=$(cd "$dir" && env "$@" 2>&1)
    status=$?
    [ "$status" -ne 0 ] || { echo "FAIL ($what): status 0" >&2; exit 1; }
    grep -q "no display" <<<"$output" || { echo "FAIL ($what): $output" >&2; exit 1; }
    grep -q "graphical desktop" <<<"$output" || { echo "FAIL ($what): $output" >&2; exit 1; }
    grep -q "virtual display such as xvfb-run's shows nothing to a person" <<<"$output" ||
        { echo "FAIL ($what): nothing said of a virtual display: $output" >&2; exit 1; }
    command=$(named_command "$output")
    [ "$command" = "$expected" ] ||
        { echo "FAIL ($what): names '$command', not '$expected'" >&2; exit 1; }
    # The command named starts the same program from the same folder.
    local version
    version=$(cd "$dir" && env PATH="$PATH_FOR_CHECK" bash -c "$command --version") ||
        { echo "FAIL ($what): '$command' does not run from $dir" >&2; exit 1; }
    [ "$version" = "$("$app" --version)" ] ||
        { echo "FAIL ($what): '$command' is another program: $version" >&2; exit 1; }
}

no_display=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
PATH_FOR_CHECK=$PATH
#     what                    folder    command named      environment and command
check "absolute path"         /         "$folder/$name"    "${no_display[@]}" "$folder/$name"
check "path from its parent"  "$parent" "$sub/$name"       "${no_display[@]}" "$sub/$name"
check "path from its folder"  "$folder" "./$name"          "${no_display[@]}" "./$name"
check "path with a space"    "$path_dir" "'a folder/zelcalc'" "${no_display[@]}" "a folder/zelcalc"
PATH_FOR_CHECK=$path_dir:$PATH
check "name on the PATH"      /         zelcalc            "${no_display[@]}" PATH="$path_dir:$PATH" zelcalc
PATH_FOR_CHECK=$PATH
check "display unreachable"   /         "$folder/$name"    -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4095 "$folder/$name"
echo "every case explained, with a command that works"
