// The page's only way to the desktop shell. The shell-interface modules are fetched with
// import() the first time they are needed, so in an ordinary browser (sample-data mode) they are
// never loaded.
import type { InvokeFn } from "@/shell/core";
import { NO_BRIDGE } from "@/shell/messages";
import type { ShellEventHandler, UnlistenFn } from "@/shell/types";

/** True when the shell injected its script objects into this page; checked afresh every call. */
export function isAppShell(): boolean {
  return typeof window !== "undefined" && (window.__BRAMM__ != null || window.__BRAMM_INTERNALS__ != null);
}

let keptInvoke: InvokeFn | null = null;

/** The shell's invoke function, loading the core module on first use and keeping it after. */
export async function loadInvoke(): Promise<InvokeFn> {
  if (keptInvoke) return keptInvoke;
  const core = await import("@/shell/core");
  keptInvoke = core.invoke;
  return keptInvoke;
}

/**
 * Subscribes to a native event through the (lazily loaded) event module. Outside the shell it
 * rejects without loading anything.
 */
export async function listenToShellEvent<T = unknown>(
  event: string,
  handler: ShellEventHandler<T>,
): Promise<UnlistenFn> {
  if (!isAppShell()) throw NO_BRIDGE;
  const { listen } = await import("@/shell/event");
  return listen<T>(event, handler);
}

/**
 * The window that shows this page, through the (lazily loaded) window module. Outside the shell
 * it rejects without loading anything.
 */
export async function loadCurrentWindow() {
  if (!isAppShell()) throw NO_BRIDGE;
  const { getCurrentWindow } = await import("@/shell/window");
  return getCurrentWindow();
}
