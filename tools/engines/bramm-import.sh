#!/usr/bin/env bash
# Stand-in import engine: unpacks a bundle made by bramm-export.sh into a destination directory
# and registers the project in projects.json.
#
#   bramm-import.sh --archive <path> --dest <dir> [--home <dir>] [--bramm-home <dir>]
#                   [--project-root <dir>] [--yes]
#
# --dest          where the project's files are unpacked (must be missing or empty)
# --home          the home folder that stands in for the exporting user's (default: $HOME);
#                 registry paths below the old home are moved below this one
# --bramm-home    the data directory to register the project in (default: $BRAMM_HOME, else
#                 <home>/.claude)
# --project-root  the directory recorded for the project (default: the destination); registry
#                 paths below the old project directory are moved below this one
# --yes           do not ask for confirmation (required when there is no terminal)
#
# Needs jq and tar. Exit codes: 0 done, 1 the import failed, 2 bad arguments or no
# confirmation. Reasons go to standard error; a summary goes to standard output.
set -euo pipefail

die() { echo "bramm-import: $2" >&2; exit "$1"; }

archive="" dest="" new_home="" new_bramm_home="" project_root="" yes=false
while (($#)); do
  case "$1" in
    --archive) (($# >= 2)) || die 2 "--archive needs a value"; archive=$2; shift 2 ;;
    --dest) (($# >= 2)) || die 2 "--dest needs a value"; dest=$2; shift 2 ;;
    --home) (($# >= 2)) || die 2 "--home needs a value"; new_home=$2; shift 2 ;;
    --bramm-home) (($# >= 2)) || die 2 "--bramm-home needs a value"; new_bramm_home=$2; shift 2 ;;
    --project-root) (($# >= 2)) || die 2 "--project-root needs a value"; project_root=$2; shift 2 ;;
    --yes) yes=true; shift ;;
    *) die 2 "unknown argument '$1'" ;;
  esac
done
[[ -n "$archive" ]] || die 2 "--archive is required"
[[ -n "$dest" ]] || die 2 "--dest is required"
command -v jq >/dev/null || die 1 "jq is required but was not found"
[[ -f "$archive" ]] || die 1 "archive '$archive' not found"

home=${new_home:-${HOME:-}}
if [[ -n "$new_bramm_home" ]]; then
  data_dir=$new_bramm_home
elif [[ -n "${BRAMM_HOME:-}" && -n "${BRAMM_HOME//[[:space:]]/}" ]]; then
  data_dir=$BRAMM_HOME
else
  [[ -n "$home" ]] || die 1 "cannot determine home directory (set BRAMM_HOME)"
  data_dir=$home/.claude
fi
registry=$data_dir/projects.json

stage=$(mktemp -d "${TMPDIR:-/tmp}/bramm-import.XXXXXX")
trap 'rm -rf -- "$stage"' EXIT
tar -C "$stage" -xzf "$archive" 2>"$stage/tar.err" ||
  die 1 "'$archive' is not a readable bundle: $(head -n1 "$stage/tar.err")"
[[ -f "$stage/bramm-bundle.json" && -f "$stage/registry-entry.json" && -d "$stage/project" ]] ||
  die 1 "'$archive' is not a TavrickBRAMM bundle"
jq -e '.format == 1' "$stage/bramm-bundle.json" >/dev/null 2>&1 ||
  die 1 "'$archive' has a bundle format this engine does not know"

id=$(jq -r '.id' "$stage/registry-entry.json")
name=$(jq -r '.name // .id' "$stage/registry-entry.json")
old_dir=$(jq -r '.sourceDirectory' "$stage/bramm-bundle.json")
old_home=$(jq -r '.sourceHome' "$stage/bramm-bundle.json")

if [[ -f "$registry" ]] &&
  jq -e --arg id "$id" 'any(.projects[]?; type == "object" and .id == $id)' "$registry" >/dev/null
then
  die 1 "project '$id' is already registered in $registry"
fi
if [[ -e "$dest" && -n "$(ls -A -- "$dest" 2>/dev/null)" ]]; then
  die 1 "destination '$dest' is not empty"
fi

if ! $yes; then
  [[ -t 0 ]] || die 2 "no terminal to confirm on; pass --yes"
  read -r -p "Import '$id' into $dest? [y/N] " answer
  [[ "$answer" == [yY]* ]] || die 2 "import cancelled"
fi

mkdir -p -- "$dest"
dest=$(cd -- "$dest" && pwd)
root=${project_root:-$dest}
tar -C "$stage/project" -cf - . | tar -C "$dest" -xf -

# The entry as registered here: its paths moved from the old project directory and home to the
# new ones; everything else as exported.
entry=$(jq --arg od "$old_dir" --arg nd "$root" --arg oh "$old_home" --arg nh "$home" '
  def move($from; $to): if $from != "" and (startswith($from + "/") or . == $from)
                        then $to + .[($from | length):] else . end;
  def relocate: if type == "string" then move($od; $nd) | move($oh; $nh) else . end;
  .directory = $nd | (.claudeMd, .progressFile) |= relocate' "$stage/registry-entry.json")

mkdir -p -- "$data_dir"
if [[ -f "$registry" ]]; then
  updated=$(jq -S --indent 2 --argjson e "$entry" '.projects = ((.projects // []) + [$e])' \
    "$registry" 2>/dev/null) || die 1 "cannot add the project to $registry: it is not a registry"
else
  updated=$(jq -S --indent 2 -n --argjson e "$entry" '{projects: [$e]}')
fi
printf '%s' "$updated" >"$registry"

sessions=0
if [[ -d "$stage/sessions" ]]; then
  transcripts=$data_dir/projects/${root//\//-}
  for f in "$stage/sessions"/*.jsonl; do
    [[ -e "$f" ]] || continue
    mkdir -p -- "$transcripts"
    cp -p -- "$f" "$transcripts/"
    sessions=$((sessions + 1))
  done
fi

echo "Imported project '$id' ($name) into $dest"
echo "Registered in $registry with directory $root"
if ((sessions)); then echo "Restored $sessions session transcript(s)"; fi
