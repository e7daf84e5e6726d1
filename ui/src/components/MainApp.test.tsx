import { beforeEach, describe, expect, it, vi } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { App } from "@/App";
import { installFakeShell } from "@/test/fake-shell";

function renderAt(hash: string) {
  window.location.hash = hash;
  return render(<App client={new QueryClient({ defaultOptions: { queries: { retry: false } } })} />);
}

const frameShown = () => screen.findByRole("link", { name: "Workshop Ledger" });

beforeEach(() => {
  window.location.hash = "";
});

describe("MainApp first-run check", () => {
  it("shows the wizard outside the shell, and the splash then the frame after confirming", async () => {
    renderAt("#/");
    fireEvent.click(await screen.findByRole("button", { name: "Confirm & Continue" }));
    expect(await screen.findByTestId("boot-splash")).toBeInTheDocument();
    expect(await frameShown()).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByTestId("boot-splash")).toBeNull(), { timeout: 3000 });
    expect(screen.queryByText("First-Run Setup")).toBeNull();
  });

  it.each([
    ["configured", () => ({ veracrypt: false, personal_presets: false, retentionConfigured: true, version: 1 }), "frame"],
    ["not configured", () => ({ veracrypt: false, personal_presets: false, retentionConfigured: false, version: 1 }), "wizard"],
    [
      "unreadable",
      () => {
        throw "get_features: failed to read tavrickbramm-features.json: Permission denied";
      },
      "frame",
    ],
  ] as const)("features %s: shows the %s", async (_name, features, expected) => {
    const shell = installFakeShell({ get_features: features });
    renderAt("#/");
    if (expected === "frame") {
      expect(await frameShown()).toBeInTheDocument();
      expect(screen.getByTestId("boot-splash")).toBeInTheDocument();
      expect(screen.queryByText("First-Run Setup")).toBeNull();
    } else {
      expect(await screen.findByText("First-Run Setup")).toBeInTheDocument();
      expect(screen.queryByRole("link", { name: "Workshop Ledger" })).toBeNull();
    }
    expect(shell.callsOf("get_features")).toHaveLength(1);
  });

  it("reads the features once per page load, not again when moving between pages", async () => {
    const shell = installFakeShell({
      get_features: () => ({ veracrypt: false, personal_presets: false, retentionConfigured: true, version: 1 }),
      get_retention_setting: () => 30,
    });
    renderAt("#/");
    fireEvent.click(await screen.findByRole("link", { name: "Settings" }));
    expect(await screen.findByText("Session Retention")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("link", { name: "Dashboard" }));
    expect(shell.callsOf("get_features")).toHaveLength(1);
  });
});

describe("routes", () => {
  it.each([
    ["#/widget/turn-count", "tool uses since last documentation pass"],
    ["#/widget/hook-status", "Could not read hook status (settings.local.json unreadable)"],
    ["#/widget/quick-actions", "Document Now"],
    ["#/widget/bramm", "Monitoring..."],
    ["#/selector", "TavrickBRAMM — Project Selector"],
  ])("%s shows its own view without the first-run check", async (hash, text) => {
    const shell = installFakeShell({});
    renderAt(hash);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.queryByRole("link", { name: "Workshop Ledger" })).toBeNull();
    expect(shell.callsOf("get_features")).toHaveLength(0);
  });

  it.each(["#/nowhere", "#/widget/unknown"])("%s shows the not-found page inside the frame and logs it", async (hash) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeShell({ get_features: () => ({ retentionConfigured: true }) });
    renderAt(hash);
    expect(await screen.findByText("Oops! Page not found")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Workshop Ledger" })).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith("404 Error: User attempted to access non-existent route:", hash.slice(1));
  });

  it("logs the not-found path again when it changes", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeShell({ get_features: () => ({ retentionConfigured: true }) });
    renderAt("#/first");
    await screen.findByText("Oops! Page not found");
    act(() => {
      window.location.hash = "#/second";
    });
    await waitFor(() =>
      expect(error).toHaveBeenCalledWith("404 Error: User attempted to access non-existent route:", "/second"),
    );
  });

  it("marks only the item of the exact path active", async () => {
    installFakeShell({
      get_features: () => ({ retentionConfigured: true }),
      get_retention_setting: () => 30,
    });
    renderAt("#/settings");
    expect(await screen.findByRole("link", { name: "Settings" })).toHaveAttribute("data-active", "true");
    expect(screen.getByRole("link", { name: "Dashboard" })).toHaveAttribute("data-active", "false");
  });
});

describe("AppSidebar", () => {
  const sidebarState = () => document.querySelector("[data-state]")?.getAttribute("data-state");

  it("starts expanded whatever the cookie says; Ctrl+B and Cmd+B toggle it and write the cookie", async () => {
    document.cookie = "sidebar:state=false; path=/";
    installFakeShell({ get_features: () => ({ retentionConfigured: true }) });
    renderAt("#/");
    await frameShown();
    expect(sidebarState()).toBe("expanded");
    expect(screen.getByText("v0.1.0-alpha · TavrickSuite")).toBeInTheDocument();

    const cookie = vi.spyOn(document, "cookie", "set");
    fireEvent.keyDown(window, { key: "b", ctrlKey: true });
    expect(sidebarState()).toBe("collapsed");
    expect(cookie).toHaveBeenLastCalledWith("sidebar:state=false; path=/; max-age=604800");

    fireEvent.keyDown(window, { key: "b", metaKey: true });
    expect(sidebarState()).toBe("expanded");
    expect(cookie).toHaveBeenLastCalledWith("sidebar:state=true; path=/; max-age=604800");

    fireEvent.keyDown(window, { key: "b" });
    expect(sidebarState()).toBe("expanded");
  });
});
