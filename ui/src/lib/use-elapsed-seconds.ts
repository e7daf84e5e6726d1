import { useEffect, useState } from "react";

/**
 * Seconds since the page mounted, advancing once a second while the page is shown; a hidden
 * window does no work for it and catches up when it shows again.
 */
export function useElapsedSeconds(mountedAt: number): number {
  const [elapsed, setElapsed] = useState(0);
  useEffect(() => {
    const tick = () => setElapsed(Math.floor((Date.now() - mountedAt) / 1000));
    let timer: ReturnType<typeof setInterval> | undefined;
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
    start();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      stop();
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [mountedAt]);
  return elapsed;
}
