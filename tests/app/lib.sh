# Shared by the application tests: a private X server with a window manager, a scratch data
# directory and runtime folder, the application started in its own process group, and a trap
# that ends every process the test started. Source it, then call `app_setup`.
set -euo pipefail

BUILD=${1:?usage: $0 BUILD_DIR}
BUILD=$(cd "$BUILD" && pwd)
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
APP="$BUILD/bin/tavrickbramm"
HOST="$BUILD/bin/tavrickbramm-test-host"
PIDS=()
GROUPS_STARTED=()

log() { echo "[$(date +%T.%3N)] $*" >&2; }
die() {
  log "FAIL: $*"
  if [ -n "${APP_LOG:-}" ] && [ -f "$APP_LOG" ]; then tail -n 20 "$APP_LOG" >&2; fi
  exit 1
}

# descendants PID...: the given processes and everything they started, by parent links.
descendants() {
  ps -eo pid=,ppid= | awk -v roots="$*" '
    { parent[$1] = $2 } END {
      n = split(roots, r, " "); for (i = 1; i <= n; i++) keep[r[i]] = 1
      do { added = 0; for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; added = 1 } } while (added)
      for (p in keep) if (p in parent) print p }'
}

cleanup() {
  local status=$? pids pid i
  # Web processes may leave their parent's process group: collect the whole tree first.
  pids=$(descendants "${GROUPS_STARTED[@]}" "${PIDS[@]}")
  for pid in "${GROUPS_STARTED[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in $pids; do kill -TERM "$pid" 2>/dev/null || true; done
  for i in $(seq 30); do
    alive=""
    for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive="$alive $pid"; done
    [ -z "$alive" ] && break
    sleep 0.1
  done
  for pid in $alive; do kill -KILL "$pid" 2>/dev/null || true; done
  # A critical warning of the toolkit is a fault of ours even when the test saw nothing wrong.
  local criticals
  criticals=$(app_criticals)
  if [ -n "$criticals" ]; then
    log "FAIL: the application logged critical warnings:"
    echo "$criticals" >&2
    status=1
  fi
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT

# The lines with "-CRITICAL" (Gtk-CRITICAL, GLib-GObject-CRITICAL, ...) in the application's logs.
app_criticals() {
  local f
  for f in ${APP_LOG:+"$APP_LOG"} ${WORK:+"$WORK/second.log"}; do
    [ -f "$f" ] && grep -h -e '-CRITICAL' "$f"
  done
  return 0
}

# wait_for SECONDS COMMAND...: retries the command every 100 ms until it succeeds.
wait_for() {
  local limit=$1
  shift
  local end=$(($(date +%s%N) + limit * 1000000000))
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Starts Xvfb on a free display number (the server picks it), openbox and, if asked, trayer. The
# waits are long because all the application tests start side by side at the end of a full run.
start_display() {
  local fifo="$WORK/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -nolisten unix-abstract 3>"$fifo" \
    >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  wait_for 30 test -s "$fifo" || die "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fifo")"
  wait_for 30 xdpyinfo || die "display $DISPLAY does not answer"
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  wait_for 30 wmctrl -m || die "openbox did not start"
  if [ "${1:-}" = tray ]; then
    trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel \
      --height 32 --SetDockType true --transparent false >"$WORK/trayer.log" 2>&1 &
    PIDS+=($!)
    sleep 0.5
  fi
}

app_setup() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/bramm-app-test.XXXXXX")
  export BRAMM_HOME="$WORK/home"
  export XDG_RUNTIME_DIR="$WORK/run"
  export HOME="$WORK/user"
  # A temporary folder of its own, so tests running side by side never meet in it.
  export TMPDIR="$WORK/tmp"
  mkdir -p "$BRAMM_HOME/session-env" "$XDG_RUNTIME_DIR" "$HOME" "$TMPDIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY CLAUDE_PROJECT DBUS_SESSION_BUS_ADDRESS
  printf '{"retentionConfigured": true}\n' >"$BRAMM_HOME/tavrickbramm-features.json"
  printf '{"cleanupPeriodDays": 36500}\n' >"$BRAMM_HOME/settings.json"
  [ -x "$APP" ] || die "$APP is not built"
  start_display "$@"
}

# start_app [ENV...]: starts the application in a process group of its own, in the environment
# changed by ENV (as for env(1)); APP_PID is its id. Every start writes on at the end of APP_LOG.
start_app() {
  APP_LOG="$WORK/app.log"
  setsid env "$@" "$APP" >>"$APP_LOG" 2>&1 &
  APP_PID=$!
  GROUPS_STARTED+=($APP_PID)
}

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# start_webdriver: WebKitWebDriver on a free port, with its output (and the test host's that it
# starts) in APP_LOG, so that the log checks cover them; then wd ACTION ARGS... talks to it.
start_webdriver() {
  WD_PORT=$(free_port)
  APP_LOG="$WORK/driver.log"
  setsid WebKitWebDriver --port="$WD_PORT" >"$APP_LOG" 2>&1 &
  GROUPS_STARTED+=($!)
  wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$WD_PORT" || die "WebKitWebDriver did not start"
  export WD_CACHE="$WORK/handles.json"
}
wd() { timeout 90 python3 "$HERE/webdriver.py" "$1" "$WD_PORT" "${@:2}"; }

# window_id TITLE: the X window of the application's window with exactly this title.
window_id() {
  wmctrl -l | awk -v t="$1" '{ s = ""; for (i = 4; i <= NF; i++) s = s (i > 4 ? " " : "") $i; if (s == t) print $1 }' | head -n1
}
has_window() { [ -n "$(window_id "$1")" ]; }

# In the XEmbed tray (start_display tray): the X window of the tray icon with this title.
icon_of() { xdotool search --name "^$1\$" 2>/dev/null | head -n1; }
has_icon() { [ -n "$(icon_of "$1")" ]; }
click_icon() { xdotool mousemove --window "$1" 12 12 click "$2"; }
# menu_shown: a popup menu is mapped on the screen.
menu_shown() {
  local id
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU &&
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
# menu_pick ICON N: right-clicks the tray icon and, once its menu is up, chooses the Nth enabled
# item.
menu_pick() {
  click_icon "$1" 3
  wait_for 10 menu_shown || die "a right click on the tray icon opened no menu"
  local i
  for ((i = 0; i < $2; i++)); do xdotool key Down; done
  xdotool key Return
}

# geometry ID: "X Y W H" of the window's client area in root coordinates.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
wm_state() { xprop -id "$1" _NET_WM_STATE; }
is_above() { wm_state "$1" | grep -q _NET_WM_STATE_ABOVE; }
is_hidden() { wm_state "$1" | grep -q _NET_WM_STATE_HIDDEN; }
# Undecorated: the window manager draws no frame around it.
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //'; }
active_window() { printf '0x%08x' "$(xdotool getactivewindow)"; }
same_window() { [ $((16#${1#0x})) -eq $((16#${2#0x})) ]; }

# The web processes the application started (direct children named WebKitWebProcess).
web_processes() { ps --ppid "$APP_PID" -o pid=,comm= | awk '$2 ~ /^WebKitWebProces/ {print $1}'; }

expect_eq() { [ "$1" = "$2" ] || die "$3: expected '$2', got '$1'"; }

# expect_forward WINDOW WHAT: within 5 s the window is no longer minimized and has the focus
# (else dies saying that WHAT did not bring it forward).
expect_forward() {
  wait_for 5 bash -c "! xprop -id $1 _NET_WM_STATE | grep -q HIDDEN" || die "$2 left the window minimized"
  wait_for 5 bash -c "[ \$((\$(xdotool getactivewindow))) -eq \$(($1)) ]" || die "$2 did not focus the window"
}

# expect_handed_over WINDOW ENV...: with the dashboard WINDOW minimized, a second launch (in the
# environment changed by ENV, as for env(1)) exits 0 without a window of its own and the running
# instance brings its dashboard back, focused.
expect_handed_over() {
  local main=$1 code
  shift
  xdotool windowminimize "$main"
  wait_for 5 is_hidden "$main" || die "the dashboard did not minimize"
  set +e
  env "$@" timeout 20 "$APP" --some-argument >>"$WORK/second.log" 2>&1
  code=$?
  set -e
  expect_eq "$code" 0 "second launch exit status"
  expect_forward "$main" "the second launch"
  expect_eq "$(wmctrl -l | grep -c ' TavrickBRAMM$')" 1 "dashboard windows after the second launch"
  kill -0 "$APP_PID" || die "the first instance ended"
}

# expect_clean_exit FAILURE WHAT: the application ends within 10 s (else dies with FAILURE) and
# its exit status is 0 (else names WHAT).
expect_clean_exit() {
  wait_for 10 bash -c "! kill -0 $APP_PID 2>/dev/null" || die "$1"
  local code
  set +e
  wait "$APP_PID"
  code=$?
  set -e
  expect_eq "$code" 0 "exit status $2"
}
