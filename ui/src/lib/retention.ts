/** The wizard's upper bound and its default: 100 years, which in effect disables pruning. */
export const MAX_RETENTION_DAYS = 36500;
export const DEFAULT_RETENTION_DAYS = 36500;

/**
 * The number of days a retention field holds, or null when it is not acceptable: the trimmed
 * text must be decimal digits only (leading zeros allowed) and name a whole number from 1 to
 * `max`.
 */
export function parseRetentionDays(text: string, max = Number.POSITIVE_INFINITY): number | null {
  const trimmed = text.trim();
  if (!/^[0-9]+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  if (!Number.isInteger(value) || value < 1 || value > max) return null;
  return value;
}
