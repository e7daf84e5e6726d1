import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { installFakeShell } from "@/test/fake-shell";
import { SetupWizard } from "./SetupWizard";

vi.mock("sonner", async (importOriginal) => ({
  ...(await importOriginal<typeof import("sonner")>()),
  toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }),
}));

const ERROR_LINE = "Enter a whole number from 1 to 36,500.";

function renderWizard() {
  const onComplete = vi.fn();
  render(<SetupWizard onComplete={onComplete} />);
  const input = screen.getByLabelText("cleanupPeriodDays") as HTMLInputElement;
  const confirm = screen.getByRole("button", { name: "Confirm & Continue" });
  const maximum = screen.getByRole("button", { name: /Maximum/ });
  return { onComplete, input, confirm, maximum };
}

describe("SetupWizard validation", () => {
  it("starts at the maximum, with Maximum disabled and the default hint", () => {
    const { input, confirm, maximum } = renderWizard();
    expect(input.value).toBe("36500");
    expect(input).toHaveAttribute("type", "number");
    expect(maximum).toBeDisabled();
    expect(confirm).toBeEnabled();
    expect(screen.getByText("Default: 36,500 days (100 years).")).toBeInTheDocument();
  });

  it.each([
    { text: "0", error: true },
    { text: "-5", error: true },
    { text: "1.5", error: true },
    { text: "1e3", error: true },
    { text: "36501", error: true },
    { text: "0042", error: false },
    { text: "1", error: false },
    { text: "36500", error: false },
  ])("$text: error line shown = $error", ({ text, error }) => {
    const { input, confirm } = renderWizard();
    fireEvent.change(input, { target: { value: text } });
    expect(input).toHaveAttribute("aria-invalid", String(error));
    if (error) {
      expect(screen.getByRole("alert")).toHaveTextContent(ERROR_LINE);
      expect(confirm).toBeDisabled();
    } else {
      expect(screen.queryByRole("alert")).toBeNull();
      expect(confirm).toBeEnabled();
    }
  });

  it.each(["", "1e"])("%j (no number the field can read) shows no error but cannot be confirmed", (text) => {
    const { input, confirm } = renderWizard();
    fireEvent.change(input, { target: { value: text } });
    expect(input.value).toBe("");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(confirm).toBeDisabled();
  });

  it("Maximum fills in 36500 and then disables itself", () => {
    const { input, maximum } = renderWizard();
    fireEvent.change(input, { target: { value: "12" } });
    expect(maximum).toBeEnabled();
    fireEvent.click(maximum);
    expect(input.value).toBe("36500");
    expect(maximum).toBeDisabled();
  });
});

describe("SetupWizard submission", () => {
  it("saves 0042 as 42, marks the first run done and completes", async () => {
    const shell = installFakeShell({
      set_retention_setting: () => "cleanupPeriodDays set to 42",
      set_retention_configured: () => null,
    });
    const { input, onComplete } = renderWizard();
    fireEvent.change(input, { target: { value: "0042" } });
    fireEvent.submit(input.form!);
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(shell.calls).toEqual([
      { cmd: "set_retention_setting", args: { days: 42 } },
      { cmd: "set_retention_configured", args: { value: true } },
    ]);
    expect(toast.success).toHaveBeenCalledWith("Retention set to 42 days");
  });

  it("keeps the wizard and shows the error text when the retention write fails", async () => {
    const shell = installFakeShell({
      set_retention_setting: () => {
        throw "set_retention_setting: failed to write settings.json: Permission denied";
      },
    });
    const { confirm, onComplete } = renderWizard();
    await userEvent.click(confirm);
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith(
        "Failed to save retention: set_retention_setting: failed to write settings.json: Permission denied",
      ),
    );
    expect(shell.callsOf("set_retention_configured")).toHaveLength(0);
    expect(onComplete).not.toHaveBeenCalled();
    expect(confirm).toBeEnabled();
    expect(confirm).toHaveTextContent("Confirm & Continue");
  });

  it("warns, then confirms and completes when only the first-run mark fails", async () => {
    installFakeShell({
      set_retention_setting: () => "ok",
      set_retention_configured: () => {
        throw "Unknown command: set_retention_configured";
      },
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { confirm, onComplete } = renderWizard();
    await userEvent.click(confirm);
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(toast.warning).toHaveBeenCalledWith(
      "Retention saved, but couldn't mark first-run complete. The wizard may re-appear next launch.",
      { description: "Older binary? Unknown command: set_retention_configured" },
    );
    expect(warn).toHaveBeenCalledWith(
      "Could not persist retentionConfigured flag (older binary?):",
      "Unknown command: set_retention_configured",
    );
    expect(toast.success).toHaveBeenCalledWith("Retention set to 36,500 days");
    expect(vi.mocked(toast.warning).mock.invocationCallOrder[0]).toBeLessThan(
      vi.mocked(toast.success).mock.invocationCallOrder[0]!,
    );
  });

  it("runs one submission at a time and says Saving… meanwhile", async () => {
    let finish: (value: string) => void = () => {};
    const shell = installFakeShell({
      set_retention_setting: () => new Promise<string>((resolve) => (finish = resolve)),
      set_retention_configured: () => null,
    });
    const { input, confirm, onComplete } = renderWizard();
    fireEvent.submit(input.form!);
    await waitFor(() => expect(confirm).toHaveTextContent("Saving…"));
    expect(confirm).toBeDisabled();
    fireEvent.submit(input.form!);
    finish("ok");
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(shell.callsOf("set_retention_setting")).toHaveLength(1);
  });

  it("outside the shell confirms without any command", async () => {
    const { confirm, onComplete } = renderWizard();
    await userEvent.click(confirm);
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(toast.success).toHaveBeenCalledWith("Retention set to 36,500 days");
  });
});
