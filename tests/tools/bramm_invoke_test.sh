#!/usr/bin/env bash
# bramm-invoke as scripts use it: one call through the dispatcher, answer on stdout, exit status.
set -uo pipefail
build=$1
invoke="$build/bin/bramm-invoke"
src=${BRAMM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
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

exit $((failures > 0))
