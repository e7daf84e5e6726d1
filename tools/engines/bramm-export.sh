#!/usr/bin/env bash
# Stand-in export engine: packs a registered project into a portable bundle (a gzip'd tar
# archive) and prints the archive's path on the last line of its output.
#
#   bramm-export.sh --project <id> --out <dir> [--with-sessions]
#
# The bundle holds bramm-bundle.json (what was exported, from where), registry-entry.json (the
# project's entry of projects.json), project/ (the project directory's files) and, with
# --with-sessions, sessions/ (the project's Claude Code transcripts). Needs jq and tar.
# Exit codes: 0 done, 1 the export failed, 2 bad arguments. Reasons go to standard error.
set -euo pipefail

die() { echo "bramm-export: $2" >&2; exit "$1"; }

project="" out="" with_sessions=false
while (($#)); do
  case "$1" in
    --project) (($# >= 2)) || die 2 "--project needs a value"; project=$2; shift 2 ;;
    --out) (($# >= 2)) || die 2 "--out needs a value"; out=$2; shift 2 ;;
    --with-sessions) with_sessions=true; shift ;;
    *) die 2 "unknown argument '$1'" ;;
  esac
done
[[ -n "$project" ]] || die 2 "--project is required"
[[ -n "$out" ]] || die 2 "--out is required"
command -v jq >/dev/null || die 1 "jq is required but was not found"

if [[ -n "${BRAMM_HOME:-}" && -n "${BRAMM_HOME//[[:space:]]/}" ]]; then
  data_dir=$BRAMM_HOME
else
  [[ -n "${HOME:-}" ]] || die 1 "cannot determine home directory (set BRAMM_HOME)"
  data_dir=$HOME/.claude
fi
registry=$data_dir/projects.json
[[ -f "$registry" ]] || die 1 "no project registry at '$registry'"

entry=$(jq -e --arg id "$project" \
  'first(.projects[]? | select(type == "object" and .id == $id))' "$registry" 2>/dev/null) ||
  die 1 "project '$project' not found in $registry"
directory=$(jq -r '.directory // ""' <<<"$entry")
[[ -n "$directory" ]] || die 1 "project '$project' has no directory in the registry"
[[ -d "$directory" ]] || die 1 "project directory '$directory' does not exist"

mkdir -p -- "$out" || die 1 "cannot create output directory '$out'"
out=$(cd -- "$out" && pwd)

stage=$(mktemp -d "${TMPDIR:-/tmp}/bramm-export.XXXXXX")
trap 'rm -rf -- "$stage"' EXIT
bundle=$stage/bundle
mkdir -p "$bundle/project"

echo "Exporting project '$project' from $directory"
tar -C "$directory" -cf - . | tar -C "$bundle/project" -xf -
printf '%s\n' "$entry" >"$bundle/registry-entry.json"

sessions=0
if $with_sessions; then
  # Claude Code keeps a project's transcripts in projects/<its directory with / as ->.
  transcripts=$data_dir/projects/${directory//\//-}
  mkdir -p "$bundle/sessions"
  if [[ -d "$transcripts" ]]; then
    for f in "$transcripts"/*.jsonl; do
      [[ -e "$f" ]] || continue
      cp -p -- "$f" "$bundle/sessions/"
      sessions=$((sessions + 1))
    done
  fi
  echo "Included $sessions session transcript(s)"
fi

jq -n --arg id "$project" --arg dir "$directory" --arg home "${HOME:-}" \
  --arg at "$(date -u +%Y-%m-%dT%H:%M:%SZ)" --argjson sessions "$with_sessions" \
  '{format: 1, id: $id, sourceDirectory: $dir, sourceHome: $home, exportedAt: $at,
    withSessions: $sessions}' >"$bundle/bramm-bundle.json"

base=${project//\//_}-$(date -u +%Y%m%d-%H%M%S)
archive=$out/$base.tar.gz
n=1
while [[ -e "$archive" ]]; do archive=$out/$base-$n.tar.gz; n=$((n + 1)); done
tar -C "$bundle" -czf "$archive" .
echo "$archive"
