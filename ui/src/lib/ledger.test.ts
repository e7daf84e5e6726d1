import { describe, expect, it } from "vitest";
import { filterEntries, formatTrendTime, readLedgerEntry } from "./ledger";
import type { ActivityType } from "./types";

describe("readLedgerEntry", () => {
  it.each([
    ["a full entry", { id: "1", timestamp: "09:15:44", type: "doc", title: "T", detail: "D" }, { id: "1", type: "doc", title: "T", detail: "D", timestamp: "09:15:44" }],
    ["missing texts", { id: "2", type: "hook" }, { id: "2", type: "hook", title: "", detail: "", timestamp: "" }],
    ["an unknown type", { id: "3", type: "alarm", title: "x" }, { type: null, rawType: "alarm", title: "x" }],
    ["a type in another case", { id: "4", type: "Hook" }, { type: null, rawType: "Hook" }],
    ["an object field", { id: "5", title: { nested: true } }, { title: "" }],
    ["a number timestamp", { id: 6, timestamp: 1774600000 }, { id: "6", timestamp: "1774600000" }],
    ["a bare text", "plain line", { type: null, title: '"plain line"', id: "" }],
    ["null", null, { type: null, title: "null" }],
    ["an array", [1, 2], { type: null, title: "[1,2]" }],
  ])("reads %s", (_case, value, expected) => {
    expect(readLedgerEntry(value)).toMatchObject(expected);
  });
});

describe("filterEntries", () => {
  const entries = ["hook", "doc", "warning", "alarm", "system", "doc"].map((type, i) => readLedgerEntry({ id: String(i), type }));
  const types = (list: typeof entries) => list.map((e) => e.rawType);

  it.each([
    [[], ["hook", "doc", "warning", "alarm", "system", "doc"]],
    [["doc", "warning"], ["doc", "warning", "doc"]],
    [["system"], ["system"]],
    [["hook", "doc", "system", "warning"], ["hook", "doc", "warning", "system", "doc"]],
  ] as Array<[ActivityType[], string[]]>)("selecting %j shows %j", (selected, shown) => {
    expect(types(filterEntries(entries, new Set(selected)))).toEqual(shown);
  });
});

describe("formatTrendTime", () => {
  it("writes local hours without a leading zero and two-digit minutes", () => {
    const stamp = "2026-03-26T16:05:00Z";
    const local = new Date(stamp);
    expect(formatTrendTime(stamp)).toBe(`${local.getHours()}:${String(local.getMinutes()).padStart(2, "0")}`);
    expect(formatTrendTime(stamp)).toMatch(/^([1-9]|1\d|2[0-3]|0):\d\d$/);
  });

  it("gives the same label to the same time on different days", () => {
    expect(formatTrendTime("2026-03-25T18:00:00Z")).toBe(formatTrendTime("2026-03-28T18:00:00Z"));
  });

  it("shows an unreadable stamp as it came", () => {
    expect(formatTrendTime("yesterday-ish")).toBe("yesterday-ish");
  });
});
