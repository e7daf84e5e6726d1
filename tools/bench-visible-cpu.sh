#!/usr/bin/env bash
# The dashboard's own drawing cost, for comparing one change of the page against another: the CPU
# of the application's whole process tree with the dashboard visible at its own size (900 x 640)
# and nothing else shown, beside its goal, with the share of each process and the tree's PSS; then
# the same in the test host with the frames the page drew over the same span, and the CPU per
# frame (on a busy machine the page gets fewer frames and the CPU figure alone reads low).
# Saves a screenshot of the dashboard window when given a file. tools/bench-shell.sh prints the
# visible CPU among the shell's other figures.
#   tools/bench-visible-cpu.sh [BUILD_DIR] [SCREENSHOT.png]
# VISIBLE_SECONDS (default 20) per round, VISIBLE_ROUNDS (default 3) rounds; the median is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shot=${2:-}
source "$root/tests/app/lib.sh" "${1:-$root/build}"
source "$root/tools/shell-measure.sh"
SECONDS_PER_ROUND=${VISIBLE_SECONDS:-20}
ROUNDS=${VISIBLE_ROUNDS:-3}
app_setup

bash "$root/tools/demo-fixture.sh" "$BRAMM_HOME" "$WORK/projects"

# ticks PID: user + system clock ticks of each process of the tree, "PID COMM TICKS" per line.
ticks() {
  local pid
  for pid in $(descendants "$1"); do
    awk -v pid="$pid" '{c = $0; sub(/^[^(]*\(/, "", c); sub(/\).*/, "", c); sub(/.*\) /, ""); print pid, c, $12 + $13}' \
      "/proc/$pid/stat" 2>/dev/null || true
  done | sort
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
hz=$(getconf CLK_TCK)

start_app
wait_for 30 has_window TavrickBRAMM || die "no dashboard"
main_id=$(window_id TavrickBRAMM)
read -r _ _ width height <<<"$(geometry "$main_id")"
[ "$width $height" = "900 640" ] || die "the dashboard is ${width} x ${height}, not 900 x 640"
sleep 8 # the splash, the entrance and the first data

rounds=()
for round in $(seq "$ROUNDS"); do
  before=$(ticks "$APP_PID")
  sleep "$SECONDS_PER_ROUND"
  after=$(ticks "$APP_PID")
  share=$(join <(echo "$before") <(echo "$after") |
    awk -v s="$SECONDS_PER_ROUND" -v hz="$hz" '{t[$2] += ($5 - $3) * 100 / hz / s} END {for (c in t) printf "%s %.1f %%, ", c, t[c]}')
  total=$(join <(echo "$before") <(echo "$after") |
    awk -v s="$SECONDS_PER_ROUND" -v hz="$hz" '{t += ($5 - $3) * 100 / hz / s} END {printf "%.1f", t}')
  rounds+=("$total")
  echo "visible: round $round: ${total} % of one core (${share%, })"
done
pss=$(tree_smaps Pss "$APP_PID") # what the dashboard's images and canvases hold shows here
if [ -n "$shot" ]; then
  import -window "$main_id" "$shot"
  echo "visible: screenshot $shot"
fi
cpu=$(printf '%s\n' "${rounds[@]}" | median)
stop_group "$APP_PID"

# The same state in the test host, the only build that allows automation: the page counts its
# animation frames while the tree's CPU is read over the same span.
frames="" host_cpu=""
if [ -x "$HOST" ]; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  setsid WebKitWebDriver --port="$port" >"$WORK/driver.log" 2>&1 &
  GROUPS_STARTED+=($!)
  wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" || die "WebKitWebDriver did not start"
  wd() { timeout 90 python3 "$HERE/webdriver.py" "$1" "$port" "${@:2}"; }
  sid=$(wd start "$HOST") || die "no WebDriver session"
  host_pid=$(pgrep -n -f "^$HOST" || true)
  wait_for 30 has_window TavrickBRAMM || die "no dashboard in the test host"
  sleep 8
  wd run "$sid" main 'window.__frames = 0; const f = () => { window.__frames++; requestAnimationFrame(f); };
    requestAnimationFrame(f); done(0);' >/dev/null
  before=$(ticks "$host_pid")
  sleep "$SECONDS_PER_ROUND"
  after=$(ticks "$host_pid")
  counted=$(wd run "$sid" main 'done(window.__frames);')
  host_cpu=$(join <(echo "$before") <(echo "$after") |
    awk -v s="$SECONDS_PER_ROUND" -v hz="$hz" '{t += ($5 - $3) * 100 / hz / s} END {printf "%.1f", t}')
  frames=$(echo "scale=1; $counted / $SECONDS_PER_ROUND" | bc)
  wd end "$sid" >/dev/null 2>&1 || true
fi

echo "visible: ${cpu} % of one core, whole tree, dashboard visible at 900 x 640 (median of ${ROUNDS} x ${SECONDS_PER_ROUND} s; goal <= 25)"
echo "visible: ${pss} MB PSS, whole tree, in the same state"
if [ -n "$frames" ]; then
  echo "visible: test host over ${SECONDS_PER_ROUND} s: ${host_cpu} % of one core at ${frames} frames/s = $(echo "scale=2; 10 * $host_cpu / $frames" | bc) ms of CPU per frame"
fi
