#!/usr/bin/env bash
# Stages the engine scripts into the data directory's scripts/ folder, where export_project and
# import_project look for them ($BRAMM_HOME/scripts, else ~/.claude/scripts).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ -n "${BRAMM_HOME:-}" && -n "${BRAMM_HOME//[[:space:]]/}" ]]; then
  data_dir=$BRAMM_HOME
else
  data_dir=$HOME/.claude
fi
mkdir -p -- "$data_dir/scripts"
install -m 0755 "$here/bramm-export.sh" "$here/bramm-import.sh" "$data_dir/scripts/"
echo "Staged bramm-export.sh and bramm-import.sh into $data_dir/scripts/"
