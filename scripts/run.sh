#!/usr/bin/env bash
# Sets up and builds Kavrelund, then opens its main window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
app=build/Kavrelund/Kavrelund.app/Contents/MacOS/Kavrelund
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Kavrelund is built ($app), but there is no display to open its window on." >&2
    echo "Run this command from a desktop session, or set DISPLAY to a running X server." >&2
    exit 1
fi
exec "$app" "$@"
