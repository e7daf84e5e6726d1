import { describe, expect, it, vi } from "vitest";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { installFakeShell, type FakeShell } from "@/test/fake-shell";
import { SettingsPage } from "./SettingsPage";

vi.mock("sonner", async (importOriginal) => ({
  ...(await importOriginal<typeof import("sonner")>()),
  toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }),
}));

/** A native side holding `days`; writes above the bridge's 32-bit limit are refused as it does. */
function shellWithRetention(days: number): FakeShell {
  return installFakeShell({
    get_retention_setting: () => days,
    set_retention_setting: ({ days: value }) => {
      if (typeof value !== "number" || value > 4294967295) throw "invalid args `days` for command `set_retention_setting`";
      days = value;
      return `cleanupPeriodDays set to ${value}`;
    },
  });
}

async function renderSettings() {
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <SettingsPage />
    </QueryClientProvider>,
  );
  const input = screen.getByLabelText("cleanupPeriodDays") as HTMLInputElement;
  const save = screen.getByRole("button", { name: /Save/ });
  return { input, save };
}

describe("SettingsPage", () => {
  it("is disabled and empty while loading, then shows the current value with Save disabled", async () => {
    let answer: (days: number) => void = () => {};
    const shell = installFakeShell({
      get_retention_setting: () => new Promise<number>((resolve) => (answer = resolve)),
    });
    const { input, save } = await renderSettings();
    await waitFor(() => expect(shell.callsOf("get_retention_setting")).toHaveLength(1));
    expect(input).toBeDisabled();
    expect(input.value).toBe("");
    answer(36500);
    await waitFor(() => expect(input.value).toBe("36500"));
    expect(input).toBeEnabled();
    expect(save).toBeDisabled();
    expect(screen.getByText("Current: 36,500 days")).toBeInTheDocument();
  });

  it("saves 0100 against a current 100 as 100, refetches and confirms", async () => {
    const shell = shellWithRetention(100);
    const { input, save } = await renderSettings();
    await waitFor(() => expect(input.value).toBe("100"));
    fireEvent.change(input, { target: { value: "0100" } });
    expect(save).toBeEnabled();
    fireEvent.click(save);
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Retention set to 100 days"));
    expect(shell.callsOf("set_retention_setting")).toEqual([{ days: 100 }]);
    await waitFor(() => expect(shell.callsOf("get_retention_setting")).toHaveLength(2));
    await waitFor(() => expect(input.value).toBe("100"));
    expect(shell.callsOf("set_retention_configured")).toHaveLength(0);
  });

  it.each([
    { text: "36501", error: false, enabled: true },
    { text: "1", error: false, enabled: true },
    { text: "0", error: true, enabled: false },
    { text: "-3", error: true, enabled: false },
    { text: "2.5", error: true, enabled: false },
    { text: "", error: false, enabled: false },
  ])("$text: error line = $error, Save enabled = $enabled", async ({ text, error, enabled }) => {
    shellWithRetention(100);
    const { input, save } = await renderSettings();
    await waitFor(() => expect(input.value).toBe("100"));
    fireEvent.change(input, { target: { value: text } });
    if (error) expect(screen.getByRole("alert")).toHaveTextContent("Enter a whole number of 1 or greater.");
    else expect(screen.queryByRole("alert")).toBeNull();
    if (enabled) expect(save).toBeEnabled();
    else expect(save).toBeDisabled();
  });

  it("shows the bridge's refusal of a value beyond 32 bits", async () => {
    shellWithRetention(100);
    const { input, save } = await renderSettings();
    await waitFor(() => expect(input.value).toBe("100"));
    fireEvent.change(input, { target: { value: "4294967296" } });
    fireEvent.click(save);
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith(
        "Failed to save retention: invalid args `days` for command `set_retention_setting`",
      ),
    );
    expect(save).toBeEnabled();
  });

  it("does not save on Enter", async () => {
    const shell = shellWithRetention(100);
    const { input } = await renderSettings();
    await waitFor(() => expect(input.value).toBe("100"));
    fireEvent.change(input, { target: { value: "200" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(shell.callsOf("set_retention_setting")).toHaveLength(0);
  });
});
