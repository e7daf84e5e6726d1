import { describe, expect, it } from "vitest";
import { deriveHookStatus, normalizeFragment } from "./normalize";

describe("deriveHookStatus", () => {
  it.each([
    { enabled: true, lastRun: "2026-03-27T09:15:44Z", status: "success" },
    { enabled: true, lastRun: null, status: "idle" },
    { enabled: true, lastRun: "", status: "idle" },
    { enabled: false, lastRun: "2026-03-27T09:15:44Z", status: "idle" },
  ])("enabled=$enabled lastRun=$lastRun is $status", ({ enabled, lastRun, status }) => {
    expect(deriveHookStatus({ enabled, lastRun })).toBe(status);
  });
});

describe("normalizeFragment", () => {
  it.each([
    ["always", "always"],
    ["active-work", "active-work"],
    ["on-demand", "on-demand"],
    ["Always", "on-demand"],
    ["ACTIVE-WORK", "on-demand"],
    ["urgent", "on-demand"],
    [null, "on-demand"],
    [undefined, "on-demand"],
  ])("priority %j is shown as %s", (priority, expected) => {
    expect(normalizeFragment({ path: "a.md", tags: [], priority }).priority).toBe(expected);
  });

  it("fills missing numbers with 0 and a missing date with the empty text, keeping path and tags", () => {
    expect(
      normalizeFragment({ path: "core/x.md", tags: ["t"], priority: "always", sizeTokens: null, weight: null, lastModified: null }),
    ).toEqual({ path: "core/x.md", tags: ["t"], priority: "always", sizeTokens: 0, weight: 0, lastModified: "" });
    expect(normalizeFragment({ path: "y.md", tags: [] })).toMatchObject({ sizeTokens: 0, weight: 0, lastModified: "" });
  });

  it("keeps values that are present", () => {
    expect(
      normalizeFragment({ path: "p.md", tags: [], priority: "on-demand", sizeTokens: 312, weight: 0.8, lastModified: "2026-04-25" }),
    ).toMatchObject({ sizeTokens: 312, weight: 0.8, lastModified: "2026-04-25" });
  });
});
