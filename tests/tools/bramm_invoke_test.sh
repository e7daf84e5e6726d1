#!/usr/bin/env bash
# bramm-invoke as scripts use it: one call through the dispatcher, answer on stdout, exit status.
set -uo pipefail
build=$1
invoke="$build/bin/bramm-invoke"
src=${BRAMM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
home=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$home"' EXIT
export BRAMM_HOME=$home
unset CLAUDE_PROJECT
failures=0

expect() { # name expected-status expected-output command...
  local name=$1 status=$2 want=$3; shift 3
  local out rc
  out=$("$@" 2>/dev/null); rc=$?
  if [ "$rc" != "$status" ] || [ "$out" != "$want" ]; then
    echo "FAIL $name: exit $rc, output: $out"
    echo "     wanted exit $status, output: $want"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

expect "unknown command" 1 "Command get_hook_statuss not found" "$invoke" get_hook_statuss
expect "no settings yet" 0 '{"hooks":[],"activeProject":null}' "$invoke" get_hook_status
expect "argument error" 1 \
  'invalid args `path` for command `read_claude_md`: command read_claude_md missing required key path' \
  "$invoke" read_claude_md '{}'

cat > "$home/settings.local.json" <<'JSON'
{"hooks":{"Stop":[{"hooks":[]}],"PostToolUse":[{"matcher":"Edit|Write"},{"matcher":".*"}]}}
JSON
expect "three hooks in order" 0 \
  '{"hooks":[{"name":"Edit|Write","event":"PostToolUse","enabled":true,"lastRun":null},{"name":".*","event":"PostToolUse","enabled":true,"lastRun":null},{"name":"unknown","event":"Stop","enabled":true,"lastRun":null}],"activeProject":null}' \
  "$invoke" get_hook_status

# Live files written by the hook-script stand-in are read back.
rm "$home/settings.local.json"
bash "$src/tools/hook-standin.sh" --dir "$home" --turns 7 >/dev/null
out=$("$invoke" force_hook_check)
case $out in
  *'"name":"startup","event":"SessionStart","enabled":true,"lastRun":"20'*) echo "ok   stand-in hooks" ;;
  *) echo "FAIL stand-in hooks: $out"; failures=$((failures + 1)) ;;
esac
CLAUDE_PROJECT=demo expect "project from environment" 0 \
  "demo" bash -c "'$invoke' get_hook_status | sed -e 's/.*\"activeProject\":\"\\([^\"]*\\)\"}/\\1/'"

"$invoke" get_hook_status 'not json' >/dev/null 2>&1
if [ $? = 2 ]; then echo "ok   bad ARGS-JSON"; else echo "FAIL bad ARGS-JSON"; failures=$((failures + 1)); fi

# A named pipe where the selection answer goes: refused at once (timeout stops a hang).
mkdir -p "$home/session-env"
mkfifo "$home/session-env/tauri-selection"
expect "selection into a named pipe" 1 \
  "select_project: failed to write selection: '$home/session-env/tauri-selection' is a named pipe, not a regular file" \
  timeout 20 "$invoke" select_project '{"id":"demo"}'

# Another process keeps the registry's lock (a writer stopped with Ctrl-Z): the writer gives up
# after a few seconds, names the lock and leaves the registry as it was.
registry='{"projects":[{"id":"demo","name":"Demo","directory":"/w","claudeMd":"/w/CLAUDE.md","description":"","progressFile":"/w/P.md"}],"defaults":{"newProjectBase":"/p","templatePath":"/t"}}'
printf '%s' "$registry" > "$home/projects.json"
( exec 9>"$home/projects.json.lock"; flock 9; exec sleep 60 ) &
holder=$!
for _ in $(seq 100); do flock -n "$home/projects.json.lock" true || break; sleep 0.05; done
started=$(date +%s)
expect "registry lock held by another process" 1 \
  "update_project_setting: timed out after 5 s waiting for the lock '$home/projects.json.lock', held by another writer; projects.json was not changed" \
  timeout 30 "$invoke" update_project_setting '{"id":"demo","key":"name","value":"x"}'
took=$(( $(date +%s) - started ))
if [ "$took" -le 8 ] && [ "$(cat "$home/projects.json")" = "$registry" ]; then
  echo "ok   gave up in ${took} s, registry unchanged"
else
  echo "FAIL gave up in ${took} s, registry: $(cat "$home/projects.json")"; failures=$((failures + 1))
fi
kill "$holder"; wait "$holder" 2>/dev/null; holder=

exit $((failures > 0))
