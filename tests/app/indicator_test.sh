#!/usr/bin/env bash
# The two tray icons as StatusNotifier items, seen and driven as a host would: a private session
# bus with a watcher of our own (sni_watcher.py) and no XEmbed tray. Both items register, carry
# their ids, title, status and an icon file with the application's picture; the program's item
# has the eleven-item menu, whose items reach the program when the host clicks them; the items
# come back when the watcher is restarted (a panel restart); "Quit TavrickBRAMM" ends with 0, and
# the host has its answer to that click even when the program could not send it at once.
source "$(dirname "$0")/lib.sh"
app_setup
SNI=(/usr/bin/python3 "$HERE/sni_watcher.py")
sni() { "${SNI[@]}" "$@"; }

# The bus lives as long as its placeholder child. The watcher is a process of its own on it, so
# that it can be restarted while the bus and the application stay.
dbus-run-session -- bash -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0.part" && mv "$0.part" "$0" &&
  exec sleep infinity' "$WORK/bus" >"$WORK/bus.log" 2>&1 &
PIDS+=($!)
wait_for 10 test -s "$WORK/bus" || die "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(cat "$WORK/bus")
# The program reaches the bus through a relay that can hold what it sends.
bus_path=$(sed -n 's/^unix:path=\([^,]*\).*/\1/p' "$WORK/bus")
[ -S "$bus_path" ] || die "the private bus has no socket path: $(cat "$WORK/bus")"
/usr/bin/python3 "$HERE/bus_relay.py" "$WORK/relay" "$bus_path" "$WORK/relay.ready" \
  2>>"$WORK/relay.log" &
RELAY=$!
PIDS+=($RELAY)
wait_for 10 test -s "$WORK/relay.ready" || die "the bus relay did not start"

# start_watcher N: starts a watcher and waits until it owns the name; WATCHER is its id.
start_watcher() {
  "${SNI[@]}" watch "$WORK/watcher-$1" 2>>"$WORK/watcher.log" &
  WATCHER=$!
  PIDS+=($WATCHER)
  wait_for 10 test -s "$WORK/watcher-$1" || die "the watcher did not own its name"
}
start_watcher 1

start_app DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/relay"
wait_for 20 has_window TavrickBRAMM || die "the dashboard window did not appear"
main=$(window_id TavrickBRAMM)
items_are() { [ "$(sni items 2>/dev/null | wc -l)" -eq "$1" ]; }
wait_for 20 items_are 2 || die "expected two registered items, got: $(sni items | tr '\n' ' ')"
sni items >&2

# prop ITEM NAME: one property of the item, as the host reads it.
prop() { sni props "$1" | sed -n "s/^$2=//p"; }
# The configured icon has the id "main"; the program's icon is the other one.
find_items() {
  configured="" ours=""
  local item
  for item in $(sni items); do
    if [ "$(prop "$item" Id)" = tavrickbramm-main ]; then configured=$item; else ours=$item; fi
  done
  [ -n "$configured" ] && [ -n "$ours" ]
}
find_items || die "no item with the id tavrickbramm-main beside the program's item: $(sni items | tr '\n' ' ')"
[ "$(prop "$ours" Id)" != "$(prop "$configured" Id)" ] || die "both items have the same id"

expect_eq "$(prop "$configured" Title)" TavrickBRAMM "the configured icon's title"
for item in "$configured" "$ours"; do
  expect_eq "$(prop "$item" Status)" Active "status of $item"
  # The host looks the icon name up in the item's theme path: the file is the application's
  # picture, the same drawing as the packaged 32 x 32 icon.
  file="$(prop "$item" IconThemePath)/$(prop "$item" IconName).png"
  [ -f "$file" ] || die "$item: no icon file $file"
  expect_eq "$(identify -format '%m %w x %h' "$file")" "PNG 32 x 32" "$item icon file"
  compare -metric AE "$file" "$HERE/../../icons/32x32.png" null: 2>/dev/null ||
    die "$item: $file is not the application's picture"
done
log "items: $(prop "$configured" Id) (title TavrickBRAMM) and $(prop "$ours" Id), Active, icon files present"

# The configured icon has nothing to open; the program's menu as the host reads it: id, label,
# enabled, visible, type. The two separators are disabled text items.
[ -z "$(sni menu "$configured")" ] || die "the configured icon has a menu: $(sni menu "$configured")"
expected="Show Dashboard	true	true	standard
Select Project...	true	true	standard
-- Widgets --	false	true	standard
Toggle Turn Count	true	true	standard
Toggle Hook Status	true	true	standard
Toggle Quick Actions	true	true	standard
Toggle Bramm	true	true	standard
------------	false	true	standard
Show All Widgets	true	true	standard
Hide All Widgets	true	true	standard
Quit TavrickBRAMM	true	true	standard"
expect_eq "$(sni menu "$ours" | cut -f2-)" "$expected" "the program's menu"
log "menu: the eleven items in order, the two separators disabled"

click() { sni click "$ours" "$1" || die "the host could not click \"$1\""; }
widgets=("Turn Count" "Hook Status" "Quick Actions" "Bramm")
no_widget_shown() { ! wmctrl -l | grep -q -E ' (Turn Count|Hook Status|Quick Actions|Bramm)$'; }
active_is() { same_window "$(active_window)" "$1"; }

click "Show All Widgets"
for title in "${widgets[@]}"; do
  wait_for 10 has_window "$title" || die "\"Show All Widgets\" did not create $title"
done
bramm=$(window_id Bramm)
wait_for 5 bash -c "! [ \$((\$(xdotool getactivewindow))) -eq \$(($main)) ]" || die "no widget took the focus"
log "Show All Widgets: the four widgets are shown"

click "Show Dashboard"
wait_for 5 active_is "$main" || die "\"Show Dashboard\" did not bring the dashboard forward"
log "Show Dashboard: the dashboard is the active window"

click "Toggle Bramm"
wait_for 5 bash -c "! wmctrl -l | grep -q ' Bramm$'" || die "\"Toggle Bramm\" did not hide the widget"
has_window "Turn Count" || die "\"Toggle Bramm\" hid another widget"
click "Hide All Widgets"
wait_for 5 no_widget_shown || die "\"Hide All Widgets\" left a widget shown"
has_window TavrickBRAMM || die "\"Hide All Widgets\" hid the dashboard"
log "Toggle Bramm and Hide All Widgets: hidden, the dashboard stays"

click "Select Project..."
wait_for 10 has_window "Select Project" || die "\"Select Project...\" opened no selector"
log "Select Project...: the selector is open"

# A panel restart: the watcher goes and a new one comes; both items register with it again and
# the menu still reaches the program.
kill -TERM "$WATCHER"
wait "$WATCHER" || true
wait_for 10 items_are 0 || die "the old watcher still answers"
start_watcher 2
wait_for 20 items_are 2 || die "after a watcher restart the items are: $(sni items | tr '\n' ' ')"
find_items || die "after a watcher restart the items are: $(sni items | tr '\n' ' ')"
click "Toggle Bramm"
wait_for 5 has_window Bramm || die "after a watcher restart \"Toggle Bramm\" did not show the widget"
same_window "$(window_id Bramm)" "$bramm" || die "\"Toggle Bramm\" made a new window"
log "watcher restarted: both items registered again, the menu still works"

# The program answers the click before it acts on it, and it ends soon after. The answer must
# still be sent before it ends: here it is held up behind a backlog the bus cannot take yet, and
# let through after 1 s, well within the time the program gives the bus at its exit.
sni click-held "$ours" "Quit TavrickBRAMM" "$RELAY" "$APP_PID" 1 ||
  die "the host had no answer to its click on \"Quit TavrickBRAMM\""
expect_clean_exit "\"Quit TavrickBRAMM\" did not end the application" "after Quit"
log "Quit TavrickBRAMM: answered, exit 0"

# A bus that takes nothing does not hold the exit: the relay lets go only once the program has
# ended, or after 30 s.
start_app DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/relay"
wait_for 20 has_window TavrickBRAMM || die "the dashboard did not appear at the second start"
wait_for 20 find_items || die "at the second start the items are: $(sni items | tr '\n' ' ')"
started=$(date +%s)
sni click-held "$ours" "Quit TavrickBRAMM" "$RELAY" "$APP_PID" 30 2>/dev/null || true
held=$(($(date +%s) - started))
[ "$held" -lt 20 ] || die "with the bus stuck the application took ${held} s to end"
expect_clean_exit "\"Quit TavrickBRAMM\" did not end the application" "after Quit with the bus stuck"
log "Quit TavrickBRAMM with the bus stuck: exit 0 after ${held} s"
