#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file lacks the licence line in its first two lines.
set -euo pipefail
cd "$1"
missing=$(find model engine fastmodel replay study records reports plots output window help hints app sim python tests bench dist \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' -o -name CMakeLists.txt \
    -o -path 'dist/cluster/*' \) |
    sort | while read -r file; do
        head -2 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$file"
    done)
[ -z "$missing" ] || { echo "no SPDX licence line in:" $missing >&2; exit 1; }
echo "every source file names its licence"
