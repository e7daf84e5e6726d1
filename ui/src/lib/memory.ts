// The memory browser's reading of the fragment list and of the active project.
import { useHookStatus, useProjects } from "./queries";
import type { FragmentPriority, MemoryFragment } from "./types";

const DAY_MS = 86_400_000;

/** The directory of the active project in the registry; "" while either is unknown. */
export function useActiveProjectDir(): string {
  const { data: status } = useHookStatus();
  const { data: registry } = useProjects();
  const active = status?.activeProject;
  if (!active || !Array.isArray(registry?.projects)) return "";
  return registry.projects.find((project) => project.id === active)?.directory ?? "";
}

/** Everything before the first "/" of a path, or the whole path. */
export function fragmentGroup(path: string): string {
  const slash = path.indexOf("/");
  return slash === -1 ? path : path.slice(0, slash);
}

/** Everything after the last "/" of a path. */
export function fragmentName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

export interface FragmentGroup {
  name: string;
  fragments: MemoryFragment[];
}

/** Groups in the order of their first fragment, fragments in list order within each. */
export function groupFragments(fragments: MemoryFragment[]): FragmentGroup[] {
  const groups = new Map<string, MemoryFragment[]>();
  for (const fragment of fragments) {
    const name = fragmentGroup(fragment.path);
    const list = groups.get(name) ?? [];
    list.push(fragment);
    groups.set(name, list);
  }
  return [...groups].map(([name, list]) => ({ name, fragments: list }));
}

/**
 * Whole days since `lastModified` (a date-only text means midnight UTC of that day), or null
 * when the text is empty or not a date.
 */
export function daysSince(lastModified: string, now: number): number | null {
  if (lastModified.trim() === "") return null;
  const time = new Date(lastModified).getTime();
  if (Number.isNaN(time)) return null;
  return Math.floor((now - time) / DAY_MS);
}

/** Ages above this many days carry the staleness mark. */
export const STALE_AFTER_DAYS = 5;

export const PRIORITY_BADGES: Record<FragmentPriority, { label: string; className: string }> = {
  always: { label: "ALWAYS", className: "border-primary/30 bg-primary/20 text-primary" },
  "active-work": { label: "ACTIVE", className: "border-accent/30 bg-accent/20 text-accent" },
  "on-demand": { label: "ON-DEMAND", className: "border-border bg-muted text-muted-foreground" },
};
