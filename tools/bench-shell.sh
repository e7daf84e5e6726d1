#!/usr/bin/env bash
# Prints the shell's figures under Xvfb, each beside a baseline measured in the same run:
#  - memory: PSS (and RSS) of the application and all its processes with main, the selector and
#    the four widgets open, against the same application and six windows with one web process
#    each (BRAMM_BENCH_UNSHARED); also the floor, one empty view of a bare WebKitGTK program;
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
# set_size PID: "PSS RSS" in MB of the process and everything it started.
set_size() {
  local pss=0 rss=0 pid p r
  for pid in $(tree_of "$1"); do
    read -r p r < <(awk '/^Pss:/ {p = $2} /^Rss:/ {r = $2} END {print p + 0, r + 0}' \
      "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0 0)
    pss=$((pss + ${p:-0})) rss=$((rss + ${r:-0}))
  done
  echo "$(echo "scale=1; $pss / 1024" | bc) $(echo "scale=1; $rss / 1024" | bc)"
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
  wait_for 10 flock -n "$TMPDIR/com.vennok.tavrickbramm-$(id -u)/com.vennok.tavrickbramm.lock" true || true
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
# open_six LABEL: with the application just launched, measures the dashboard alone, then opens
# the selector (request file) and the four widgets (tray menu) and measures all six.
open_six() {
  wait_for 30 has_window TavrickBRAMM || die "no dashboard"
  sleep 5
  read -r "${1}_one_pss" "${1}_one_rss" <<<"$(set_size "$LAUNCHED")"
  : >"$BRAMM_HOME/session-env/tauri-selection-request"
  wait_for 10 has_window "Select Project" || die "no selector"
  ours=$(xdotool search --name '^tray-1$' | head -n1)
  xdotool mousemove --window "$ours" 12 12 click 3
  sleep 0.6
  for _ in 1 2 3 4 5 6 7; do xdotool key Down; done
  xdotool key Return
  for t in "Turn Count" "Hook Status" "Quick Actions" "Bramm"; do wait_for 10 has_window "$t" || die "no $t"; done
  sleep 6
  read -r "${1}_six_pss" "${1}_six_rss" <<<"$(set_size "$LAUNCHED")"
  printf -v "${1}_procs" '%s' "$(tree_of "$LAUNCHED" | wc -l)"
}

# The baseline: the same application and windows, each view with a web process of its own.
BRAMM_BENCH_UNSHARED=1 launch "$WORK/mem-base.log" "$APP"
open_six base
stop_group "$LAUNCHED"

# The floor: a bare WebKitGTK program with one empty view.
launch "$WORK/mem-floor.log" "$BASELINE" 1 about:blank
wait_for 30 bash -c "wmctrl -l | grep -q ' baseline 0$'" || die "no floor window"
sleep 8
read -r floor_pss floor_rss <<<"$(set_size "$LAUNCHED")"
stop_group "$LAUNCHED"

launch "$WORK/mem-app.log" "$APP"
APP_PID=$LAUNCHED
open_six app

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

ratio() { echo "scale=3; $1 / $2" | bc; }
per_window=$(echo "scale=1; ($app_six_pss - $app_one_pss) / 5" | bc)
echo "memory: six windows ${app_six_pss} MB PSS (${app_six_rss} MB RSS) in ${app_procs} processes; the dashboard alone ${app_one_pss} MB PSS"
echo "memory: baseline, the same six windows with a web process each: ${base_six_pss} MB PSS (${base_six_rss} MB RSS) in ${base_procs} processes"
echo "memory: ratio $(ratio "$app_six_pss" "$base_six_pss") PSS (goal <= 0.4), $(ratio "$app_six_rss" "$base_six_rss") RSS; ${per_window} MB PSS per window after the first (goal <= 20)"
echo "memory: floor, a bare WebKitGTK program with one empty view: ${floor_pss} MB PSS = $(ratio "$floor_pss" "$base_six_pss") of the baseline"
echo "start: first page call after ${app_start} ms; bare WebKitGTK window ${base_start} ms; ratio $(ratio "$app_start" "$base_start") (goal <= 1.2)"
echo "idle: ${idle} % of one core over ${IDLE_SECONDS} s with every window hidden (goal < 1)"
