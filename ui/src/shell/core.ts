// Command calls into the desktop shell. Loaded with import() on first use, so a page that runs
// in an ordinary browser never fetches it.
import { NO_BRIDGE } from "./messages";
import type { BrammInternals } from "./types";

export { NO_BRIDGE };

export type InvokeFn = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

/** The bridge object the shell injected, or null outside the shell. */
export function internals(): BrammInternals | null {
  return (typeof window !== "undefined" && window.__BRAMM_INTERNALS__) || null;
}

/**
 * Turns whatever a rejected call carries into the error text the command produced: the bridge
 * rejects with a plain string, but a transport that hands over an Error keeps its text in
 * `message`.
 */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === "object" && typeof (reason as { message?: unknown }).message === "string") {
    return (reason as { message: string }).message;
  }
  return String(reason);
}

/**
 * Calls a native command (or a "plugin:" shell command) by name with an argument object. Resolves
 * with the command's JSON value; rejects with the command's error text as a string.
 */
export const invoke: InvokeFn = async <T,>(cmd: string, args: Record<string, unknown> = {}) => {
  const bridge = internals();
  const call = bridge
    ? bridge.invoke.bind(bridge)
    : typeof window !== "undefined" && window.__BRAMM__?.core?.invoke
      ? window.__BRAMM__.core.invoke
      : null;
  if (!call) throw NO_BRIDGE;
  try {
    return (await call(cmd, args)) as T;
  } catch (reason) {
    throw errorText(reason);
  }
};
