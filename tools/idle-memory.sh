#!/usr/bin/env bash
# Idle memory: the application started under Xvfb as a user starts it, on the demo data at a fixed
# count (IDLE_TURNS, default 27: the mascot's storm with strokes, halo, sparks and the fast shake,
# the dashboard critical), all six windows shown and then nothing touched and no file changed for
# IDLE_MINUTES (default 12). Prints one line a minute: the web process's anonymous memory (the
# Anonymous field of its smaps_rollup, in MB: what its scripts, documents and drawings hold) and
# the PSS of the whole process tree; then the spread (highest - lowest) of the anonymous memory
# from minute WARMUP_MINUTES (default 3) on, beside the goal of 25 MB.
#   tools/idle-memory.sh [BUILD_DIR]        (make idle-memory)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/app/lib.sh" "${1:-$root/build}"
source "$root/tools/shell-measure.sh"
IDLE_MINUTES=${IDLE_MINUTES:-12}
IDLE_TURNS=${IDLE_TURNS:-27}
WARMUP_MINUTES=${WARMUP_MINUTES:-3}
GOAL_MB=25
app_setup tray
bash "$root/tools/demo-fixture.sh" "$BRAMM_HOME" "$WORK/projects"
bash "$root/tools/hook-standin.sh" --dir "$BRAMM_HOME" --turns "$IDLE_TURNS" >/dev/null

launch "$WORK/app.log" "$APP"
APP_PID=$LAUNCHED
APP_LOG="$WORK/app.log"
wait_for 30 has_window TavrickBRAMM || die "no dashboard"
open_all_windows
render_path=$(awk '/^render-path / {sub(/^render-path /, ""); print; exit}' "$APP_LOG")
echo "idle memory: ${IDLE_MINUTES} min at ${IDLE_TURNS} turns, all six windows shown, rendering ${render_path:-unknown}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "idle memory: minute, web process anonymous memory (MB, smaps_rollup Anonymous), whole tree PSS (MB)"

start=$(date +%s)
samples=()
for minute in $(seq 0 "$IDLE_MINUTES"); do
  while [ "$(date +%s)" -lt $((start + minute * 60)) ]; do sleep 1; done
  kill -0 "$APP_PID" 2>/dev/null || die "the application ended"
  [ "$(web_process_pids "$APP_PID" | wc -w)" -ge 1 ] || die "no web process"
  anon=$(web_smaps Anonymous "$APP_PID")
  pss=$(tree_smaps Pss "$APP_PID")
  echo "idle memory: minute $minute: web process anonymous ${anon} MB, tree PSS ${pss} MB ($(web_process_pids "$APP_PID" | wc -w) web process(es), load $(cut -d' ' -f1 /proc/loadavg))"
  [ "$minute" -ge "$WARMUP_MINUTES" ] && samples+=("$anon")
done
stop_group "$APP_PID"

[ "${#samples[@]}" -gt 0 ] || die "no sample after minute $WARMUP_MINUTES; IDLE_MINUTES must be at least $WARMUP_MINUTES"
read -r low high < <(printf '%s\n' "${samples[@]}" | sort -n | awk 'NR == 1 {low = $1} {high = $1} END {print low, high}')
spread=$(echo "scale=1; $high - $low" | bc | sed 's/^\./0./')
verdict=$([ "$(echo "$spread <= $GOAL_MB" | bc)" = 1 ] && echo met || echo MISSED)
echo "idle memory: from minute ${WARMUP_MINUTES} to ${IDLE_MINUTES} the web process's anonymous memory stays between ${low} and ${high} MB: spread ${spread} MB (goal <= ${GOAL_MB}: ${verdict}); load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
