import { vi } from "vitest";
import type { BrammInternals, ShellEventHandler } from "@/shell/types";

type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  callsOf(cmd: string): Array<Record<string, unknown>>;
  listeners: Map<string, Set<ShellEventHandler>>;
  internals: BrammInternals;
}

/**
 * Installs a stand-in for the bridge object the desktop shell injects. Each command answers
 * through `answers` (a thrown string becomes the rejection text, as with the real bridge); an
 * unknown command rejects with a text naming it.
 */
export function installFakeShell(answers: Record<string, Answer> = {}, label = "main"): FakeShell {
  const calls: FakeShell["calls"] = [];
  const listeners = new Map<string, Set<ShellEventHandler>>();
  const internals: BrammInternals = {
    label,
    invoke: vi.fn(async (cmd: string, args: object = {}) => {
      calls.push({ cmd, args: args as Record<string, unknown> });
      const answer = answers[cmd];
      if (!answer) throw `${cmd}: not available in this test`;
      return answer(args as Record<string, unknown>);
    }),
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    async emit() {},
    dispatch(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    },
  };
  window.__BRAMM_INTERNALS__ = internals;
  return {
    calls,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    listeners,
    internals,
  };
}

/** Lets pending promise callbacks (dynamic imports included) run. */
export async function flushPromises(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}
