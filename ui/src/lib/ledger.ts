// The workshop ledger's reading of the activity log and the session trend.
import type { ActivityType, TrendPoint } from "./types";

export const ACTIVITY_TYPES: readonly ActivityType[] = ["hook", "doc", "system", "warning"];

/** An activity-log entry as the ledger shows it; `type` is null when it is none of the four. */
export interface LedgerEntry {
  id: string;
  timestamp: string;
  type: ActivityType | null;
  rawType: string;
  title: string;
  detail: string;
}

const text = (value: unknown) => (typeof value === "string" || typeof value === "number" ? String(value) : "");

/**
 * One element of the activity log in a form that can always be drawn: missing or odd fields
 * become empty texts, an unknown type has no type, and a value that is not an object at all
 * shows its JSON text as the title.
 */
export function readLedgerEntry(value: unknown): LedgerEntry {
  if (value === null || typeof value !== "object" || Array.isArray(value)) {
    return { id: "", timestamp: "", type: null, rawType: "", title: JSON.stringify(value) ?? "", detail: "" };
  }
  const record = value as Record<string, unknown>;
  const rawType = text(record.type);
  return {
    id: text(record.id),
    timestamp: text(record.timestamp),
    type: ACTIVITY_TYPES.find((t) => t === rawType) ?? null,
    rawType,
    title: text(record.title),
    detail: text(record.detail),
  };
}

/** The entries whose type is selected; all of them while nothing is selected. */
export function filterEntries<T extends LedgerEntry>(entries: T[], selected: ReadonlySet<ActivityType>): T[] {
  if (selected.size === 0) return entries;
  return entries.filter((entry) => entry.type !== null && selected.has(entry.type));
}

/** "17:00": the local hour without a leading zero and two-digit minutes; unreadable stamps as given. */
export function formatTrendTime(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return timestamp;
  return `${date.getHours()}:${String(date.getMinutes()).padStart(2, "0")}`;
}

export interface ChartPoint {
  time: string;
  turns: number;
}

export function toChartPoints(trend: TrendPoint[]): ChartPoint[] {
  return trend.map((point) => ({ time: formatTrendTime(point.timestamp), turns: point.count }));
}
