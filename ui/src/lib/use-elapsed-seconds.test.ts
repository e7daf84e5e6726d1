import { afterEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { secondsSince, useElapsedSeconds } from "./use-elapsed-seconds";

function setHidden(hidden: boolean) {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
  document.dispatchEvent(new Event("visibilitychange"));
}

afterEach(() => {
  setHidden(false);
  vi.useRealTimers();
});

describe("useElapsedSeconds", () => {
  it("advances once a second, pauses while hidden and catches up when shown", () => {
    vi.useFakeTimers();
    const clock = secondsSince(Date.now());
    const { result } = renderHook(() => useElapsedSeconds(clock));
    act(() => void vi.advanceTimersByTime(3000));
    expect(result.current).toBe(3);

    act(() => setHidden(true));
    const timers = vi.getTimerCount();
    act(() => void vi.advanceTimersByTime(5000));
    expect(result.current).toBe(3);
    expect(timers).toBe(0); // no timer runs for a hidden page

    act(() => setHidden(false));
    expect(result.current).toBe(8);
    act(() => void vi.advanceTimersByTime(1000));
    expect(result.current).toBe(9);
  });
});
