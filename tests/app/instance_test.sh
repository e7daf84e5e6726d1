#!/usr/bin/env bash
# One instance per user whatever XDG_RUNTIME_DIR says: set, unset, pointing at a missing folder
# or at a folder others may write to, alike or different for the first and the second launch.
# Each time the application starts, the second launch hands over (exit 0, the dashboard comes
# back focused), a missing folder is not created and a folder open to others gets no lock or socket.
source "$(dirname "$0")/lib.sh"
app_setup

mkdir -m 777 "$WORK/open"
chmod 777 "$WORK/open"
# runtime KIND: the env(1) arguments that give a launch this kind of XDG_RUNTIME_DIR.
runtime() {
  case $1 in
    set) echo "XDG_RUNTIME_DIR=$WORK/run" ;;
    unset) echo "-u XDG_RUNTIME_DIR" ;;
    missing) echo "XDG_RUNTIME_DIR=$WORK/missing" ;;
    open) echo "XDG_RUNTIME_DIR=$WORK/open" ;;
  esac
}

# first launch, second launch
cases=(
  "set set"
  "set unset"
  "unset set"
  "unset unset"
  "missing missing"
  "missing set"
  "unset missing"
  "open open"
)
for case in "${cases[@]}"; do
  read -r first second <<<"$case"
  # shellcheck disable=SC2046
  start_app $(runtime "$first")
  wait_for 20 has_window TavrickBRAMM || die "$case: the dashboard window did not appear"
  main=$(window_id TavrickBRAMM)
  # shellcheck disable=SC2046
  expect_handed_over "$main" $(runtime "$second")
  [ ! -e "$WORK/missing" ] || die "$case: the missing runtime folder was created"
  ! ls "$WORK/open" | grep -q tavrickbramm ||
    die "$case: the lock or socket was made in a folder others may write to: $(ls "$WORK/open")"
  wmctrl -i -c "$main"
  expect_clean_exit "$case: the application kept running without windows" "($case)"
  log "$case: the second launch handed over"
done
