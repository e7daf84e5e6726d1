import { beforeAll, describe, expect, it, vi } from "vitest";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { TooltipProvider } from "@/components/ui/tooltip";
import { queryKeys } from "@/lib/queries";
import { flushPromises, installFakeShell } from "@/test/fake-shell";
import { HookStatusWidget } from "./HookStatusWidget";
import { MascotWidget } from "./MascotWidget";
import { QuickActionsWidget } from "./QuickActionsWidget";
import { TurnCountWidget } from "./TurnCountWidget";

beforeAll(async () => {
  await Promise.all([import("@/shell/core"), import("@/shell/window")]);
});

function renderWidget(widget: ReactElement, client = new QueryClient({ defaultOptions: { queries: { retry: false } } })) {
  render(
    <QueryClientProvider client={client}>
      <TooltipProvider>{widget}</TooltipProvider>
    </QueryClientProvider>,
  );
  return client;
}

const turnCount = (count: number, lastDocumentedAt: number | null = null) => ({
  get_turn_count: () => ({ count, activeSessions: 1, lastDocumentedAt }),
});

describe("WidgetFrame", () => {
  const windowCommands = {
    "plugin:window|start_dragging": () => null,
    "plugin:window|hide": () => null,
  };

  it.each([
    ["a left press on the grip", () => screen.getByTestId("widget-grip"), 0, true],
    ["a left press on a text", () => screen.getByText("Documentation Health"), 0, true],
    ["a right press on a text", () => screen.getByText("Documentation Health"), 2, false],
    ["a left press on the hide button", () => screen.getByRole("button", { name: "Hide widget" }), 0, false],
    ["a left press on the hide button's icon", () => screen.getByRole("button", { name: "Hide widget" }).firstElementChild!, 0, false],
  ])("%s starts a drag: %s", async (_case, target, button, drags) => {
    const shell = installFakeShell({ ...turnCount(3), ...windowCommands }, "widget-turn-count");
    renderWidget(<TurnCountWidget />);
    fireEvent.mouseDown(target(), { button });
    await flushPromises();
    expect(shell.callsOf("plugin:window|start_dragging")).toEqual(drags ? [{ label: "widget-turn-count" }] : []);
  });

  it("does not drag from a quick-action button or from inside a no-drag element", async () => {
    const shell = installFakeShell(windowCommands, "widget-quick-actions");
    renderWidget(<QuickActionsWidget />);
    fireEvent.mouseDown(screen.getByRole("button", { name: "Refresh" }), { button: 0 });
    const marked = document.createElement("span");
    marked.setAttribute("data-no-drag", "");
    const inner = document.createElement("i");
    marked.append(inner);
    screen.getByTestId("widget-frame").append(marked);
    fireEvent.mouseDown(inner, { button: 0 });
    await flushPromises();
    expect(shell.callsOf("plugin:window|start_dragging")).toEqual([]);
  });

  it("hides its own window, and logs a refused hide or drag to the console only", async () => {
    const shell = installFakeShell({ ...turnCount(3), "plugin:window|hide": () => null }, "widget-turn-count");
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    renderWidget(<TurnCountWidget />);
    fireEvent.click(screen.getByRole("button", { name: "Hide widget" }));
    await waitFor(() => expect(shell.callsOf("plugin:window|hide")).toEqual([{ label: "widget-turn-count" }]));

    shell.internals.invoke = vi.fn(async () => {
      throw "not allowed by the capability grant";
    });
    fireEvent.click(screen.getByRole("button", { name: "Hide widget" }));
    fireEvent.mouseDown(screen.getByTestId("widget-grip"), { button: 0 });
    await waitFor(() => expect(errors).toHaveBeenCalledTimes(2));
    expect(errors).toHaveBeenCalledWith("Failed to hide widget:", "not allowed by the capability grant");
    expect(errors).toHaveBeenCalledWith("Failed to start widget drag:", "not allowed by the capability grant");
  });
});

describe("TurnCountWidget", () => {
  it.each([
    [0, "NOMINAL", false, 0],
    [19, "APPROACHING", false, (19 / 30) * 100],
    [20, "OVERDUE", true, (20 / 30) * 100],
    [25, "CRITICAL", true, (25 / 30) * 100],
    [30, "CRITICAL", true, 100],
    [41, "CRITICAL", true, 100],
  ])("count %i: %s", async (count, label, pulses, percent) => {
    installFakeShell(turnCount(count));
    renderWidget(<TurnCountWidget />);
    await waitFor(() => expect(screen.getByTestId("health-count")).toHaveTextContent(String(count)));
    expect(screen.getByTestId("health-band")).toHaveTextContent(label);
    expect(screen.getByTestId("health-band").classList.contains("animate-pulse")).toBe(pulses);
    expect(Number(screen.getByRole("meter").getAttribute("aria-valuenow"))).toBeCloseTo(percent, 6);
  });

  it.each([
    ["59 minutes back", Date.now() - 59 * 60000, "59m ago"],
    ["61 minutes back", Date.now() - 61 * 60000, "1h 1m ago"],
    ["125 minutes back", Date.now() - 125 * 60000, "2h 5m ago"],
    ["in the future", Date.now() + 60 * 60000, "0m ago"],
    ["null", null, "no reset yet"],
    ["0", 0, "no reset yet"],
  ])("a reset %s reads %s", async (_case, lastDocumentedAt, text) => {
    installFakeShell(turnCount(4, lastDocumentedAt));
    renderWidget(<TurnCountWidget />);
    await waitFor(() => expect(screen.getByTestId("health-count")).toHaveTextContent("4"));
    expect(screen.getByTestId("health-age")).toHaveTextContent(text);
  });

  it("shows count 0 and no reset when the first read fails", async () => {
    const shell = installFakeShell({
      get_turn_count: () => {
        throw "get_turn_count: cannot determine home directory (set BRAMM_HOME)";
      },
    });
    renderWidget(<TurnCountWidget />);
    await waitFor(() => expect(shell.callsOf("get_turn_count")).toHaveLength(1));
    await flushPromises();
    expect(screen.getByTestId("health-count")).toHaveTextContent("0");
    expect(screen.getByTestId("health-band")).toHaveTextContent("NOMINAL");
    expect(screen.getByTestId("health-age")).toHaveTextContent("no reset yet");
  });
});

describe("HookStatusWidget", () => {
  const hooks = [
    { name: "startup", event: "SessionStart", enabled: true, lastRun: "2026-03-27T09:02:11Z" },
    { name: ".*", event: "PreCompact", enabled: true, lastRun: null },
    { name: "Edit|Write", event: "PostToolUse", enabled: false, lastRun: "2026-03-27T09:15:44Z" },
  ];

  it("waits, then shows one dot per hook in the reported order, green only for a hook that ran", async () => {
    let answer: (value: unknown) => void = () => {};
    installFakeShell({ get_hook_status: () => new Promise((resolve) => (answer = resolve)) });
    renderWidget(<HookStatusWidget />);
    expect(await screen.findByText("Loading hook status...")).toBeInTheDocument();
    await act(async () => answer({ hooks, activeProject: null }));
    const items = await screen.findAllByRole("listitem");
    expect(items.map((item) => [item.textContent, item.dataset.status])).toEqual([
      ["SessionStart", "success"],
      ["PreCompact", "idle"],
      ["PostToolUse", "idle"],
    ]);
    expect(items[0].querySelector("span")!.className).toContain("bg-success");
    expect(items[1].querySelector("span")!.className).toContain("bg-muted-foreground");
  });

  it("gives the two hint lines for an empty hook list", async () => {
    installFakeShell({ get_hook_status: () => ({ hooks: [], activeProject: null }) });
    renderWidget(<HookStatusWidget />);
    expect(await screen.findByText("No hooks configured yet.")).toBeInTheDocument();
    expect(screen.getByText("Run install.sh to wire the TavrickBRAMM hooks.")).toBeInTheDocument();
    expect(screen.queryByRole("list")).toBeNull();
  });

  it("shows the read error, also after an earlier success", async () => {
    let fail = false;
    installFakeShell({
      get_hook_status: () => {
        if (fail) throw "get_hook_status: failed to parse settings.local.json";
        return { hooks, activeProject: null };
      },
    });
    const client = renderWidget(<HookStatusWidget />);
    expect(await screen.findByText("SessionStart")).toBeInTheDocument();
    fail = true;
    await act(() => client.refetchQueries({ queryKey: queryKeys.hookStatus }));
    expect(await screen.findByText("Could not read hook status (settings.local.json unreadable)")).toBeInTheDocument();
    expect(screen.queryByText("SessionStart")).toBeNull();
  });
});

describe("QuickActionsWidget", () => {
  it("runs an action once however often it is pressed, leaving the other buttons usable", async () => {
    let finish: () => void = () => {};
    const shell = installFakeShell({ reset_turn_count: () => new Promise<string>((resolve) => (finish = () => resolve("reset"))) });
    const client = renderWidget(<QuickActionsWidget />);
    client.setQueryData(queryKeys.turnCount, { count: 12, activeSessions: 1, lastDocumentedAt: null });
    client.setQueryData(queryKeys.hookStatus, { hooks: [], activeProject: null });

    const documentNow = screen.getByRole("button", { name: "Document Now" });
    fireEvent.click(documentNow);
    fireEvent.click(documentNow);
    await waitFor(() => expect(documentNow).toBeDisabled());
    expect(screen.getByRole("button", { name: "Refresh" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Reset Count" })).toBeEnabled();

    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(client.getQueryState(queryKeys.hookStatus)?.isInvalidated).toBe(true));
    expect(client.getQueryState(queryKeys.turnCount)?.isInvalidated).toBe(false);

    await act(async () => finish());
    await waitFor(() => expect(documentNow).toBeEnabled());
    expect(shell.callsOf("reset_turn_count")).toHaveLength(1);
    expect(client.getQueryState(queryKeys.turnCount)?.isInvalidated).toBe(true);
  });

  it("makes a failed action available again without a message", async () => {
    const shell = installFakeShell({
      reset_turn_count: () => {
        throw "reset_turn_count: failed to write last-doc-timestamp";
      },
    });
    const errors = vi.spyOn(console, "error");
    renderWidget(<QuickActionsWidget />);
    const reset = screen.getByRole("button", { name: "Reset Count" });
    fireEvent.click(reset);
    await waitFor(() => expect(shell.callsOf("reset_turn_count")).toHaveLength(1));
    await waitFor(() => expect(reset).toBeEnabled());
    expect(errors).not.toHaveBeenCalled();
    fireEvent.click(reset);
    await waitFor(() => expect(shell.callsOf("reset_turn_count")).toHaveLength(2));
  });
});

describe("MascotWidget", () => {
  it.each([
    [0, "Monitoring...", "idle"],
    [1, "All clear.", "allclear"],
    [14, "All clear.", "allclear"],
    [15, "Doc soon...", "warning"],
    [24, "Doc soon...", "warning"],
    [25, "DOC NOW!", "critical"],
  ])("count %i reads %s", async (count, caption, state) => {
    installFakeShell(turnCount(count));
    renderWidget(<MascotWidget />);
    await waitFor(() => expect(screen.getByTestId("mascot-caption")).toHaveTextContent(caption));
    const line = screen.getByTestId("mascot-caption");
    expect(line.dataset.state).toBe(state);
    expect(line.classList.contains("text-destructive")).toBe(state === "critical");
    expect(screen.getByTestId("mascot").style.width).toBe("80px");
  });
});
