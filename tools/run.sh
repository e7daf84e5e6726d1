#!/usr/bin/env bash
# Starts the application on the user's display, or under Xvfb with a screenshot when there is none.
set -euo pipefail
build=${1:-build}
app="$build/bin/tavrickbramm"
if [ ! -x "$app" ]; then
  echo "The desktop application is not built yet; $build/bin/bramm-invoke answers the commands:"
  echo "  $build/bin/bramm-invoke get_hook_status"
  exit 0
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$app"
fi
exec bash tools/run-headless.sh "$build"
