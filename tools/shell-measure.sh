# Measuring the running application, shared by tools/bench-shell.sh and tools/soak.sh. Source it
# after tests/app/lib.sh (which gives descendants, wait_for, window_id, has_window and the
# display).

# launch LOG COMMAND...: starts the command in a process group of its own with the start mark
# on; sets LAUNCHED.
launch() {
  BRAMM_BENCH_MARKS=1 setsid "${@:2}" >"$1" 2>&1 &
  LAUNCHED=$!
  GROUPS_STARTED+=($LAUNCHED)
}

# first_call LOG: waits for the start mark and prints it (ms from process start).
first_call() {
  wait_for 30 grep -q first-page-call-ms "$1" || die "no start mark in $1"
  awk '/first-page-call-ms/ {print $2; exit}' "$1"
}

# stop_group PID: ends the launched program and everything it started.
stop_group() {
  local pids pid
  pids=$(descendants "$1")
  kill -TERM -- "-$1" 2>/dev/null || true
  for pid in $pids; do kill -TERM "$pid" 2>/dev/null || true; done
  wait_for 10 bash -c "! kill -0 $1 2>/dev/null" || kill -KILL -- "-$1" 2>/dev/null || true
  for pid in $pids; do wait_for 5 bash -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true; done
  # The next launch must find the single-instance lock free, or it would hand over and exit.
  wait_for 10 flock -n "$TMPDIR/com.vennok.tavrickbramm-$(id -u)/com.vennok.tavrickbramm.lock" true || true
  sleep 1
}

# smaps_sum FIELD PID...: one field of smaps_rollup summed over the processes, in MB.
smaps_sum() {
  local field=$1 pid total=0 p
  shift
  for pid in "$@"; do
    p=$(awk -v f="$field:" '$1 == f {print $2; exit}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${p:-0}))
  done
  echo "scale=1; $total / 1024" | bc
}

# tree_smaps FIELD PID: one field of smaps_rollup summed over the process and everything it
# started, in MB. Pss is what the tree costs; Pss_Anon its anonymous part (heaps, JS engine,
# decoded images), which other programs' use of the same libraries does not move.
tree_smaps() {
  # shellcheck disable=SC2046 # one process id a word
  smaps_sum "$1" $(descendants "$2")
}

# tree_ticks PID: CPU clock ticks used so far by the process and everything it started.
tree_ticks() {
  local total=0 pid t
  for pid in $(descendants "$1"); do
    t=$(awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$pid/stat" 2>/dev/null || echo 0)
    total=$((total + ${t:-0}))
  done
  echo "$total"
}

# tree_cpu_percent PID SECONDS: the tree's CPU over the next SECONDS, in % of one core. Ticks of
# processes that end meanwhile are lost, so this reads low rather than high if one does.
tree_cpu_percent() {
  local before after
  before=$(tree_ticks "$1")
  sleep "$2"
  after=$(tree_ticks "$1")
  echo "scale=1; 100 * ($after - $before) / $(getconf CLK_TCK) / $2" | bc | sed 's/^\./0./'
}

# where_it_goes PID: one line per process of the tree: its role and PSS in MB, split into heap
# (anonymous memory), files (code, fonts and other mapped files) and shared buffers (memory
# shared between the processes: painted pages on their way to the window). Within the heap, the
# blocks of 1.5 MB or more outside the large reservations (the JavaScript engine's) are named:
# a decoded image or a canvas bitmap takes one such block (a 1024 x 1024 image, one of 4 MB).
where_it_goes() {
  local pid comm role
  for pid in $(descendants "$1"); do
    comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
    case "$comm" in
      WebKitWebProces*) role="web process" ;;
      WebKitNetworkPr*) role="network process" ;;
      *) if [ "$pid" = "$1" ]; then role="UI process"; else role="$comm"; fi ;;
    esac
    awk -v role="$role" '
      /^[0-9a-f]+-[0-9a-f]+ / { name = ""; for (i = 6; i <= NF; i++) name = name (i > 6 ? " " : "") $i
        if (name ~ /^\/memfd:|^\/dev\/shm\/|^\/SYSV|^\[anon_shmem/) kind = "shared"
        else if (name ~ /^\//) kind = "files"
        else kind = "heap" }
      /^Size:/ { size = $2 }
      /^Pss:/ { pss[kind] += $2; total += $2
        if (kind == "heap" && name == "" && size < 65536 && $2 >= 1536) {
          blocks += $2; list = list (list == "" ? "" : " + ") sprintf("%.1f", $2 / 1024) } }
      END { printf "%s %.1f (heap %.1f, files %.1f, shared buffers %.1f)", role, total / 1024,
              pss["heap"] / 1024, pss["files"] / 1024, pss["shared"] / 1024
            if (blocks) printf "; large heap blocks (decoded images, canvases, other buffers): %.1f = %s", blocks / 1024, list
            printf "\n" }' "/proc/$pid/smaps" 2>/dev/null || true
  done | sort
}

# web_process_pids PID: the web processes of the application.
web_process_pids() { ps --ppid "$1" -o pid=,comm= | awk '$2 ~ /^WebKitWebProces/ {print $1}'; }

# web_smaps FIELD PID: one field of smaps_rollup summed over the application's web processes, in
# MB. Anonymous there is the memory the pages' scripts, documents and drawings hold.
web_smaps() {
  # shellcheck disable=SC2046 # one process id a word
  smaps_sum "$1" $(web_process_pids "$2")
}

# tray_menu_pick N: opens the program's tray menu and picks its Nth item.
tray_menu_pick() {
  local ours
  ours=$(xdotool search --name '^tray-1$' | head -n1)
  [ -n "$ours" ] || die "no tray icon of the program"
  xdotool mousemove --window "$ours" 12 12 click 3
  sleep 0.6
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}

# open_all_windows: with the dashboard shown, opens the selector (request file) and the four
# widgets ("Show All Widgets" in the tray menu).
open_all_windows() {
  : >"$BRAMM_HOME/session-env/tauri-selection-request"
  wait_for 10 has_window "Select Project" || die "no selector"
  tray_menu_pick 7
  for t in "Turn Count" "Hook Status" "Quick Actions" "Bramm"; do wait_for 10 has_window "$t" || die "no $t"; done
}

# hide_all_windows: hides the widgets ("Hide All Widgets") and minimizes the dashboard and the
# selector, which have no tray item that hides them.
hide_all_windows() {
  local t id
  tray_menu_pick 8
  for t in TavrickBRAMM "Select Project"; do
    id=$(window_id "$t")
    [ -n "$id" ] && xdotool windowminimize "$id"
  done
  return 0
}
