// What the command wrappers answer when the page runs in an ordinary browser, outside the
// shell: enough realistic data to work on every view. Shapes follow the native records.
import type {
  ActivityEntry,
  ClaudeSessionInfo,
  FeatureFlags,
  HookStatusResult,
  MemoryFragment,
  ProjectRegistry,
  TrendPoint,
  TurnCountInfo,
} from "./types";

/** When this script started; the sample turn count was "documented" two minutes before. */
const SCRIPT_STARTED_AT = Date.now();

export const SAMPLE_PROJECT_ID = "tavrickbramm";

export function sampleHookStatus(): HookStatusResult {
  return {
    hooks: [
      { name: "startup", event: "SessionStart", enabled: true, lastRun: "2026-03-27T09:02:11Z", status: "success" },
      { name: ".*", event: "PostToolUse", enabled: true, lastRun: "2026-03-27T09:15:44Z", status: "success" },
      { name: "Edit|Write", event: "PostToolUse", enabled: true, lastRun: "2026-03-27T09:15:44Z", status: "success" },
      { name: ".*", event: "PreCompact", enabled: true, lastRun: null, status: "idle" },
      { name: "Bash|Read|Edit|Write", event: "PreToolUse", enabled: true, lastRun: "2026-03-27T09:15:40Z", status: "success" },
    ],
    activeProject: SAMPLE_PROJECT_ID,
  };
}

export function sampleTurnCount(): TurnCountInfo {
  return { count: 3, activeSessions: 1, lastDocumentedAt: SCRIPT_STARTED_AT - 120_000 };
}

const fragment = (
  path: string,
  priority: MemoryFragment["priority"],
  sizeTokens: number,
  weight: number,
  tags: string[],
): MemoryFragment => ({ path, tags, priority, sizeTokens, weight, lastModified: "2026-04-25" });

export function sampleMemoryFragments(): MemoryFragment[] {
  return [
    fragment("core/product-overview.md", "always", 312, 1, ["product", "vision", "scope"]),
    fragment("core/architecture.md", "always", 486, 1, ["architecture", "native", "frontend"]),
    fragment("core/stack-and-tools.md", "always", 298, 0.95, ["stack", "tooling", "build"]),
    fragment("active/current-priorities.md", "always", 205, 0.95, ["priorities", "roadmap", "now"]),
    fragment("active/wiring-nudge.md", "always", 96, 0.95, ["hooks", "wiring", "reminder"]),
    fragment("active/known-bugs.md", "active-work", 341, 0.8, ["bugs", "triage", "open"]),
    fragment("active/recent-decisions.md", "active-work", 417, 0.8, ["decisions", "recent", "context"]),
    fragment("learned/session-digest.md", "active-work", 529, 0.8, ["sessions", "digest", "history"]),
    fragment("learned/patterns.md", "on-demand", 612, 0.5, ["patterns", "code", "conventions"]),
    fragment("learned/playbook.md", "on-demand", 2885, 0.5, ["playbook", "procedures", "howto"]),
    fragment("reference/decisions-log.md", "on-demand", 388, 0.5, ["decisions", "log", "archive"]),
    fragment("reference/business-plan.md", "on-demand", 344, 0.5, ["business", "plan", "market"]),
    fragment("reference/competitive-landscape.md", "on-demand", 304, 0.5, ["market", "competition", "research"]),
  ];
}

export const SAMPLE_FRAGMENT_CONTENT =
  "# Mock Fragment\n\nFragment content is not available outside the TavrickBRAMM shell.\n";

export function sampleActivityLog(): ActivityEntry[] {
  return [
    { id: "1", timestamp: "09:15:44", type: "hook", title: "Turn count: 15", detail: "Documentation checkpoint approaching" },
    { id: "2", timestamp: "09:14:02", type: "hook", title: "Turn count: 14", detail: "PostToolUse hook fired" },
    { id: "3", timestamp: "09:10:31", type: "warning", title: "Turn count: 25", detail: "HARD WARNING — document before continuing" },
    { id: "4", timestamp: "09:06:18", type: "hook", title: "Turn count: 10", detail: "PostToolUse hook fired" },
    { id: "5", timestamp: "09:04:55", type: "hook", title: "Turn count: 5", detail: "PostToolUse hook fired" },
    { id: "6", timestamp: "09:03:20", type: "doc", title: "Documentation recorded", detail: "Updated progress file" },
    { id: "7", timestamp: "09:02:11", type: "hook", title: "SessionStart hook fired", detail: "Initialization complete" },
    { id: "8", timestamp: "09:02:10", type: "system", title: "Session started", detail: `Project: ${SAMPLE_PROJECT_ID}` },
  ];
}

export function sampleSessionTrend(): TrendPoint[] {
  return [
    { timestamp: "2026-03-25T18:00:00Z", count: 12 },
    { timestamp: "2026-03-26T10:00:00Z", count: 8 },
    { timestamp: "2026-03-26T16:00:00Z", count: 22 },
    { timestamp: "2026-03-27T14:00:00Z", count: 14 },
    { timestamp: "2026-03-28T17:00:00Z", count: 10 },
  ];
}

export function sampleProjects(): ProjectRegistry {
  const base = "/home/dev/Documents";
  return {
    projects: [
      {
        id: SAMPLE_PROJECT_ID,
        name: "TavrickBRAMM",
        directory: `${base}/TavrickBRAMM`,
        claudeMd: `${base}/TavrickBRAMM/CLAUDE.md`,
        description: "Desktop companion for Claude Code sessions and hooks.",
        progressFile: `${base}/TavrickBRAMM/TAVRICKBRAMM-DEVELOPMENT-PROGRESS.md`,
        requireDocumentation: true,
        tags: [],
      },
    ],
    defaults: { newProjectBase: base, templatePath: "" },
  };
}

const sessionFolder = (workingDir: string, sessionCount: number, lastModified: string): ClaudeSessionInfo => ({
  directoryHash: workingDir.replace(/[:/]/g, "-"),
  workingDir,
  sessionCount,
  lastModified,
});

export function sampleClaudeSessions(): ClaudeSessionInfo[] {
  return [sessionFolder("/home/dev", 3, "2026-03-29"), sessionFolder("/home/dev/src/tavrickbramm", 8, "2026-03-30")];
}

/** The sample flags have no `retentionConfigured`, so the first-run wizard always shows. */
export function sampleFeatures(): FeatureFlags {
  return { veracrypt: false, personal_presets: false, version: 1 };
}

export const SAMPLE_RETENTION_DAYS = 36500;
