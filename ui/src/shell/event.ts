// Events from the native side ("projects-changed") and events sent to it. Loaded on demand.
import { invoke } from "./core";
import { NO_BRIDGE } from "./messages";
import type { ShellEventHandler, UnlistenFn } from "./types";

/** Subscribes to a native event; resolves with the function that ends the subscription. */
export async function listen<T = unknown>(event: string, handler: ShellEventHandler<T>): Promise<UnlistenFn> {
  const bridge = typeof window !== "undefined" ? window : undefined;
  const register = bridge?.__BRAMM_INTERNALS__
    ? bridge.__BRAMM_INTERNALS__.listen.bind(bridge.__BRAMM_INTERNALS__)
    : bridge?.__BRAMM__?.event?.listen;
  if (!register) throw NO_BRIDGE;
  const unlisten = register(event, handler as ShellEventHandler);
  return typeof unlisten === "function" ? unlisten : () => {};
}

/** Sends an event to every window through the shell. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload: payload ?? null });
}
