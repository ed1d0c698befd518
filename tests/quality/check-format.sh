#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file differs from what clang-format would make of it.
set -euo pipefail
clang_format=$1
cd "$2"
find model engine fastmodel replay study records reports plots output window help hints app sim python tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null |
    sort | xargs "$clang_format" --dry-run --Werror
