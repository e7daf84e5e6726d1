import type { ReactNode } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { notifyManager, QueryClient, QueryClientProvider, type QueryKey } from "@tanstack/react-query";
import { act, renderHook } from "@testing-library/react";
import { installFakeShell } from "@/test/fake-shell";
import { loadInvoke } from "./shell";
import {
  useActivityLog,
  useFragmentContent,
  useHookStatus,
  useMemoryFragments,
  useProjects,
  useRetentionSetting,
  useSessionTrend,
  useTurnCount,
} from "./queries";

function wrapperFor(client: QueryClient) {
  return ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

/** The settings a mounted hook actually registered with the cache. */
function settingsOf(useIt: () => unknown, key: QueryKey) {
  const client = new QueryClient();
  renderHook(useIt, { wrapper: wrapperFor(client) });
  const query = client.getQueryCache().find({ queryKey: key, exact: true });
  expect(query, `query ${JSON.stringify(key)}`).toBeDefined();
  const options = query!.observers[0]!.options;
  return {
    interval: options.refetchInterval || null,
    staleTime: options.staleTime,
    focus: options.refetchOnWindowFocus ?? true,
    mount: options.refetchOnMount ?? true,
    enabled: options.enabled ?? true,
    background: options.refetchIntervalInBackground ?? false,
  };
}

describe("query table", () => {
  it.each([
    { name: "useHookStatus()", use: () => useHookStatus(), key: ["hookStatus"], interval: 30_000, staleTime: 25_000, focus: false, mount: false, enabled: true },
    { name: "useHookStatus(60 s)", use: () => useHookStatus(60_000), key: ["hookStatus"], interval: 60_000, staleTime: 25_000, focus: false, mount: false, enabled: true },
    { name: "useTurnCount()", use: () => useTurnCount(), key: ["turnCount"], interval: 10_000, staleTime: 8_000, focus: true, mount: true, enabled: true },
    { name: "useTurnCount(30 s)", use: () => useTurnCount(30_000), key: ["turnCount"], interval: 30_000, staleTime: 8_000, focus: true, mount: true, enabled: true },
    { name: "useMemoryFragments(dir)", use: () => useMemoryFragments("/p"), key: ["memoryFragments", "/p"], interval: 120_000, staleTime: 110_000, focus: false, mount: true, enabled: true },
    { name: "useMemoryFragments('')", use: () => useMemoryFragments(""), key: ["memoryFragments", ""], interval: 120_000, staleTime: 110_000, focus: false, mount: true, enabled: false },
    { name: "useFragmentContent(dir, path)", use: () => useFragmentContent("/p", "core/a.md"), key: ["fragmentContent", "/p", "core/a.md"], interval: null, staleTime: 60_000, focus: true, mount: true, enabled: true },
    { name: "useFragmentContent(dir, '')", use: () => useFragmentContent("/p", ""), key: ["fragmentContent", "/p", ""], interval: null, staleTime: 60_000, focus: true, mount: true, enabled: false },
    { name: "useFragmentContent('', path)", use: () => useFragmentContent("", "a.md"), key: ["fragmentContent", "", "a.md"], interval: null, staleTime: 60_000, focus: true, mount: true, enabled: false },
    { name: "useActivityLog", use: () => useActivityLog(), key: ["activityLog"], interval: 30_000, staleTime: 25_000, focus: false, mount: true, enabled: true },
    { name: "useSessionTrend", use: () => useSessionTrend(), key: ["sessionTrend"], interval: 60_000, staleTime: 55_000, focus: false, mount: true, enabled: true },
    { name: "useProjects", use: () => useProjects(), key: ["projects"], interval: 120_000, staleTime: 110_000, focus: false, mount: true, enabled: true },
    { name: "useRetentionSetting", use: () => useRetentionSetting(), key: ["retentionSetting"], interval: null, staleTime: 60_000, focus: false, mount: true, enabled: true },
  ])("$name", ({ use, key, name: _name, ...expected }) => {
    expect(settingsOf(use, key)).toEqual({ ...expected, background: false });
  });
});

function setVisibility(state: "visible" | "hidden") {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange", { bubbles: true }));
}

describe("polling", () => {
  // Load the core module with real timers; under fake timers a first dynamic import stalls.
  beforeAll(async () => {
    await loadInvoke();
  });
  // The cache tells its observers through a scheduler; make it use the (fake) timers of the test.
  beforeEach(() => notifyManager.setScheduler((callback) => setTimeout(callback, 0)));

  afterEach(() => {
    setVisibility("visible");
    vi.useRealTimers();
  });

  it("stops while the document is hidden and refetches a stale turn count when it shows again", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ get_turn_count: () => ({ count: 1, activeSessions: 1, lastDocumentedAt: null }) });
    renderHook(() => useTurnCount(), { wrapper: wrapperFor(new QueryClient()) });
    await act(() => vi.advanceTimersByTimeAsync(10_500));
    expect(shell.callsOf("get_turn_count")).toHaveLength(2);

    setVisibility("hidden");
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(shell.callsOf("get_turn_count")).toHaveLength(2);

    setVisibility("visible");
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(shell.callsOf("get_turn_count")).toHaveLength(3);
  });

  it("does not refetch the hook status when the document shows again", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell({ get_hook_status: () => ({ hooks: [], activeProject: null }) });
    renderHook(() => useHookStatus(), { wrapper: wrapperFor(new QueryClient()) });
    await act(() => vi.advanceTimersByTimeAsync(26_000));
    setVisibility("hidden");
    setVisibility("visible");
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(shell.callsOf("get_hook_status")).toHaveLength(1);
  });

  it.each([
    { failures: 4, errorAt: 7_000, calls: 4 },
    { failures: 3, errorAt: null, calls: 4 },
  ])("a command failing $failures times in a row surfaces at $errorAt ms", async ({ failures, errorAt, calls }) => {
    vi.useFakeTimers();
    let failed = 0;
    const shell = installFakeShell({
      get_activity_log: () => {
        if (failed < failures) {
          failed++;
          throw "get_activity_log: failed to read activity.log";
        }
        return [];
      },
    });
    const client = new QueryClient();
    renderHook(() => useActivityLog(), { wrapper: wrapperFor(client) });
    const state = () => client.getQueryState(["activityLog"]);
    await act(() => vi.advanceTimersByTimeAsync(6_900));
    expect(state()?.status).toBe("pending");
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(shell.callsOf("get_activity_log")).toHaveLength(calls);
    if (errorAt === null) {
      expect(state()?.status).toBe("success");
    } else {
      expect(state()?.status).toBe("error");
      expect(state()?.error).toBe("get_activity_log: failed to read activity.log");
    }
  });
});
