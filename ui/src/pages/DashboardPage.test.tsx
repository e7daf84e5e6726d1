import { beforeAll, describe, expect, it, vi } from "vitest";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { toast } from "sonner";
import { installFakeShell } from "@/test/fake-shell";
import { PROJECTS_CHANGED } from "@/lib/subscriptions";
import { DashboardHeader } from "@/components/dashboard/DashboardHeader";
import { DocumentationHealthCard } from "@/components/dashboard/DocumentationHealthCard";
import { FloatingWidgetsCard } from "@/components/dashboard/FloatingWidgetsCard";
import { SessionHubCard } from "@/components/dashboard/SessionHubCard";
import { StatusBar } from "@/components/dashboard/StatusBar";
import { Mascot } from "@/components/mascot/Mascot";
import { mascotMotion } from "@/lib/mascot-motion";
import { DashboardPage } from "./DashboardPage";

vi.mock("sonner", async (importOriginal) => ({
  ...(await importOriginal<typeof import("sonner")>()),
  toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }),
}));

// The page's parts as they are, with their renders counted.
vi.mock("@/components/mascot/Mascot", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/components/mascot/Mascot")>();
  return { ...actual, Mascot: vi.fn(actual.Mascot) };
});
vi.mock("@/lib/mascot-motion", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/lib/mascot-motion")>();
  return { ...actual, mascotMotion: vi.fn(actual.mascotMotion) };
});
vi.mock("@/components/dashboard/DashboardHeader", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/components/dashboard/DashboardHeader")>();
  return { ...actual, DashboardHeader: vi.fn(actual.DashboardHeader) };
});
vi.mock("@/components/dashboard/StatusBar", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/components/dashboard/StatusBar")>();
  return { ...actual, StatusBar: vi.fn(actual.StatusBar) };
});
vi.mock("@/components/dashboard/DocumentationHealthCard", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/components/dashboard/DocumentationHealthCard")>();
  return { ...actual, DocumentationHealthCard: vi.fn(actual.DocumentationHealthCard) };
});
vi.mock("@/components/dashboard/SessionHubCard", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/components/dashboard/SessionHubCard")>();
  return { ...actual, SessionHubCard: vi.fn(actual.SessionHubCard) };
});
vi.mock("@/components/dashboard/FloatingWidgetsCard", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/components/dashboard/FloatingWidgetsCard")>();
  return { ...actual, FloatingWidgetsCard: vi.fn(actual.FloatingWidgetsCard) };
});

beforeAll(async () => {
  // The first dynamic import of each shell module is slow under the test runner.
  await Promise.all([import("@/shell/core"), import("@/shell/event")]);
});

interface NativeState {
  count?: number;
  lastDocumentedAt?: number | null;
  activeProject?: string | null;
  turnCountFails?: boolean;
}

function shell(state: NativeState = {}, extra: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  return installFakeShell({
    get_turn_count: () => {
      if (state.turnCountFails) throw "get_turn_count: cannot determine home directory (set BRAMM_HOME)";
      return { count: state.count ?? 0, activeSessions: 1, lastDocumentedAt: state.lastDocumentedAt ?? null };
    },
    get_hook_status: () => ({ hooks: [], activeProject: state.activeProject ?? null }),
    ...extra,
  });
}

function renderDashboard() {
  return render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <DashboardPage />
    </QueryClientProvider>,
  );
}

describe("DashboardPage documentation health", () => {
  it.each([
    [0, "NOMINAL", false, "healthy", "System nominal", "Monitoring systems...", 0],
    [14, "NOMINAL", false, "healthy", "System nominal", "Monitoring systems...", (14 / 30) * 100],
    [15, "APPROACHING", false, "healthy", "System nominal", "Doc checkpoint approaching...", 50],
    [19, "APPROACHING", false, "healthy", "System nominal", "Doc checkpoint approaching...", (19 / 30) * 100],
    [20, "OVERDUE", true, "warning", "Documentation checkpoint approaching", "Doc checkpoint approaching...", (20 / 30) * 100],
    [24, "OVERDUE", true, "warning", "Documentation checkpoint approaching", "Doc checkpoint approaching...", 80],
    [25, "CRITICAL", true, "critical", "Documentation critically overdue", "DOCUMENT. NOW.", (25 / 30) * 100],
    [34, "CRITICAL", true, "critical", "Documentation critically overdue", "DOCUMENT. NOW.", 100],
  ])("count %i shows %s", async (count, band, pulses, status, message, caption, percent) => {
    shell({ count });
    renderDashboard();
    await waitFor(() => expect(screen.getByTestId("health-count")).toHaveTextContent(String(count)));
    const label = screen.getByTestId("health-band");
    expect(label).toHaveTextContent(band);
    expect(label.classList.contains("animate-pulse-glow")).toBe(pulses);
    expect(screen.getByTestId("header-status-dot").dataset.status).toBe(status);
    expect(screen.getByTestId("status-bar")).toHaveTextContent(`● ${message}`);
    expect(screen.getByTestId("status-bar")).toHaveTextContent(`Threshold: ${count}/20`);
    const captionLine = screen.getByTestId("mascot-caption");
    expect(captionLine).toHaveTextContent(caption);
    expect([...captionLine.classList].filter((c) => /^text-(destructive|muted-foreground|glow-accent)$/.test(c)).sort()).toEqual(
      count >= 25 ? ["text-destructive", "text-glow-accent"] : ["text-muted-foreground"],
    );
    expect(Number(screen.getByRole("meter").getAttribute("aria-valuenow"))).toBeCloseTo(percent, 6);
  });

  it("shows count 0 and the nominal band when the turn count cannot be read", async () => {
    const native = shell({ turnCountFails: true, activeProject: "alpha" });
    renderDashboard();
    await waitFor(() => expect(native.callsOf("get_turn_count")).toHaveLength(1));
    expect(screen.getByTestId("health-count")).toHaveTextContent("0");
    expect(screen.getByTestId("health-band")).toHaveTextContent("NOMINAL");
    expect(screen.getByTestId("status-bar")).toHaveTextContent("System nominal");
  });

  it("reads the age from lastDocumentedAt and keeps it while the value stays the same", async () => {
    const start = Date.now();
    const now = vi.spyOn(Date, "now").mockReturnValue(start);
    shell({ count: 3, lastDocumentedAt: start - 61 * 60000 });
    renderDashboard();
    await waitFor(() => expect(screen.getByTestId("health-age")).toHaveTextContent("1h 1m ago"));
    now.mockReturnValue(start + 10 * 60000);
    // The clock moves on (ten minutes later), the age text does not.
    await waitFor(() => expect(screen.getByTestId("header-clock")).toHaveTextContent("00:10:00"), { timeout: 2500 });
    expect(screen.getByTestId("health-age")).toHaveTextContent("1h 1m ago");
  });

  it("counts the age from the page's mount without a reported timestamp, and 0m for one in the future", async () => {
    shell({ count: 3, lastDocumentedAt: null });
    const { unmount } = renderDashboard();
    await waitFor(() => expect(screen.getByTestId("health-count")).toHaveTextContent("3"));
    expect(screen.getByTestId("health-age")).toHaveTextContent("0m ago");
    unmount();

    shell({ count: 3, lastDocumentedAt: Date.now() + 3 * 3600000 });
    renderDashboard();
    await waitFor(() => expect(screen.getByTestId("health-count")).toHaveTextContent("3"));
    expect(screen.getByTestId("health-age")).toHaveTextContent("0m ago");
  });
});

describe("DashboardPage header and session hub", () => {
  it("names the active project and launches for it", async () => {
    const native = shell({ activeProject: "alpha" }, { launch_claude_session: () => "launched" });
    renderDashboard();
    expect(await screen.findByRole("button", { name: "Project: alpha" })).toBeInTheDocument();
    expect(screen.getByTestId("header-project")).toHaveTextContent("alpha");
    fireEvent.click(screen.getByRole("button", { name: /Continue Last/ }));
    await waitFor(() => expect(native.callsOf("launch_claude_session")).toEqual([{ mode: "continue", projectId: "alpha" }]));
    await waitFor(() =>
      expect(toast.success).toHaveBeenCalledWith("Launched claude session", { description: "Mode: continue | Project: alpha" }),
    );
  });

  it("without an active project offers Select Project and launches with a null project", async () => {
    const native = shell({ activeProject: "" }, { launch_claude_session: () => "launched" });
    renderDashboard();
    await waitFor(() => expect(native.callsOf("get_hook_status")).toHaveLength(1));
    expect(await screen.findByRole("button", { name: "Select Project" })).toBeInTheDocument();
    expect(screen.getByTestId("header-project")).toHaveTextContent("");
    fireEvent.click(screen.getByRole("button", { name: /New Session/ }));
    await waitFor(() => expect(native.callsOf("launch_claude_session")).toEqual([{ mode: "new", projectId: null }]));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Launched claude session", { description: "Mode: new" }));
  });

  it("reports a failed launch with the native error text", async () => {
    shell(
      { activeProject: "ghost" },
      {
        launch_claude_session: () => {
          throw "launch_claude_session: project not found: ghost";
        },
      },
    );
    renderDashboard();
    fireEvent.click(await screen.findByRole("button", { name: /Browse Sessions/ }));
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith("Failed to launch session", {
        description: "launch_claude_session: project not found: ghost",
      }),
    );
  });

  it("toggles the selector, and reports when it cannot", async () => {
    let fail = false;
    const native = shell(
      {},
      {
        toggle_widget: () => {
          if (fail) throw "toggle_widget: unknown label";
          return "shown";
        },
      },
    );
    renderDashboard();
    const button = await screen.findByRole("button", { name: "Select Project" });
    fireEvent.click(button);
    await waitFor(() => expect(native.callsOf("toggle_widget")).toEqual([{ label: "project-selector" }]));
    expect(toast.error).not.toHaveBeenCalled();
    fail = true;
    fireEvent.click(button);
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith("Failed to open project selector", { description: "toggle_widget: unknown label" }),
    );
  });

  it("reads the hook status again on a registry change and on window focus", async () => {
    const state: NativeState = { activeProject: "alpha" };
    const native = shell(state);
    renderDashboard();
    expect(await screen.findByRole("button", { name: "Project: alpha" })).toBeInTheDocument();
    await waitFor(() => expect(native.listeners.get(PROJECTS_CHANGED)?.size).toBe(1));

    state.activeProject = "beta";
    native.internals.dispatch(PROJECTS_CHANGED, null);
    expect(await screen.findByRole("button", { name: "Project: beta" })).toBeInTheDocument();

    state.activeProject = "gamma";
    fireEvent.focus(window);
    expect(await screen.findByRole("button", { name: "Project: gamma" })).toBeInTheDocument();
  });
});

describe("DashboardPage floating widgets", () => {
  const labels = ["widget-turn-count", "widget-hook-status", "widget-quick-actions", "widget-bramm"];

  it("toggles one widget per button and all four in order", async () => {
    const native = shell({}, { toggle_widget: () => "toggled" });
    renderDashboard();
    const card = within(screen.getByRole("region", { name: "Floating Widgets" }));
    fireEvent.click(card.getByRole("button", { name: /Hook Status/ }));
    await waitFor(() => expect(native.callsOf("toggle_widget")).toEqual([{ label: "widget-hook-status" }]));
    fireEvent.click(card.getByRole("button", { name: /Launch All Widgets/ }));
    await waitFor(() =>
      expect(native.callsOf("toggle_widget").map((a) => a.label)).toEqual(["widget-hook-status", ...labels]),
    );
  });

  it("stops the sequence at the first failing widget and tells the user nothing", async () => {
    const native = shell(
      {},
      {
        toggle_widget: ({ label }) => {
          if (label === "widget-hook-status") throw "toggle_widget: window creation failed";
          return "toggled";
        },
      },
    );
    renderDashboard();
    fireEvent.click(screen.getByRole("button", { name: /Launch All Widgets/ }));
    await waitFor(() => expect(native.callsOf("toggle_widget")).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(native.callsOf("toggle_widget").map((a) => a.label)).toEqual(labels.slice(0, 2));
    expect(toast.error).not.toHaveBeenCalled();
  });
});

describe("DashboardPage session clock", () => {
  it("renders only the clock's text when a second passes: not the mascot, its plan, the cards or the bars", async () => {
    const start = Date.now();
    const now = vi.spyOn(Date, "now").mockReturnValue(start);
    shell({ count: 27, activeProject: "alpha" });
    renderDashboard();
    await waitFor(() => expect(screen.getByTestId("health-count")).toHaveTextContent("27"));
    expect(await screen.findByRole("button", { name: "Project: alpha" })).toBeInTheDocument();
    const parts = { Mascot, mascotMotion, DashboardHeader, StatusBar, DocumentationHealthCard, SessionHubCard, FloatingWidgetsCard };
    const renders = () => Object.fromEntries(Object.entries(parts).map(([name, part]) => [name, vi.mocked(part).mock.calls.length]));
    const settled = renders();

    for (const seconds of [1, 2, 3]) {
      now.mockReturnValue(start + seconds * 1000);
      await waitFor(() => expect(screen.getByTestId("header-clock")).toHaveTextContent(`00:00:0${seconds}`), { timeout: 2500 });
      expect(screen.getByTestId("status-bar")).toHaveTextContent(`Session: 00:00:0${seconds}`);
    }
    expect(renders()).toEqual(settled);
  });
});
