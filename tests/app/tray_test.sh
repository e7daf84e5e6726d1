#!/usr/bin/env bash
# The two tray icons in an XEmbed tray (trayer): the program's icon opens the menu on a right
# click and brings the dashboard forward on a left click; the configured icon does nothing.
# The menu's items create the widgets at their places, hide them, toggle one and quit.
source "$(dirname "$0")/lib.sh"
app_setup tray
start_app
wait_for 20 has_window TavrickBRAMM || die "the dashboard window did not appear"
main=$(window_id TavrickBRAMM)

wait_for 10 has_icon tray-1 || die "the program's tray icon is not in the tray"
wait_for 10 has_icon main || die "the configured tray icon is not in the tray"
ours=$(icon_of tray-1)
configured=$(icon_of main)

SHOW=1 SELECT=2 TOGGLE_TURN=3 TOGGLE_BRAMM=6 SHOW_ALL=7 HIDE_ALL=8 QUIT=9

menu_pick "$ours" $SHOW_ALL
declare -A place=(["Turn Count"]="50 100 240 190" ["Hook Status"]="50 300 240 120"
  ["Quick Actions"]="50 430 240 140" ["Bramm"]="50 580 140 160")
for title in "Turn Count" "Hook Status" "Quick Actions" "Bramm"; do
  wait_for 10 has_window "$title" || die "\"Show All Widgets\" did not create $title"
  id=$(window_id "$title")
  expect_eq "$(geometry "$id")" "${place[$title]}" "$title position and size"
  is_above "$id" || die "$title is not kept above"
  expect_eq "$(frame_extents "$id")" "0, 0, 0, 0" "$title frame"
done
bramm=$(window_id Bramm)
log "Show All Widgets: four widgets at their places, undecorated, above"

menu_pick "$ours" $HIDE_ALL
wait_for 5 bash -c "! wmctrl -l | grep -q -E ' (Turn Count|Hook Status|Quick Actions|Bramm)$'" ||
  die "\"Hide All Widgets\" left a widget shown"
has_window TavrickBRAMM || die "\"Hide All Widgets\" hid the dashboard"

menu_pick "$ours" $TOGGLE_BRAMM
wait_for 5 has_window Bramm || die "\"Toggle Bramm\" did not show the widget"
same_window "$(window_id Bramm)" "$bramm" || die "\"Toggle Bramm\" made a new window"
menu_pick "$ours" $TOGGLE_BRAMM
wait_for 5 bash -c "! wmctrl -l | grep -q ' Bramm$'" || die "the second \"Toggle Bramm\" did not hide it"
log "Hide All Widgets and Toggle Bramm: hidden, shown again (same window), hidden"

menu_pick "$ours" $SELECT
wait_for 5 has_window "Select Project" || die "\"Select Project...\" opened no selector"
read -r x y _ _ <<<"$(geometry "$(window_id "Select Project")")"
[ "$x" -ge 408 ] && [ "$x" -le 412 ] && [ "$y" -ge 198 ] && [ "$y" -le 202 ] || die "selector at $x,$y is not centred"

# "Show Dashboard" asks only to show and focus, and the focus brings a minimized dashboard back.
xdotool windowminimize "$main"
wait_for 5 is_hidden "$main" || die "the dashboard did not minimize"
menu_pick "$ours" $SHOW
expect_forward "$main" '"Show Dashboard"'
log "Show Dashboard: a minimized dashboard is back and focused"

# Left click on the program's icon restores, shows and focuses the dashboard.
xdotool windowminimize "$main"
wait_for 5 is_hidden "$main" || die "the dashboard did not minimize"
click_icon "$configured" 1
click_icon "$configured" 3
sleep 0.8
is_hidden "$main" || die "a click on the configured icon restored the dashboard"
click_icon "$ours" 1
expect_forward "$main" "a left click"
log "left click: dashboard restored and focused; the configured icon does nothing"

menu_pick "$ours" $QUIT
expect_clean_exit "\"Quit TavrickBRAMM\" did not end the application" "after Quit"
log "Quit TavrickBRAMM: exit 0"
