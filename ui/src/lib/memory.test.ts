import { describe, expect, it } from "vitest";
import { daysSince, fragmentGroup, fragmentName, groupFragments } from "./memory";
import { normalizeFragment } from "./normalize";

const DAY = 86_400_000;
const HOUR = 3_600_000;

describe("daysSince", () => {
  const midnight = Date.UTC(2026, 3, 25);
  it.each([
    ["5 days 23 hours later", "2026-04-25", midnight + 5 * DAY + 23 * HOUR, 5],
    ["6 days later", "2026-04-25", midnight + 6 * DAY, 6],
    ["the same day", "2026-04-25", midnight + 10 * HOUR, 0],
    ["a date in the future", "2026-05-01", midnight, -6],
    ["a full timestamp", "2026-04-20T12:00:00Z", midnight, 4],
    ["an empty text", "", midnight, null],
    ["an unreadable text", "last tuesday", midnight, null],
  ])("%s", (_case, lastModified, now, days) => {
    expect(daysSince(lastModified, now)).toBe(days);
  });
});

describe("fragment paths", () => {
  it.each([
    ["core/product-overview.md", "core", "product-overview.md"],
    ["learned/deep/notes.md", "learned", "notes.md"],
    ["README.md", "README.md", "README.md"],
  ])("%s is %s / %s", (path, group, name) => {
    expect(fragmentGroup(path)).toBe(group);
    expect(fragmentName(path)).toBe(name);
  });

  it("groups in the order of each group's first fragment, keeping list order inside", () => {
    const list = ["b/1.md", "a/2.md", "top.md", "b/3.md", "a/4.md"].map((path) => normalizeFragment({ path, tags: [] }));
    expect(groupFragments(list).map((g) => [g.name, g.fragments.map((f) => f.path)])).toEqual([
      ["b", ["b/1.md", "b/3.md"]],
      ["a", ["a/2.md", "a/4.md"]],
      ["top.md", ["top.md"]],
    ]);
  });
});
