#!/usr/bin/env bash
# Fills a data directory with what the dashboard shows a user who has one project: a configured
# retention, hook stamps and some activity at a calm count (7 turns), and one active project
# whose folder is made under PROJECTS_DIR.
#   tools/demo-fixture.sh DATA_DIR PROJECTS_DIR
set -euo pipefail
home=${1:?usage: $0 DATA_DIR PROJECTS_DIR}
projects=${2:?usage: $0 DATA_DIR PROJECTS_DIR}
mkdir -p "$home/session-env/hook-last-run" "$projects/demo"
printf '{"retentionConfigured": true}\n' >"$home/tavrickbramm-features.json"
printf '{"cleanupPeriodDays": 36500}\n' >"$home/settings.json"
bash "$(dirname "$0")/hook-standin.sh" --dir "$home" --turns 7 >/dev/null
echo demo >"$home/session-env/active-project"
cat >"$home/projects.json" <<JSON
{"projects": [{"id": "demo", "name": "Demo project", "description": "A project to try the dashboard with",
  "directory": "$projects/demo", "claudeMd": "$projects/demo/CLAUDE.md",
  "progressFile": "$projects/demo/demo-DEVELOPMENT-PROGRESS.md", "requireDocumentation": true}],
 "defaults": {"newProjectBase": "$projects", "templatePath": "$home/templates/CLAUDE.md.template"}}
JSON
