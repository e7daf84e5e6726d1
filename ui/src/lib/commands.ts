// One wrapper per native command the views use. Inside the shell each one calls its command
// through the bridge; in an ordinary browser it answers with sample data and calls nothing.
// Command errors reach the caller unchanged, as the command's error text.
import { isAppShell, loadInvoke } from "./shell";
import { deriveHookStatus, normalizeFragment } from "./normalize";
import * as sample from "./sample-data";
import type {
  ActivityEntry,
  ClaudeSessionInfo,
  FeatureFlags,
  HookStatus,
  HookStatusResult,
  MemoryFragment,
  ProjectRegistry,
  RawMemoryFragment,
  TrendPoint,
  TurnCountInfo,
} from "./types";

async function call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const invoke = await loadInvoke();
  return invoke<T>(cmd, args);
}

export async function fetchHookStatus(): Promise<HookStatusResult> {
  if (!isAppShell()) return sample.sampleHookStatus();
  const result = await call<{ hooks: HookStatus[]; activeProject: string | null }>("get_hook_status");
  return {
    hooks: result.hooks.map((hook) => ({ ...hook, status: deriveHookStatus(hook) })),
    activeProject: result.activeProject,
  };
}

export async function fetchTurnCount(): Promise<TurnCountInfo> {
  if (!isAppShell()) return sample.sampleTurnCount();
  return call<TurnCountInfo>("get_turn_count");
}

export async function fetchMemoryFragments(projectDir: string): Promise<MemoryFragment[]> {
  if (!isAppShell()) return sample.sampleMemoryFragments();
  const fragments = await call<RawMemoryFragment[]>("get_memory_fragments", { projectDir });
  return fragments.map(normalizeFragment);
}

export async function fetchFragmentContent(projectDir: string, fragmentPath: string): Promise<string> {
  if (!isAppShell()) return sample.SAMPLE_FRAGMENT_CONTENT;
  return call<string>("read_fragment", { projectDir, fragmentPath });
}

export async function resetTurnCount(): Promise<void> {
  if (!isAppShell()) return;
  await call("reset_turn_count");
}

export async function fetchRetentionSetting(): Promise<number> {
  if (!isAppShell()) return sample.SAMPLE_RETENTION_DAYS;
  return call<number>("get_retention_setting");
}

export async function saveRetentionSetting(days: number): Promise<string> {
  if (!isAppShell()) return "mock";
  return call<string>("set_retention_setting", { days });
}

export async function markRetentionConfigured(value: boolean): Promise<void> {
  if (!isAppShell()) return;
  await call("set_retention_configured", { value });
}

export async function fetchActivityLog(): Promise<ActivityEntry[]> {
  if (!isAppShell()) return sample.sampleActivityLog();
  return call<ActivityEntry[]>("get_activity_log");
}

export async function fetchSessionTrend(): Promise<TrendPoint[]> {
  if (!isAppShell()) return sample.sampleSessionTrend();
  return call<TrendPoint[]>("get_session_trend");
}

export async function fetchProjects(): Promise<ProjectRegistry> {
  if (!isAppShell()) return sample.sampleProjects();
  return call<ProjectRegistry>("get_projects");
}

export async function scaffoldProject(
  name: string,
  id: string,
  directory: string,
  description: string,
): Promise<string> {
  if (!isAppShell()) return `mock:scaffolded:${id}`;
  return call<string>("scaffold_project", { name, id, directory, description });
}

export async function selectProject(id: string): Promise<string> {
  if (!isAppShell()) return id;
  return call<string>("select_project", { id });
}

export async function scanClaudeSessions(): Promise<ClaudeSessionInfo[]> {
  if (!isAppShell()) return sample.sampleClaudeSessions();
  return call<ClaudeSessionInfo[]>("scan_claude_sessions");
}

export async function importSession(
  directory: string,
  name: string,
  id: string,
  description: string,
): Promise<string> {
  if (!isAppShell()) return `mock:imported:${id}`;
  return call<string>("import_session", { directory, name, id, description });
}

export async function fetchFeatures(): Promise<FeatureFlags> {
  if (!isAppShell()) return sample.sampleFeatures();
  return call<FeatureFlags>("get_features");
}

/** True only when the features file says `retentionConfigured` is exactly true. Not cached. */
export async function isRetentionConfigured(): Promise<boolean> {
  const flags = await fetchFeatures();
  return flags.retentionConfigured === true;
}
