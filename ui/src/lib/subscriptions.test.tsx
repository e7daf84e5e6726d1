import { beforeAll, describe, expect, it, vi } from "vitest";
import { renderHook, waitFor } from "@testing-library/react";
import { flushPromises, installFakeShell } from "@/test/fake-shell";
import { PROJECTS_CHANGED, useProjectsChanged, useWindowFocus } from "./subscriptions";

describe("useProjectsChanged", () => {
  // The first import of the event module is slow under the test runner; do it once up front.
  beforeAll(async () => {
    await import("@/shell/event");
  });

  it("hears the event while mounted and unsubscribes on unmount", async () => {
    const shell = installFakeShell();
    const onChange = vi.fn();
    const { unmount } = renderHook(() => useProjectsChanged(onChange));
    await waitFor(() => expect(shell.listeners.get(PROJECTS_CHANGED)?.size).toBe(1));
    shell.internals.dispatch(PROJECTS_CHANGED, null);
    expect(onChange).toHaveBeenCalledTimes(1);

    unmount();
    expect(shell.listeners.get(PROJECTS_CHANGED)?.size).toBe(0);
    shell.internals.dispatch(PROJECTS_CHANGED, null);
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("ends a subscription that completes after the component has gone", async () => {
    const shell = installFakeShell();
    const listen = shell.internals.listen;
    const unlisten = vi.fn();
    shell.internals.listen = vi.fn((event, handler) => {
      const stop = listen(event, handler);
      return () => {
        unlisten();
        stop();
      };
    });
    const onChange = vi.fn();
    const { unmount } = renderHook(() => useProjectsChanged(onChange));
    unmount();
    await waitFor(() => expect(shell.internals.listen).toHaveBeenCalledTimes(1));
    expect(unlisten).toHaveBeenCalledTimes(1);
    expect(shell.listeners.get(PROJECTS_CHANGED)?.size).toBe(0);
    shell.internals.dispatch(PROJECTS_CHANGED, null);
    expect(onChange).not.toHaveBeenCalled();
  });

  it("ignores a failure to subscribe", async () => {
    const shell = installFakeShell();
    shell.internals.listen = vi.fn(() => {
      throw "listen refused";
    });
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    const { unmount } = renderHook(() => useProjectsChanged(() => {}));
    await waitFor(() => expect(shell.internals.listen).toHaveBeenCalled());
    await flushPromises();
    unmount();
    process.off("unhandledRejection", unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });

  it("does nothing outside the shell", async () => {
    const { unmount } = renderHook(() => useProjectsChanged(() => {}));
    await flushPromises();
    expect(() => unmount()).not.toThrow();
  });
});

describe("useWindowFocus", () => {
  it("calls back on every window focus until unmounted", () => {
    const onFocus = vi.fn();
    const { unmount } = renderHook(() => useWindowFocus(onFocus));
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    unmount();
    window.dispatchEvent(new Event("focus"));
    expect(onFocus).toHaveBeenCalledTimes(2);
  });
});
