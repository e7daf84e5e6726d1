import { describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { emit, listen } from "./event";
import { getCurrentWindow } from "./window";
import { invoke, NO_BRIDGE } from "./core";

describe("core module", () => {
  it("rejects with a text when the page has no bridge", async () => {
    await expect(invoke("get_turn_count")).rejects.toBe(NO_BRIDGE);
  });
});

describe("event module", () => {
  it("delivers dispatched events until unlistened", async () => {
    const shell = installFakeShell();
    const handler = vi.fn();
    const unlisten = await listen("projects-changed", handler);
    shell.internals.dispatch("projects-changed", null);
    expect(handler).toHaveBeenCalledWith({ event: "projects-changed", payload: null });
    unlisten();
    shell.internals.dispatch("projects-changed", null);
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it("emits through the shell's event command", async () => {
    const shell = installFakeShell({ "plugin:event|emit": () => null });
    await emit("projects-changed");
    expect(shell.calls).toEqual([{ cmd: "plugin:event|emit", args: { event: "projects-changed", payload: null } }]);
  });
});

describe("window module", () => {
  it.each([
    ["hide", "plugin:window|hide"],
    ["show", "plugin:window|show"],
    ["setFocus", "plugin:window|set_focus"],
    ["minimize", "plugin:window|minimize"],
    ["close", "plugin:window|close"],
    ["startDragging", "plugin:window|start_dragging"],
    ["toggleMaximize", "plugin:window|internal_toggle_maximize"],
  ] as const)("%s sends %s for the page's own window", async (op, cmd) => {
    const shell = installFakeShell({ [cmd]: () => null }, "widget-bramm");
    await getCurrentWindow()[op]();
    expect(shell.calls).toEqual([{ cmd, args: { label: "widget-bramm" } }]);
  });

  it("passes a refusal on as its text", async () => {
    installFakeShell({
      "plugin:window|start_dragging": () => {
        throw "window.start_dragging not allowed";
      },
    });
    await expect(getCurrentWindow().startDragging()).rejects.toBe("window.start_dragging not allowed");
  });
});
