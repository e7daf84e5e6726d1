/** A whole number as the user's locale writes it, with its digit grouping (36,500 in English). */
export function formatCount(value: number): string {
  return value.toLocaleString();
}
