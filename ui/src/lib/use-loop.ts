import { useCallback, useLayoutEffect, useState } from "react";

/**
 * One motion that repeats without end, played by the browser's own animation engine (Web
 * Animations): no script runs for it from one frame to the next.
 */
export interface Loop {
  /** Keyframes as `Element.animate` takes them. */
  keyframes: Keyframe[];
  /** Seconds a cycle; cycles follow one another without a pause. */
  period: number;
  /** Seconds before the first cycle only; the first keyframe holds meanwhile. */
  delay?: number;
}

export const EASE_IN_OUT = "cubic-bezier(0.42, 0, 0.58, 1)";
export const LINEAR = "linear";

/**
 * Keyframes for lists of values spread evenly over a cycle, every segment between two of them
 * eased by `easing`. All lists have the same length.
 */
export function evenKeyframes(values: Record<string, readonly (number | string)[]>, easing: string): Keyframe[] {
  const lists = Object.entries(values);
  const length = lists[0]?.[1].length ?? 0;
  return Array.from({ length }, (_, i) => {
    const keyframe: Keyframe = { offset: length > 1 ? i / (length - 1) : 0, easing };
    for (const [property, list] of lists) keyframe[property] = list[i];
    return keyframe;
  });
}

/** `n` as a CSS length in pixels. */
export const px = (n: number) => `${n}px`;

/**
 * A ref callback and the element it holds, for effects that need the element itself (a ref
 * object would not re-run them when the element changes).
 */
export function useElement<T extends Element>(): [T | null, (node: T | null) => void] {
  const [element, setElement] = useState<T | null>(null);
  return [element, useCallback((node: T | null) => setElement(node), [])];
}

/**
 * Plays `loop` on `element` from its first keyframe for as long as both stay the same. A loop
 * whose keyframes or timing differ from the running one starts again from its beginning; a
 * render that brings the same loop leaves the running animation alone. Where the page has no
 * Web Animations (the unit tests' document), nothing runs.
 */
export function useLoop(element: Element | null, loop: Loop | null): void {
  const key = loop ? JSON.stringify(loop) : "";
  useLayoutEffect(() => {
    if (!element || !key || typeof element.animate !== "function") return;
    const { keyframes, period, delay = 0 } = JSON.parse(key) as Loop;
    const animation = element.animate(keyframes, {
      duration: period * 1000,
      delay: delay * 1000,
      iterations: Infinity,
      fill: "backwards",
    });
    return () => animation.cancel();
  }, [element, key]);
}
