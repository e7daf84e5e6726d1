#!/usr/bin/env bash
# The application in a real window under Xvfb: the dashboard as configured, the selector opened
# by a request file, the second launch, one shared web process that comes back when it dies,
# and the end of the process with its last window.
source "$(dirname "$0")/lib.sh"
app_setup
start_app

wait_for 20 has_window TavrickBRAMM || die "the dashboard window did not appear"
main=$(window_id TavrickBRAMM)
read -r _ _ w h <<<"$(geometry "$main")"
expect_eq "$w x $h" "900 x 640" "dashboard inner size"
[ "$(frame_extents "$main")" != "0, 0, 0, 0" ] || die "the dashboard has no frame"
is_above "$main" && die "the dashboard must not stay above other windows"
log "dashboard: 900 x 640, decorated"

# A request file opens the centred selector within about half a second and is deleted.
request="$BRAMM_HOME/session-env/tauri-selection-request"
sleep 1
start=$(date +%s%N)
: >"$request"
wait_for 5 has_window "Select Project" || die "no selector after a request"
took=$((($(date +%s%N) - start) / 1000000))
wait_for 2 test ! -e "$request" || die "the request file was not deleted"
# The 5 s wait above is the deadline; the time itself is a figure, not a pass mark (it depends on
# how loaded the machine is).
log "selector opened ${took} ms after the request"
selector=$(window_id "Select Project")
read -r x y w h <<<"$(geometry "$selector")"
expect_eq "$w x $h" "460 x 400" "selector size"
# Centred on the 1280 x 800 screen.
[ $((x - 410)) -ge -2 ] && [ $((x - 410)) -le 2 ] && [ $((y - 200)) -ge -2 ] && [ $((y - 200)) -le 2 ] ||
  die "selector at $x,$y is not centred"
is_above "$selector" || die "the selector is not kept above"
expect_eq "$(frame_extents "$selector")" "0, 0, 0, 0" "selector frame"

# A second request while the selector is open brings the same window forward.
: >"$request"
wait_for 3 test ! -e "$request" || die "the second request was not deleted"
expect_eq "$(wmctrl -l | grep -c ' Select Project$')" 1 "selector windows"

# Every window shares one web process; when it dies, the pages are loaded again.
one_web_process() { [ "$(web_processes | wc -l)" -eq 1 ]; }
wait_for 10 one_web_process || die "expected one web process, got: $(web_processes | tr '\n' ' ')"
old=$(web_processes)
kill -KILL "$old"
wait_for 15 bash -c "ps --ppid $APP_PID -o pid=,comm= | awk '\$2 ~ /^WebKitWebProces/ && \$1 != $old' | grep -q ." ||
  die "no new web process after the old one was killed"
expect_eq "$(web_processes | wc -l | tr -d ' ')" 1 "web processes after the reload"
log "web process $old killed; pages reloaded in $(web_processes)"

# A second launch while the dashboard is minimized: it exits 0 without a window and the
# dashboard comes back, focused.
expect_handed_over "$main"
log "second launch: exit 0, dashboard restored and focused"

# Closing the selector, then the dashboard, ends the application with status 0.
wmctrl -i -c "$selector"
wait_for 5 bash -c "! wmctrl -l | grep -q ' Select Project$'" || die "the selector did not close"
kill -0 "$APP_PID" || die "closing the selector ended the application"
wmctrl -i -c "$main"
expect_clean_exit "the application kept running without windows" "after the last window closed"
log "last window closed: exit 0"
