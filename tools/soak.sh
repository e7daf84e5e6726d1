#!/usr/bin/env bash
# Soak: runs the application under Xvfb as a user starts it for SOAK_MINUTES (default 20),
# showing, hiding and toggling every window in a loop while the turn count changes (written the
# way the hook scripts write it), and prints the web-process crashes and the PSS of the whole
# process tree: each minute, then the first figure after the warm-up, the last, and their ratio.
#   tools/soak.sh [BUILD_DIR]        (make soak)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/app/lib.sh" "${1:-$root/build}"
source "$root/tools/shell-measure.sh"
SOAK_MINUTES=${SOAK_MINUTES:-20}
WARMUP_MINUTES=${WARMUP_MINUTES:-3}
app_setup tray

turns=0
count_turn() { # one hook round: the counter, the stamps, an activity line and a trend point
  bash "$root/tools/hook-standin.sh" --dir "$BRAMM_HOME" --turns "$turns" >/dev/null
  turns=$(((turns + 1) % 33)) # through every band and the mascot's storm, then again
}
count_turn

launch "$WORK/app.log" "$APP"
APP_PID=$LAUNCHED
APP_LOG="$WORK/app.log"
wait_for 30 has_window TavrickBRAMM || die "no dashboard"
render_path=$(awk '/^render-path / {sub(/^render-path /, ""); print; exit}' "$APP_LOG")
echo "soak: ${SOAK_MINUTES} min, rendering ${render_path:-unknown}"

declare -A seen=() # web process id -> 1 while alive, 0 once it ended
crashes=0
check_web_processes() {
  local pid
  kill -0 "$APP_PID" 2>/dev/null || die "the application ended"
  for pid in $(web_process_pids "$APP_PID"); do seen[$pid]=1; done
  for pid in "${!seen[@]}"; do
    if [ "${seen[$pid]}" = 1 ] && ! kill -0 "$pid" 2>/dev/null; then
      seen[$pid]=0
      crashes=$((crashes + 1))
      log "web process $pid ended while the application runs"
    fi
  done
}

widgets=("Turn Count" "Hook Status" "Quick Actions" "Bramm") # in the tray menu's order
is_gone() { ! wmctrl -l | grep -q " $1\$"; }
shown() { wait_for 10 has_window "$1" || die "$1 was not shown"; }
hidden() { wait_for 10 is_gone "$1" || die "$1 was not hidden"; }
# pick N CHECK TITLE: picks the Nth tray item until CHECK (has_window or is_gone) holds for the
# window TITLE; a pick lost because the menu opened late on a busy machine is tried again.
pick() {
  local try
  for try in 1 2 3; do
    tray_menu_pick "$1"
    wait_for 10 "$2" "$3" && return 0
    xdotool key Escape
    log "tray item $1 had no effect on $3; again"
  done
  die "tray item $1: $2 $3 never held"
}

# One cycle, about 40 s: every window shown, hidden and toggled, the count moving between steps.
cycle() {
  local i
  pick 7 has_window "${widgets[0]}" # Show All Widgets
  for i in 1 2 3; do shown "${widgets[$i]}"; done
  sleep 1
  count_turn
  for i in 0 1 2 3; do pick $((i + 3)) is_gone "${widgets[$i]}"; done # Toggle each: hides it
  count_turn
  for i in 0 1 2 3; do pick $((i + 3)) has_window "${widgets[$i]}"; done # and shows it again
  sleep 1
  pick 8 is_gone "${widgets[0]}" # Hide All Widgets
  for i in 1 2 3; do hidden "${widgets[$i]}"; done
  : >"$BRAMM_HOME/session-env/tauri-selection-request" # the selector, shown by the poller
  shown "Select Project"
  sleep 1
  xdotool windowminimize "$(window_id "Select Project")"
  xdotool windowminimize "$(window_id TavrickBRAMM)"
  sleep 1
  count_turn
  tray_menu_pick 1 # Show Dashboard
  wait_for 10 bash -c "! xprop -id $(window_id TavrickBRAMM) _NET_WM_STATE | grep -q HIDDEN" ||
    die "the dashboard was not shown again"
  check_web_processes
}

start=$(date +%s)
end=$((start + SOAK_MINUTES * 60))
next_sample=$start
minute=0
first_pss="" first_heap="" max_heap="" cycles=0
while [ "$(date +%s)" -lt "$end" ]; do
  if [ "$(date +%s)" -ge "$next_sample" ]; then
    pss=$(tree_smaps Pss "$APP_PID")
    heap=$(tree_smaps Pss_Anon "$APP_PID")
    echo "soak: minute $minute: ${pss} MB PSS (heap ${heap}), $(web_process_pids "$APP_PID" | wc -w) web process(es), turn count $turns, $cycles cycles, $crashes web-process crash(es)"
    if [ "$minute" -ge "$WARMUP_MINUTES" ]; then
      [ -z "$first_pss" ] && first_pss=$pss first_heap=$heap
      [ "$(echo "$heap > ${max_heap:-0}" | bc)" = 1 ] && max_heap=$heap
    fi
    minute=$((minute + 1))
    next_sample=$((start + minute * 60))
  fi
  cycle
  cycles=$((cycles + 1))
done
check_web_processes
last_pss=$(tree_smaps Pss "$APP_PID")
last_heap=$(tree_smaps Pss_Anon "$APP_PID")
first_pss=${first_pss:-$last_pss} first_heap=${first_heap:-$last_heap}
echo "soak: $cycles cycles in $(( ($(date +%s) - start) / 60 )) min; web-process crashes: $crashes (goal 0); web processes seen: ${#seen[@]}"
echo "soak: PSS after ${WARMUP_MINUTES} min ${first_pss} MB, at the end ${last_pss} MB, ratio $(echo "scale=3; $last_pss / $first_pss" | bc) (goal: flat)"
echo "soak: heap (anonymous PSS) after ${WARMUP_MINUTES} min ${first_heap} MB, at the end ${last_heap} MB, ratio $(echo "scale=3; $last_heap / $first_heap" | bc); highest sample ${max_heap:-$last_heap} MB"
stop_group "$APP_PID"
[ "$crashes" = 0 ]
