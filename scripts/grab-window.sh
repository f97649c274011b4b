#!/usr/bin/env bash
# Makes the pictures of the main window in docs/, one PNG per pane
# (docs/accounts-pane.png is the one the README shows), without a display.
# Run it again whenever the window changes.
#
#   scripts/grab-window.sh [--all] [--windows] [BUILD_FOLDER]
#
# --all adds a picture of every tab of the Accounts pane, --windows one of every
# other window (set-up windows, sheets, dialogs) and each of its tabs. BUILD_FOLDER is
# ./build by default; when it has not been configured yet, the set-up script
# installs what is missing and builds it first.
set -euo pipefail
cd "$(dirname "$0")/.."
all=()
while [ "${1:-}" = "--all" ] || [ "${1:-}" = "--windows" ]; do
    all+=("$1")
    shift
done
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
