#!/usr/bin/env bash
# Starts the application under a private Xvfb (with openbox and a tray) on a small fixture data
# directory, saves a screenshot of the dashboard and says where; stops everything it started.
#   tools/run-headless.sh [BUILD_DIR] [SECONDS]   (SECONDS: how long to keep it running, default 0)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
keep=${2:-0}
app="$build/bin/tavrickbramm"
[ -x "$app" ] || { echo "run-headless: $app is not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bramm-run.XXXXXX")
pids=()
stop() {
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true; done
  sleep 0.5
  for pid in "${pids[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT

home="$work/home"
mkdir -p "$work/run" "$work/tmp"
chmod 700 "$work/run"
bash tools/demo-fixture.sh "$home" "$work/projects"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype pixel --width 80 --heighttype pixel --height 32 >/dev/null 2>&1 &
pids+=($!)
sleep 1

unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
BRAMM_HOME="$home" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
  setsid "$app" >"$work/app.log" 2>&1 &
pids+=($!)

for _ in $(seq 200); do wmctrl -l 2>/dev/null | grep -q ' TavrickBRAMM$' && break; sleep 0.1; done
wmctrl -l | grep -q ' TavrickBRAMM$' || { echo "run-headless: the dashboard did not appear" >&2; cat "$work/app.log" >&2; exit 1; }
sleep 4 # let the page render its first data
shot="$build/screenshot-dashboard.png"
import -window root "$shot"
echo "Dashboard screenshot: $shot"
[ "$keep" -gt 0 ] && { echo "running on $DISPLAY for $keep s"; sleep "$keep"; }
exit 0
