#!/usr/bin/env bash
# Moving the frameless windows with the mouse, on a widget and on the selector's top strip: a
# press, a move and a release move the window by the move, and it stays there when the pointer
# moves on. A quick click (press and release at once, as a touchpad tap gives) while the
# dashboard has the focus starts no move: the window stays where it is when the pointer moves on.
source "$(dirname "$0")/lib.sh"
app_setup tray
start_app
wait_for 20 has_window TavrickBRAMM || die "the dashboard window did not appear"
main=$(window_id TavrickBRAMM)
wait_for 10 has_icon tray-1 || die "the program's tray icon is not in the tray"
TOGGLE_BRAMM=6
menu_pick "$(icon_of tray-1)" $TOGGLE_BRAMM
wait_for 10 has_window Bramm || die "\"Toggle Bramm\" did not show the widget"
: >"$BRAMM_HOME/session-env/tauri-selection-request"
wait_for 10 has_window "Select Project" || die "no selector after a request"

# Each window with the point pressed, relative to its top-left corner: the mascot of the widget,
# the middle of the selector's strip.
cases=("Bramm|70 100" "Select Project|230 16")
DX=120 DY=-80

position() { geometry "$1" | cut -d' ' -f1,2; }
# press_at ID PX PY: puts the pointer on that point of the window.
press_at() {
  local wx wy
  read -r wx wy <<<"$(position "$1")"
  xdotool mousemove $((wx + $2)) $((wy + $3))
}
# move_on [DX DY]: moves the pointer by DX, DY (else by the usual move) in two steps.
move_on() {
  local mx my dx=${1:-$DX} dy=${2:-$DY}
  read -r mx my <<<"$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | tr '\n' ' ')"
  xdotool mousemove $((mx + dx / 2)) $((my + dy / 2))
  sleep 0.2
  xdotool mousemove $((mx + dx)) $((my + dy))
  sleep 0.5
}
# drag ID PX PY [DX DY]: press on the point, hold, move by DX, DY, release.
drag() {
  press_at "$1" "$2" "$3"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.5
  move_on "${@:4}"
  xdotool mouseup 1
  sleep 0.3
}
focus_dashboard() {
  wmctrl -i -a "$main"
  wait_for 5 bash -c "[ \$((\$(xdotool getactivewindow))) -eq \$(($main)) ]" || die "the dashboard did not take the focus"
}
# expect_dragged TITLE ID PX PY DX DY: a drag moves the window by DX, DY; moving the pointer on
# afterwards leaves it there.
expect_dragged() {
  local before after wx wy
  before=$(position "$2")
  read -r wx wy <<<"$before"
  drag "$2" "$3" "$4" "$5" "$6"
  after=$(position "$2")
  expect_eq "$after" "$((wx + $5)) $((wy + $6))" "$1 after a drag by $5, $6 from $before"
  move_on
  expect_eq "$(position "$2")" "$after" "$1 when the pointer moved on after the drag"
}

for case in "${cases[@]}"; do
  title=${case%%|*}
  read -r px py <<<"${case#*|}"
  id=$(window_id "$title")
  # Until the page has loaded, and its window module with it, a press moves nothing or moves the
  # window late: drag until it moves at all, then drag once more by the exact amount.
  start=$(position "$id")
  for _ in $(seq 40); do
    drag "$id" "$px" "$py"
    [ "$(position "$id")" = "$start" ] || break
  done
  [ "$(position "$id")" != "$start" ] || die "$title: no drag moved it"
  expect_dragged "$title" "$id" "$px" "$py" $DX $DY
  log "$title: a drag moved it by $DX, $DY"

  # A busy program takes the press late: it is stopped from the press until the pointer has made
  # the whole move, and only then sees the press and starts the move. The window still ends up
  # moved by the whole move once the pointer stirs.
  before=$(position "$id")
  read -r wx wy <<<"$before"
  press_at "$id" "$px" "$py"
  sleep 0.2
  kill -STOP "$APP_PID"
  xdotool mousedown 1
  move_on $((-DX)) $((-DY))
  kill -CONT "$APP_PID"
  sleep 1.5
  move_on 2 2
  move_on -2 -2
  xdotool mouseup 1
  sleep 0.3
  expect_eq "$(position "$id")" "$((wx - DX)) $((wy - DY))" "$title after a drag taken late, by $((-DX)), $((-DY)) from $before"
  log "$title: a drag the program took late still moved it back by the whole move"

  for trial in 1 2 3; do
    focus_dashboard
    before=$(position "$id")
    press_at "$id" "$px" "$py"
    sleep 0.2
    xdotool click 1
    sleep 0.3
    move_on
    move_on
    expect_eq "$(position "$id")" "$before" "$title after a quick click and a pointer move (trial $trial)"
  done
  log "$title: three quick clicks while the dashboard had the focus, then pointer moves: it stayed"

  expect_dragged "$title" "$id" "$px" "$py" $DX $DY
  log "$title: a drag after the quick clicks moved it by $DX, $DY"
done

wmctrl -i -c "$(window_id "Select Project")"
wmctrl -i -c "$(window_id Bramm)"
wmctrl -i -c "$main"
expect_clean_exit "the application kept running without windows" "after the last window closed"
