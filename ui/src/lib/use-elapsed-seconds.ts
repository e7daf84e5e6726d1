import { useSyncExternalStore } from "react";

/**
 * Whole seconds since a moment, advancing once a second while the page is shown and something
 * shows them; a hidden page does no work for it and catches up when it shows again. Every
 * display of the same clock reads the same second, and only those displays render when it
 * advances.
 */
export interface SecondsClock {
  subscribe(listener: () => void): () => void;
  seconds(): number;
}

export function secondsSince(since: number): SecondsClock {
  const listeners = new Set<() => void>();
  const read = () => Math.floor((Date.now() - since) / 1000);
  let current = read();
  let timer: ReturnType<typeof setInterval> | undefined;

  const tick = () => {
    const next = read();
    if (next === current) return;
    current = next;
    for (const listener of listeners) listener();
  };
  const start = () => {
    if (timer === undefined && !document.hidden) {
      tick();
      timer = setInterval(tick, 1000);
    }
  };
  const stop = () => {
    if (timer !== undefined) clearInterval(timer);
    timer = undefined;
  };
  const onVisibility = () => (document.hidden ? stop() : start());

  return {
    subscribe(listener) {
      listeners.add(listener);
      if (listeners.size === 1) {
        document.addEventListener("visibilitychange", onVisibility);
        start();
      }
      return () => {
        listeners.delete(listener);
        if (listeners.size === 0) {
          stop();
          document.removeEventListener("visibilitychange", onVisibility);
        }
      };
    },
    seconds: () => current,
  };
}

/** The clock's seconds; the calling component renders again each time they advance. */
export function useElapsedSeconds(clock: SecondsClock): number {
  return useSyncExternalStore(clock.subscribe, clock.seconds);
}
