import { beforeAll, describe, expect, it, vi } from "vitest";
import { waitFor } from "@testing-library/react";
import { NO_BRIDGE } from "@/shell/messages";
import { flushPromises, installFakeShell } from "@/test/fake-shell";
import { closeCurrentWindow, hideCurrentWidget, minimizeCurrentWindow, startWidgetDrag } from "./window-actions";

beforeAll(async () => {
  await import("@/shell/window");
});

function fixture() {
  document.body.innerHTML = `
    <div id="panel"><span id="text">Doc soon...</span>
      <button id="hide"><svg id="icon"></svg></button>
      <a id="link" href="#">x</a><input id="field" /><div data-no-drag><span id="inner">y</span></div>
    </div>`;
  return (id: string) => document.getElementById(id)!;
}

describe("startWidgetDrag", () => {
  it.each([
    { on: "text", button: 0, drags: true },
    { on: "panel", button: 0, drags: true },
    { on: "text", button: 2, drags: false },
    { on: "hide", button: 0, drags: false },
    { on: "icon", button: 0, drags: false },
    { on: "link", button: 0, drags: false },
    { on: "field", button: 0, drags: false },
    { on: "inner", button: 0, drags: false },
  ])("button $button on #$on drags: $drags", async ({ on, button, drags }) => {
    const shell = installFakeShell({ "plugin:window|start_dragging": () => null }, "widget-bramm");
    const byId = fixture();
    const press = new MouseEvent("mousedown", { button, cancelable: true });
    startWidgetDrag({ button, target: byId(on), preventDefault: () => press.preventDefault() });
    await flushPromises();
    expect(shell.callsOf("plugin:window|start_dragging")).toEqual(drags ? [{ label: "widget-bramm" }] : []);
    // A press that moves the window selects nothing; one on a control keeps its own handling.
    expect(press.defaultPrevented).toBe(drags);
  });

  it("writes a refused drag to the console", async () => {
    installFakeShell({
      "plugin:window|start_dragging": () => {
        throw "window.start_dragging not allowed";
      },
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    startWidgetDrag({ button: 0, target: fixture()("text") });
    await waitFor(() =>
      expect(error).toHaveBeenCalledWith("Failed to start widget drag:", "window.start_dragging not allowed"),
    );
  });
});

describe("hideCurrentWidget", () => {
  it("hides the page's own window", async () => {
    const shell = installFakeShell({ "plugin:window|hide": () => null }, "widget-turn-count");
    await hideCurrentWidget();
    expect(shell.calls).toEqual([{ cmd: "plugin:window|hide", args: { label: "widget-turn-count" } }]);
  });

  it("outside the shell fails with the console line, as drags do", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await hideCurrentWidget();
    startWidgetDrag({ button: 0, target: fixture()("text") });
    await waitFor(() => expect(error).toHaveBeenCalledTimes(2));
    expect(error.mock.calls).toEqual([
      ["Failed to hide widget:", NO_BRIDGE],
      ["Failed to start widget drag:", NO_BRIDGE],
    ]);
  });
});

describe("minimize and close", () => {
  it("act on the page's window and swallow failures", async () => {
    const shell = installFakeShell({
      "plugin:window|minimize": () => null,
      "plugin:window|close": () => {
        throw "window.close not allowed";
      },
    });
    const error = vi.spyOn(console, "error");
    await minimizeCurrentWindow();
    await expect(closeCurrentWindow()).resolves.toBeUndefined();
    expect(shell.calls.map((c) => c.cmd)).toEqual(["plugin:window|minimize", "plugin:window|close"]);
    expect(error).not.toHaveBeenCalled();
  });

  it("do nothing outside the shell", async () => {
    await expect(minimizeCurrentWindow()).resolves.toBeUndefined();
    await expect(closeCurrentWindow()).resolves.toBeUndefined();
  });
});
