#!/usr/bin/env bash
# Stands in for Claude Code's hook scripts: writes the session-env/ files and a settings.local.json
# with hooks into a data directory, once or every few seconds, so the application has live data.
#
#   tools/hook-standin.sh [--dir DATA_DIR] [--every SECONDS] [--turns N]
#
# DATA_DIR defaults to $BRAMM_HOME, else ~/.claude. With --every it keeps going until killed,
# adding one turn, one activity line and one trend point each round.
set -euo pipefail

dir=${BRAMM_HOME:-$HOME/.claude}
every=0
turns=3
while (($#)); do
  case $1 in
    --dir) dir=$2; shift 2 ;;
    --every) every=$2; shift 2 ;;
    --turns) turns=$2; shift 2 ;;
    *) echo "hook-standin: unknown option $1" >&2; exit 2 ;;
  esac
done

env_dir="$dir/session-env"
mkdir -p "$env_dir/hook-last-run"

if [ ! -e "$dir/settings.local.json" ]; then
  cat > "$dir/settings.local.json" <<'JSON'
{
  "hooks": {
    "SessionStart": [{"matcher": "startup", "hooks": [{"type": "command", "command": "session-start.sh"}]}],
    "PostToolUse": [
      {"matcher": ".*", "hooks": [{"type": "command", "command": "turn-count.sh"}]},
      {"matcher": "Edit|Write", "hooks": [{"type": "command", "command": "doc-check.sh"}]}
    ],
    "PreCompact": [{"matcher": ".*", "hooks": [{"type": "command", "command": "pre-compact.sh"}]}],
    "PreToolUse": [{"matcher": "Bash|Read|Edit|Write", "hooks": [{"type": "command", "command": "guard.sh"}]}]
  }
}
JSON
fi

# Writes through a temporary file so readers never see half a counter.
put() { printf '%s' "$2" > "$1.tmp.$$" && mv -f "$1.tmp.$$" "$1"; }

log_line() { # type title detail
  local now id
  now=$(date -u +%H:%M:%S)
  id=$(date +%s%N)
  printf '{"id":"%s","timestamp":"%s","type":"%s","title":"%s","detail":"%s"}\n' \
    "$id" "$now" "$1" "$2" "$3" >> "$env_dir/activity.log"
}

trend_point() { # count
  local file="$env_dir/trend.json" stamp points=""
  stamp=$(date -u +%Y-%m-%dT%H:%M:%SZ)
  if [ -s "$file" ]; then
    # Keep the last 49 points and append one.
    points=$(tr -d '\n' < "$file" | sed -e 's/^\[//' -e 's/\]$//' | sed 's/},{/}\n{/g' | tail -n 49 | paste -sd, -)
  fi
  if [ -n "$points" ]; then points="$points,"; fi
  put "$file" "[$points{\"timestamp\":\"$stamp\",\"count\":$1}]"
}

round() {
  local now
  now=$(date +%s)
  put "$env_dir/turn-count" "$turns"
  put "$env_dir/hook-last-run/PostToolUse" "$now"
  put "$env_dir/hook-last-run/PreToolUse" "$now"
  [ -e "$env_dir/hook-last-run/SessionStart" ] || put "$env_dir/hook-last-run/SessionStart" "$now"
  log_line hook "Turn count: $turns" "PostToolUse hook fired"
  if ((turns >= 25)); then log_line warning "Turn count: $turns" "HARD WARNING — document before continuing"; fi
  trend_point "$turns"
}

log_line system "Session started" "Project: ${CLAUDE_PROJECT:-none}"
round
if [ "$every" != 0 ]; then
  while sleep "$every"; do
    turns=$((turns + 1))
    round
  done
fi
