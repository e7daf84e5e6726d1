import { useEffect, useRef } from "react";
import { listenToShellEvent } from "./shell";

/** The one event the native side pushes: the project registry file changed. */
export const PROJECTS_CHANGED = "projects-changed";

/**
 * Calls `onChange` on every "projects-changed" event while the component is mounted. The
 * subscription is made through the event module, loaded on demand; if the component unmounts
 * before it is in place it is ended as soon as it arrives. A failure to load or subscribe is
 * ignored: the component then never hears the event.
 */
export function useProjectsChanged(onChange: () => void): void {
  const handler = useRef(onChange);
  handler.current = onChange;

  useEffect(() => {
    let mounted = true;
    let unlisten: (() => void) | null = null;
    listenToShellEvent(PROJECTS_CHANGED, () => handler.current()).then(
      (stop) => {
        if (mounted) unlisten = stop;
        else stop();
      },
      () => {},
    );
    return () => {
      mounted = false;
      unlisten?.();
    };
  }, []);
}

/** Calls `onFocus` on every "focus" event of the page's window while mounted. */
export function useWindowFocus(onFocus: () => void): void {
  const handler = useRef(onFocus);
  handler.current = onFocus;

  useEffect(() => {
    const listener = () => handler.current();
    window.addEventListener("focus", listener);
    return () => window.removeEventListener("focus", listener);
  }, []);
}
