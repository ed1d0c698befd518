#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs WarningBoxScreenTest on a virtual X display, on the window system's X
# platform rather than offscreen. Usage: warning-box-under-xvfb.sh TEST
set -uo pipefail
source "$(dirname "$0")/../xvfb-helpers.sh"
rerun_under_xvfb "$@"
QT_QPA_PLATFORM=xcb "$1"
