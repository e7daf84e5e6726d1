#!/usr/bin/env bash
# Prints the shell's figures under Xvfb, each beside its goal. The application runs as a user
# starts it (no rendering variables: it picks its rendering path itself); ratios are against
# programs measured in the same run with the same rendering settings:
#  - start: process start to the page's first call, against a bare WebKitGTK window of ours;
#  - visible CPU: the dashboard alone, shown at 900 x 640, whole process tree, over CPU_SECONDS
#    (default 30), in % of one core;
#  - memory: PSS of the whole process tree against the floor, one empty view of a bare WebKitGTK
#    program: the dashboard alone, all six windows, each window after the first; and where it
#    goes, by process and by kind of memory;
#  - each widget: CPU of the whole tree over WIDGET_SECONDS (default 20) with only that widget shown;
#  - the mascot widget alone against its floor, a bare WebKitGTK view of the same size running three
#    CSS-animated layers: MASCOT_ROUNDS (default 3) rounds of WIDGET_SECONDS each, taken in turn
#    so that both see the same load on a shared machine; the medians and their ratio;
#  - idle: CPU of the application over IDLE_SECONDS (default 60) with every window hidden.
#   tools/bench-shell.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/app/lib.sh" "${1:-$root/build}"
source "$root/tools/shell-measure.sh"
BASELINE="$BUILD/bin/bramm-webkit-baseline"
IDLE_SECONDS=${IDLE_SECONDS:-60}
CPU_SECONDS=${CPU_SECONDS:-30}
WIDGET_SECONDS=${WIDGET_SECONDS:-20}
MASCOT_ROUNDS=${MASCOT_ROUNDS:-3}
app_setup tray

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# verdict FIGURE OP GOAL: "met" or "MISSED".
verdict() { if [ "$(echo "$1 $2 $3" | bc)" = 1 ]; then echo met; else echo MISSED; fi; }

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
render_path=$(awk '/^render-path / {sub(/^render-path /, ""); print; exit}' "$WORK/start-app-1.log")

# --- the floor: a bare WebKitGTK program with one empty view ------------------------------------
launch "$WORK/mem-floor.log" "$BASELINE" 1 about:blank
wait_for 30 bash -c "wmctrl -l | grep -q ' baseline 0$'" || die "no floor window"
sleep 8
floor_pss=$(tree_smaps Pss "$LAUNCHED")
floor_where=$(where_it_goes "$LAUNCHED")
stop_group "$LAUNCHED"

# --- the application: the dashboard alone, then all six windows --------------------------------
launch "$WORK/mem-app.log" "$APP"
APP_PID=$LAUNCHED
wait_for 30 has_window TavrickBRAMM || die "no dashboard"
sleep 8 # past the entrance animations and the first polls
read -r _ _ dash_w dash_h <<<"$(geometry "$(window_id TavrickBRAMM)")"
visible_cpu=$(tree_cpu_percent "$APP_PID" "$CPU_SECONDS")
one_pss=$(tree_smaps Pss "$APP_PID")
one_where=$(where_it_goes "$APP_PID")

open_all_windows
sleep 6
six_pss=$(tree_smaps Pss "$APP_PID")
six_where=$(where_it_goes "$APP_PID")
six_procs=$(descendants "$APP_PID" | wc -l)

# --- each widget alone (its "Toggle ..." item in the tray menu shows it, then hides it) ---------
hide_all_windows
sleep 3
names=("Turn Count" "Hook Status" "Quick Actions" "Bramm")
widget_cpu=()
for i in 0 1 2 3; do
  item=$((i + 3))
  tray_menu_pick "$item"
  wait_for 10 has_window "${names[$i]}" || die "Toggle ${names[$i]} did not show it"
  sleep 3
  widget_cpu+=("$(tree_cpu_percent "$APP_PID" "$WIDGET_SECONDS")")
  tray_menu_pick "$item"
  wait_for 10 bash -c "! wmctrl -l | grep -q ' ${names[$i]}\$'" || die "Toggle ${names[$i]} did not hide it"
done

# --- the mascot widget alone against three CSS-animated layers in a bare view of its size -------
# The floor's layers are laid out and move as the calm mascot's do (tail, ears and body of the
# 80 px figure: rotations over 2.5 s and 4 s, a 3 px rise and fall over 3 s).
cat >"$WORK/three-layers.html" <<'HTML'
<!doctype html><html><head><style>
  html, body { margin: 0; height: 100%; background: #1c1714; }
  .figure { position: absolute; left: 30px; top: 30px; width: 80px; height: 80px; }
  .layer { position: absolute; border-radius: 40%; }
  .tail { left: 28px; top: 50px; width: 32px; height: 32px; background: #6b4a2f; transform-origin: 0 0;
    animation: sway 2.5s ease-in-out infinite; }
  .ears { left: 18px; top: -10px; width: 43px; height: 43px; background: #8a5d3b; transform-origin: 50% 100%;
    animation: twitch 4s ease-in-out infinite; }
  .body { left: 0; top: 0; width: 80px; height: 80px; background: #b07a4f; animation: breathe 3s ease-in-out infinite; }
  @keyframes sway { 0%, 100% { transform: rotate(0deg); } 20% { transform: rotate(8deg); } 40% { transform: rotate(-5.6deg); }
    60% { transform: rotate(6.4deg); } 80% { transform: rotate(-4deg); } }
  @keyframes twitch { 0%, 100% { transform: rotate(0deg); } 20% { transform: rotate(3deg); } 40% { transform: rotate(-2.4deg); }
    60% { transform: rotate(1.8deg); } 80% { transform: rotate(-3deg); } }
  @keyframes breathe { 0%, 100% { transform: translateY(0); } 50% { transform: translateY(-3px); } }
</style></head><body><div class="figure"><div class="layer tail"></div><div class="layer ears"></div><div class="layer body"></div></div></body></html>
HTML
mascot_load_before=$(cut -d' ' -f1-3 /proc/loadavg)
mascot_rounds=() floor_rounds=()
for round in $(seq "$MASCOT_ROUNDS"); do
  tray_menu_pick 6
  wait_for 10 has_window Bramm || die "Toggle Bramm did not show it"
  read -r _ _ bramm_w bramm_h <<<"$(geometry "$(window_id Bramm)")"
  sleep 3
  mascot_rounds+=("$(tree_cpu_percent "$APP_PID" "$WIDGET_SECONDS")")
  tray_menu_pick 6
  wait_for 10 bash -c "! wmctrl -l | grep -q ' Bramm\$'" || die "Toggle Bramm did not hide it"

  launch "$WORK/layers-$round.log" "$BASELINE" 1 "file://$WORK/three-layers.html" "${bramm_w}x${bramm_h}"
  wait_for 30 bash -c "wmctrl -l | grep -q ' baseline 0$'" || die "no window of the three-layer floor"
  sleep 3
  floor_rounds+=("$(tree_cpu_percent "$LAUNCHED" "$WIDGET_SECONDS")")
  stop_group "$LAUNCHED"
done
mascot_load_after=$(cut -d' ' -f1-3 /proc/loadavg)
mascot_cpu=$(printf '%s\n' "${mascot_rounds[@]}" | median)
layers_cpu=$(printf '%s\n' "${floor_rounds[@]}" | median)

# --- idle (every window hidden) -----------------------------------------------------------------
idle=$(tree_cpu_percent "$APP_PID" "$IDLE_SECONDS")
stop_group "$APP_PID"

ratio() { echo "scale=2; $1 / $2" | bc; }
one_ratio=$(ratio "$one_pss" "$floor_pss")
six_ratio=$(ratio "$six_pss" "$floor_pss")
per_window=$(echo "scale=1; ($six_pss - $one_pss) / 5" | bc)
start_ratio=$(ratio "$app_start" "$base_start")
echo "rendering: ${render_path:-unknown} (the application's own choice; no variables set)"
echo "start: first page call after ${app_start} ms; bare WebKitGTK window ${base_start} ms; ratio ${start_ratio} (goal <= 1.2: $(verdict "$start_ratio" '<=' 1.2))"
echo "visible CPU: ${visible_cpu} % of one core over ${CPU_SECONDS} s, the dashboard alone shown at ${dash_w}x${dash_h}, whole process tree (goal <= 25: $(verdict "$visible_cpu" '<=' 25))"
echo "memory: floor, a bare WebKitGTK program with one empty view: ${floor_pss} MB PSS"
echo "memory: the dashboard alone ${one_pss} MB PSS = ${one_ratio} x the floor (goal <= 1.4: $(verdict "$one_ratio" '<=' 1.4))"
echo "memory: all six windows ${six_pss} MB PSS in ${six_procs} processes = ${six_ratio} x the floor (goal <= 1.6: $(verdict "$six_ratio" '<=' 1.6))"
echo "memory: each window after the first ${per_window} MB PSS (goal <= 20: $(verdict "$per_window" '<=' 20))"
echo "memory: where it goes (MB PSS; heap = anonymous memory: JS heap, DOM, decoded images, malloc)"
echo "$floor_where" | sed 's/^/  floor:     /'
echo "$one_where" | sed 's/^/  dashboard: /'
echo "$six_where" | sed 's/^/  six:       /'
for i in 0 1 2 3; do
  echo "widget CPU: ${names[$i]} alone ${widget_cpu[$i]} % of one core over ${WIDGET_SECONDS} s, whole process tree"
done
echo "mascot widget: alone ${mascot_cpu} % of one core (rounds ${mascot_rounds[*]}), whole process tree, ${bramm_w}x${bramm_h}, over ${WIDGET_SECONDS} s a round"
echo "mascot widget: floor, a bare WebKitGTK view of ${bramm_w}x${bramm_h} running three CSS-animated layers, ${layers_cpu} % (rounds ${floor_rounds[*]})"
if [ "$(echo "$layers_cpu > 0" | bc)" = 1 ]; then
  mascot_ratio=$(ratio "$mascot_cpu" "$layers_cpu")
  echo "mascot widget: ratio ${mascot_ratio} to the floor (goal: close to it, <= 1.2: $(verdict "$mascot_ratio" '<=' 1.2)); rounds taken in turn, load average ${mascot_load_before} before, ${mascot_load_after} after"
else
  echo "mascot widget: the floor used no measurable CPU; no ratio"
fi
echo "idle: ${idle} % of one core over ${IDLE_SECONDS} s with every window hidden (goal < 1: $(verdict "$idle" '<' 1))"
