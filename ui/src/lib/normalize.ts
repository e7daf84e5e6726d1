import type { FragmentPriority, HookDisplayStatus, HookStatus, MemoryFragment, RawMemoryFragment } from "./types";

/** "success" for an enabled hook that has run (a non-empty `lastRun`), otherwise "idle". */
export function deriveHookStatus(hook: Pick<HookStatus, "enabled" | "lastRun">): HookDisplayStatus {
  return hook.enabled === true && typeof hook.lastRun === "string" && hook.lastRun !== "" ? "success" : "idle";
}

const PRIORITIES: readonly FragmentPriority[] = ["always", "active-work", "on-demand"];

/**
 * A fragment in the form the views rely on: an unknown priority (another letter case included)
 * becomes "on-demand", missing numbers become 0 and a missing date the empty text.
 */
export function normalizeFragment(raw: RawMemoryFragment): MemoryFragment {
  const priority = PRIORITIES.find((p) => p === raw.priority) ?? "on-demand";
  return {
    path: raw.path,
    tags: raw.tags,
    priority,
    sizeTokens: raw.sizeTokens ?? 0,
    weight: raw.weight ?? 0,
    lastModified: raw.lastModified ?? "",
  };
}
