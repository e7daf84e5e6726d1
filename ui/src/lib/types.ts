// Records as the native side sends them, and the two the front end reshapes on arrival.

export interface HookStatus {
  name: string;
  event: string;
  enabled: boolean;
  lastRun: string | null;
}

export type HookDisplayStatus = "success" | "idle";

/** A hook as the views see it: the native record plus its derived display status. */
export interface HookRecord extends HookStatus {
  status: HookDisplayStatus;
}

export interface HookStatusResult {
  hooks: HookRecord[];
  activeProject: string | null;
}

export interface TurnCountInfo {
  count: number;
  activeSessions: number;
  lastDocumentedAt: number | null;
}

export interface TrendPoint {
  timestamp: string;
  count: number;
}

export type FragmentPriority = "always" | "active-work" | "on-demand";

/** A memory fragment as the native side reports it; several fields may be missing or null. */
export interface RawMemoryFragment {
  path: string;
  tags: string[];
  priority?: string | null;
  sizeTokens?: number | null;
  weight?: number | null;
  lastModified?: string | null;
}

/** A memory fragment as the views see it (see `normalizeFragment`). */
export interface MemoryFragment {
  path: string;
  tags: string[];
  priority: FragmentPriority;
  sizeTokens: number;
  weight: number;
  lastModified: string;
}

export type ActivityType = "hook" | "doc" | "system" | "warning";

export interface ActivityEntry {
  id: string;
  timestamp: string;
  type: ActivityType;
  title: string;
  detail: string;
}

export interface ProjectEntry {
  id: string;
  name: string;
  directory: string;
  claudeMd: string;
  description: string;
  progressFile: string;
  requireDocumentation: boolean;
  vault?: string;
  mountLetter?: string;
  tags: string[];
}

export interface ProjectDefaults {
  newProjectBase: string;
  templatePath: string;
}

export interface ProjectRegistry {
  projects: ProjectEntry[];
  defaults: ProjectDefaults;
}

export interface ClaudeSessionInfo {
  directoryHash: string;
  workingDir: string;
  sessionCount: number;
  lastModified: string;
}

export interface FeatureFlags {
  veracrypt: boolean;
  personal_presets: boolean;
  retentionConfigured?: boolean;
  version: number;
}

export type LaunchMode = "continue" | "resume" | "new";

/** Labels of the four widget windows, in the order the dashboard lists them. */
export const WIDGET_LABELS = [
  "widget-turn-count",
  "widget-hook-status",
  "widget-quick-actions",
  "widget-bramm",
] as const;

export type WidgetLabel = (typeof WIDGET_LABELS)[number];
