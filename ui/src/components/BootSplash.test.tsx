import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { BOOT_LINES, BootSplash } from "./BootSplash";

afterEach(() => vi.useRealTimers());

describe("BootSplash", () => {
  it("shows the boot lines one by one, comes alive, fades and then completes", async () => {
    vi.useFakeTimers();
    const onComplete = vi.fn();
    render(<BootSplash onComplete={onComplete} />);
    const splash = screen.getByTestId("boot-splash");
    const shownAt = async (ms: number) => {
      await act(() => vi.advanceTimersByTimeAsync(ms));
      return BOOT_LINES.filter((line) => screen.queryByText(line)).length;
    };

    expect(await shownAt(1)).toBe(1);
    expect(await shownAt(100)).toBe(2);
    expect(await shownAt(300)).toBe(5);
    expect(splash).toHaveAttribute("data-phase", "boot");
    expect(screen.queryByText("IT'S ALIVE!")).toBeNull();

    await act(() => vi.advanceTimersByTimeAsync(150)); // 551 ms
    expect(splash).toHaveAttribute("data-phase", "alive");
    expect(screen.getByText("IT'S ALIVE!")).toBeInTheDocument();
    expect(screen.getByText("TavrickBRAMM workshop operational")).toBeInTheDocument();

    await act(() => vi.advanceTimersByTimeAsync(450)); // 1001 ms
    expect(splash).toHaveAttribute("data-phase", "done");
    expect(onComplete).not.toHaveBeenCalled();

    await act(() => vi.advanceTimersByTimeAsync(200)); // 1201 ms
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("clears its timers when unmounted early", async () => {
    vi.useFakeTimers();
    const onComplete = vi.fn();
    const { unmount } = render(<BootSplash onComplete={onComplete} />);
    await act(() => vi.advanceTimersByTimeAsync(600));
    unmount();
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(onComplete).not.toHaveBeenCalled();
  });
});
