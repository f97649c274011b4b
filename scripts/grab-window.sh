#!/usr/bin/env bash
# Makes the pictures of the main window in docs/, one PNG per pane
# (docs/accounts-pane.png is the one the README shows), without a display.
# Run it again whenever the window changes.
#
#   scripts/grab-window.sh [--all] [BUILD_FOLDER]
#
# --all adds a picture of every tab of the Accounts pane. BUILD_FOLDER is
# ./build by default; when it has not been configured yet, the set-up script
# installs what is missing and builds it first.
set -euo pipefail
cd "$(dirname "$0")/.."
all=()
if [ "${1:-}" = "--all" ]; then
    all=(--all)
    shift
fi
build=${1:-build}
if [ ! -f "$build/build.ninja" ]; then
    if [ "$build" != build ]; then
        echo "grab-window.sh: $build is not a configured build folder" >&2
        exit 1
    fi
    scripts/setup.sh
fi
cmake --build "$build" --target kav_grab
QT_QPA_PLATFORM=offscreen "$build/helpers/grab/kav_grab" "${all[@]}" docs
echo "Pictures written to docs/"
