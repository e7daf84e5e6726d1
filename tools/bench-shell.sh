#!/usr/bin/env bash
# Prints the shell's figures under Xvfb, each beside a baseline measured in the same run:
#  - memory: PSS of the application and all its processes with main, the selector and the four
#    widgets open, against the same six windows with one web process each (bramm-webkit-baseline);
#  - start: process start to the page's first call, against a bare WebKitGTK window of ours;
#  - idle: CPU of the application over IDLE_SECONDS (default 60) with every window hidden.
#   tools/bench-shell.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/app/lib.sh" "${1:-$root/build}"
BASELINE="$BUILD/bin/bramm-webkit-baseline"
IDLE_SECONDS=${IDLE_SECONDS:-60}
app_setup tray

tree_of() { descendants "$1"; }
pss_mb() {
  local total=0 pid kb
  for pid in $(tree_of "$1"); do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo "scale=1; $total / 1024" | bc
}
cpu_ticks() {
  local total=0 pid t
  for pid in $(tree_of "$1"); do
    t=$(awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$pid/stat" 2>/dev/null || echo 0)
    total=$((total + ${t:-0}))
  done
  echo "$total"
}
stop_group() {
  local pids
  pids=$(descendants "$1")
  kill -TERM -- "-$1" 2>/dev/null || true
  for pid in $pids; do kill -TERM "$pid" 2>/dev/null || true; done
  wait_for 10 bash -c "! kill -0 $1 2>/dev/null" || kill -KILL -- "-$1" 2>/dev/null || true
  for pid in $pids; do wait_for 5 bash -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true; done
  # The next launch must find the single-instance lock free, or it would hand over and exit.
  wait_for 10 flock -n "$XDG_RUNTIME_DIR/com.vennok.tavrickbramm-$(id -u).lock" true || true
  sleep 1
}
launch() { # launch LOG COMMAND...: in a group of its own; sets LAUNCHED
  BRAMM_BENCH_MARKS=1 setsid "${@:2}" >"$1" 2>&1 &
  LAUNCHED=$!
  GROUPS_STARTED+=($LAUNCHED)
}
first_call() { # first_call LOG: waits for the start mark and prints it
  wait_for 30 grep -q first-page-call-ms "$1" || die "no start mark in $1"
  awk '/first-page-call-ms/ {print $2; exit}' "$1"
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# --- start ------------------------------------------------------------------------------------
app_starts=() base_starts=()
for round in 1 2 3; do
  launch "$WORK/start-app-$round.log" "$APP"
  app_starts+=("$(first_call "$WORK/start-app-$round.log")")
  stop_group "$LAUNCHED"
  launch "$WORK/start-base-$round.log" "$BASELINE" 1
  base_starts+=("$(first_call "$WORK/start-base-$round.log")")
  stop_group "$LAUNCHED"
done
app_start=$(printf '%s\n' "${app_starts[@]}" | median)
base_start=$(printf '%s\n' "${base_starts[@]}" | median)

# --- memory -----------------------------------------------------------------------------------
launch "$WORK/mem-app.log" "$APP"
APP_PID=$LAUNCHED
wait_for 30 has_window TavrickBRAMM || die "no dashboard"
sleep 5
app_one=$(pss_mb "$APP_PID")
: >"$BRAMM_HOME/session-env/tauri-selection-request"
wait_for 10 has_window "Select Project" || die "no selector"
ours=$(xdotool search --name '^tray-1$' | head -n1)
xdotool mousemove --window "$ours" 12 12 click 3
sleep 0.6
for _ in 1 2 3 4 5 6 7; do xdotool key Down; done
xdotool key Return
for t in "Turn Count" "Hook Status" "Quick Actions" "Bramm"; do wait_for 10 has_window "$t" || die "no $t"; done
sleep 6
app_six=$(pss_mb "$APP_PID")
app_procs=$(tree_of "$APP_PID" | wc -l)

# --- idle (every window hidden) -----------------------------------------------------------------
xdotool mousemove --window "$ours" 12 12 click 3
sleep 0.6
for _ in 1 2 3 4 5 6 7 8; do xdotool key Down; done
xdotool key Return
# Without a page to ask, the dashboard and the selector are minimized (the widgets are hidden).
for t in TavrickBRAMM "Select Project"; do xdotool windowminimize "$(window_id "$t")"; done
sleep 3
before=$(cpu_ticks "$APP_PID")
sleep "$IDLE_SECONDS"
after=$(cpu_ticks "$APP_PID")
idle=$(echo "scale=3; 100 * ($after - $before) / $(getconf CLK_TCK) / $IDLE_SECONDS" | bc)
stop_group "$APP_PID"

launch "$WORK/mem-base.log" "$BASELINE" 6
wait_for 30 bash -c "[ \$(wmctrl -l | grep -c ' baseline ') -eq 6 ]" || die "baseline windows missing"
first_call "$WORK/mem-base.log" >/dev/null
sleep 11
base_six=$(pss_mb "$LAUNCHED")
base_procs=$(tree_of "$LAUNCHED" | wc -l)
stop_group "$LAUNCHED"

per_window=$(echo "scale=1; ($app_six - $app_one) / 5" | bc)
echo "memory: six windows ${app_six} MB PSS in ${app_procs} processes (one window: ${app_one} MB); baseline ${base_six} MB in ${base_procs} processes"
echo "memory: ratio $(echo "scale=3; $app_six / $base_six" | bc) (goal <= 0.4); ${per_window} MB per window after the first (goal <= 20)"
echo "start: first page call after ${app_start} ms; bare WebKitGTK window ${base_start} ms; ratio $(echo "scale=3; $app_start / $base_start" | bc) (goal <= 1.2)"
echo "idle: ${idle} % of one core over ${IDLE_SECONDS} s with every window hidden (goal < 1)"
