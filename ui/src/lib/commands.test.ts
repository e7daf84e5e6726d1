import { beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { installFakeShell } from "@/test/fake-shell";
import * as actions from "./actions";
import * as commands from "./commands";
import { isAppShell, loadInvoke } from "./shell";

vi.mock("sonner", () => ({
  toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }),
}));

beforeEach(() => vi.mocked(toast.info).mockClear());

describe("isAppShell", () => {
  it("is true while either injected object is present, checked on every call", () => {
    expect(isAppShell()).toBe(false);
    window.__BRAMM__ = {};
    expect(isAppShell()).toBe(true);
    delete window.__BRAMM__;
    expect(isAppShell()).toBe(false);
    installFakeShell();
    expect(isAppShell()).toBe(true);
  });
});

describe("loadInvoke", () => {
  it("loads the invoke function once and keeps it", async () => {
    const first = await loadInvoke();
    expect(await loadInvoke()).toBe(first);
  });
});

describe("wrappers inside the shell", () => {
  const rawFragments = [
    { path: "core/a.md", tags: ["x"], priority: "always", sizeTokens: 10, weight: 1, lastModified: "2026-04-25" },
    { path: "b.md", tags: [], priority: "Always", sizeTokens: null, weight: null, lastModified: null },
  ];

  const cases: Array<{
    name: string;
    run: () => Promise<unknown>;
    cmd: string;
    args: Record<string, unknown>;
    answer: unknown;
    expected: unknown;
  }> = [
    {
      name: "fetchHookStatus derives each hook's status",
      run: commands.fetchHookStatus,
      cmd: "get_hook_status",
      args: {},
      answer: {
        hooks: [
          { name: "startup", event: "SessionStart", enabled: true, lastRun: "2026-03-27T09:02:11Z" },
          { name: "unknown", event: "PreCompact", enabled: true, lastRun: null },
        ],
        activeProject: "demo",
      },
      expected: {
        hooks: [
          { name: "startup", event: "SessionStart", enabled: true, lastRun: "2026-03-27T09:02:11Z", status: "success" },
          { name: "unknown", event: "PreCompact", enabled: true, lastRun: null, status: "idle" },
        ],
        activeProject: "demo",
      },
    },
    {
      name: "fetchTurnCount",
      run: commands.fetchTurnCount,
      cmd: "get_turn_count",
      args: {},
      answer: { count: 7, activeSessions: 2, lastDocumentedAt: null },
      expected: { count: 7, activeSessions: 2, lastDocumentedAt: null },
    },
    {
      name: "fetchMemoryFragments normalises every fragment",
      run: () => commands.fetchMemoryFragments("/home/dev/p"),
      cmd: "get_memory_fragments",
      args: { projectDir: "/home/dev/p" },
      answer: rawFragments,
      expected: [
        rawFragments[0],
        { path: "b.md", tags: [], priority: "on-demand", sizeTokens: 0, weight: 0, lastModified: "" },
      ],
    },
    {
      name: "fetchFragmentContent",
      run: () => commands.fetchFragmentContent("/home/dev/p", "core/a.md"),
      cmd: "read_fragment",
      args: { projectDir: "/home/dev/p", fragmentPath: "core/a.md" },
      answer: "# A\n",
      expected: "# A\n",
    },
    { name: "resetTurnCount drops the result", run: commands.resetTurnCount, cmd: "reset_turn_count", args: {}, answer: "reset", expected: undefined },
    { name: "fetchRetentionSetting", run: commands.fetchRetentionSetting, cmd: "get_retention_setting", args: {}, answer: 90, expected: 90 },
    {
      name: "saveRetentionSetting",
      run: () => commands.saveRetentionSetting(42),
      cmd: "set_retention_setting",
      args: { days: 42 },
      answer: "cleanupPeriodDays set to 42",
      expected: "cleanupPeriodDays set to 42",
    },
    {
      name: "markRetentionConfigured drops the result",
      run: () => commands.markRetentionConfigured(true),
      cmd: "set_retention_configured",
      args: { value: true },
      answer: null,
      expected: undefined,
    },
    { name: "fetchActivityLog", run: commands.fetchActivityLog, cmd: "get_activity_log", args: {}, answer: [{ id: "1" }], expected: [{ id: "1" }] },
    {
      name: "fetchSessionTrend",
      run: commands.fetchSessionTrend,
      cmd: "get_session_trend",
      args: {},
      answer: [{ timestamp: "t", count: 1 }],
      expected: [{ timestamp: "t", count: 1 }],
    },
    {
      name: "fetchProjects",
      run: commands.fetchProjects,
      cmd: "get_projects",
      args: {},
      answer: { projects: [], defaults: { newProjectBase: "/p", templatePath: "/t" } },
      expected: { projects: [], defaults: { newProjectBase: "/p", templatePath: "/t" } },
    },
    {
      name: "scaffoldProject",
      run: () => commands.scaffoldProject("My App", "my-app", "/home/dev/my-app", "An app"),
      cmd: "scaffold_project",
      args: { name: "My App", id: "my-app", directory: "/home/dev/my-app", description: "An app" },
      answer: "scaffolded",
      expected: "scaffolded",
    },
    { name: "selectProject", run: () => commands.selectProject("__decline__"), cmd: "select_project", args: { id: "__decline__" }, answer: "__decline__", expected: "__decline__" },
    { name: "scanClaudeSessions", run: commands.scanClaudeSessions, cmd: "scan_claude_sessions", args: {}, answer: [], expected: [] },
    {
      name: "importSession",
      run: () => commands.importSession("/home/dev/old", "Old", "old", "Imported"),
      cmd: "import_session",
      args: { directory: "/home/dev/old", name: "Old", id: "old", description: "Imported" },
      answer: "imported",
      expected: "imported",
    },
    {
      name: "fetchFeatures",
      run: commands.fetchFeatures,
      cmd: "get_features",
      args: {},
      answer: { veracrypt: false, personal_presets: true, retentionConfigured: true, version: 1 },
      expected: { veracrypt: false, personal_presets: true, retentionConfigured: true, version: 1 },
    },
  ];

  it.each(cases)("$name calls $cmd", async ({ run, cmd, args, answer, expected }) => {
    const shell = installFakeShell({ [cmd]: () => answer });
    await expect(run()).resolves.toEqual(expected);
    expect(shell.calls).toEqual([{ cmd, args }]);
  });

  it.each([
    [{ retentionConfigured: true }, true],
    [{ retentionConfigured: false }, false],
    [{ retentionConfigured: "true" }, false],
    [{ retentionConfigured: 1 }, false],
    [{}, false],
  ])("isRetentionConfigured of %j is %s", async (flags, expected) => {
    const shell = installFakeShell({ get_features: () => ({ veracrypt: false, personal_presets: false, version: 1, ...flags }) });
    await expect(commands.isRetentionConfigured()).resolves.toBe(expected);
    expect(shell.callsOf("get_features")).toHaveLength(1);
  });

  it("rejects with the command's error text unchanged", async () => {
    const text = "get_projects: failed to read projects.json: No such file or directory (os error 2)";
    installFakeShell({
      get_projects: () => {
        throw text;
      },
    });
    await expect(commands.fetchProjects()).rejects.toBe(text);
  });

  it("turns a transport Error into its bare text", async () => {
    window.__BRAMM_INTERNALS__ = {
      ...installFakeShell().internals,
      invoke: () => Promise.reject(new Error("retention must be >= 1 day")),
    };
    await expect(commands.saveRetentionSetting(0)).rejects.toBe("retention must be >= 1 day");
  });

  it("uses the public interface when only that was injected", async () => {
    const invoke = vi.fn(async () => 12);
    window.__BRAMM__ = { core: { invoke } };
    await expect(commands.fetchRetentionSetting()).resolves.toBe(12);
    expect(invoke).toHaveBeenCalledWith("get_retention_setting", {});
  });
});

describe("dashboard actions inside the shell", () => {
  it("toggleWidget toggles one window by label", async () => {
    const shell = installFakeShell({ toggle_widget: () => "shown" });
    await actions.toggleWidget("widget-bramm");
    expect(shell.calls).toEqual([{ cmd: "toggle_widget", args: { label: "widget-bramm" } }]);
  });

  it("launchAllWidgets toggles the four widgets in order and stops at the first failure", async () => {
    let shell = installFakeShell({ toggle_widget: () => "ok" });
    await actions.launchAllWidgets();
    expect(shell.callsOf("toggle_widget").map((a) => a.label)).toEqual([
      "widget-turn-count",
      "widget-hook-status",
      "widget-quick-actions",
      "widget-bramm",
    ]);

    shell = installFakeShell({
      toggle_widget: ({ label }) => {
        if (label === "widget-hook-status") throw "Unknown widget 'widget-hook-status'";
        return "ok";
      },
    });
    await expect(actions.launchAllWidgets()).rejects.toBe("Unknown widget 'widget-hook-status'");
    expect(shell.callsOf("toggle_widget")).toHaveLength(2);
  });

  it("openProjectSelector toggles the selector and reports a failure", async () => {
    let shell = installFakeShell({ toggle_widget: () => "ok" });
    await actions.openProjectSelector();
    expect(shell.calls).toEqual([{ cmd: "toggle_widget", args: { label: "project-selector" } }]);

    shell = installFakeShell({
      toggle_widget: () => {
        throw "toggle_widget: window failed";
      },
    });
    await actions.openProjectSelector();
    expect(toast.error).toHaveBeenCalledWith("Failed to open project selector", { description: "toggle_widget: window failed" });
  });

  it.each([
    ["continue", "demo", "Mode: continue | Project: demo"],
    ["new", null, "Mode: new"],
  ] as const)("launchSession(%s, %s) passes mode and project and says %s", async (mode, projectId, description) => {
    const shell = installFakeShell({ launch_claude_session: () => "launched" });
    await actions.launchSession(mode, projectId);
    expect(shell.calls).toEqual([{ cmd: "launch_claude_session", args: { mode, projectId } }]);
    expect(toast.success).toHaveBeenCalledWith("Launched claude session", { description });
  });

  it("launchSession reports the native error text", async () => {
    installFakeShell({
      launch_claude_session: () => {
        throw "launch_claude_session: project directory not found";
      },
    });
    await actions.launchSession("resume", "demo");
    expect(toast.error).toHaveBeenCalledWith("Failed to launch session", {
      description: "launch_claude_session: project directory not found",
    });
  });
});

describe("wrappers outside the shell", () => {
  it("answer with sample data", async () => {
    const started = Date.now();
    const hooks = await commands.fetchHookStatus();
    expect(hooks.hooks.map((h) => h.status)).toEqual(["success", "success", "success", "idle", "success"]);
    expect(hooks.activeProject).toBeTruthy();

    const turns = await commands.fetchTurnCount();
    expect(turns).toMatchObject({ count: 3, activeSessions: 1 });
    expect(started - turns.lastDocumentedAt!).toBeGreaterThanOrEqual(120_000);

    const fragments = await commands.fetchMemoryFragments("/anywhere");
    expect(fragments).toHaveLength(13);
    expect(fragments.every((f) => f.tags.length === 3 && f.lastModified === "2026-04-25")).toBe(true);
    expect(await commands.fetchFragmentContent("/anywhere", "x.md")).toMatch(/^# Mock Fragment/);

    expect(await commands.fetchActivityLog()).toHaveLength(8);
    expect((await commands.fetchSessionTrend()).map((p) => p.count)).toEqual([12, 8, 22, 14, 10]);
    expect((await commands.fetchProjects()).projects).toHaveLength(1);
    expect(await commands.scanClaudeSessions()).toHaveLength(2);
    expect(await commands.fetchRetentionSetting()).toBe(36500);
  });

  it("change nothing and answer with the mock texts", async () => {
    await expect(commands.resetTurnCount()).resolves.toBeUndefined();
    await expect(commands.saveRetentionSetting(5)).resolves.toBe("mock");
    await expect(commands.markRetentionConfigured(true)).resolves.toBeUndefined();
    await expect(commands.scaffoldProject("A", "a", "/a", "")).resolves.toBe("mock:scaffolded:a");
    await expect(commands.selectProject("a")).resolves.toBe("a");
    await expect(commands.importSession("/a", "A", "a", "")).resolves.toBe("mock:imported:a");
    await expect(commands.isRetentionConfigured()).resolves.toBe(false);
    await expect(actions.toggleWidget("widget-bramm")).resolves.toBeUndefined();
    await expect(actions.launchAllWidgets()).resolves.toBeUndefined();
  });

  it("say with an info toast what the selector and launch actions would do", async () => {
    await actions.openProjectSelector();
    await actions.launchSession("resume", null);
    expect(vi.mocked(toast.info).mock.calls.map((c) => c[0])).toEqual([
      "Would open project selector",
      "Would launch claude --resume",
    ]);
  });
});
