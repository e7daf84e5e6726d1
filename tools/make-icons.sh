#!/usr/bin/env bash
# Redraws the icons under icons/ from the drawing in config/icon_art.cpp (the same code that
# gives the running program its window and tray icon). Needs ImageMagick. Commit the result.
#   tools/make-icons.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target bramm-draw-icon >/dev/null
draw="$build/bin/bramm-draw-icon"
png() { "$draw" "$1" | convert -size "$1x$1" -depth 8 rgba:- "PNG32:$2"; }
png 32 icons/32x32.png
png 128 icons/128x128.png
png 256 icons/128x128@2x.png
png 32 icons/icon.png
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for s in 16 24 32 48 64 256; do png "$s" "$tmp/$s.png"; done
convert "$tmp"/16.png "$tmp"/24.png "$tmp"/32.png "$tmp"/48.png "$tmp"/64.png "$tmp"/256.png icons/icon.ico
ls -l icons
