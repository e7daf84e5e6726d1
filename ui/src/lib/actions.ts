// Window and session actions of the dashboard. Each loads the core module itself at every call
// (the module system fetches it once) and reports to the user with toasts where it must.
import { toast } from "sonner";
import { isAppShell } from "./shell";
import { WIDGET_LABELS, type LaunchMode } from "./types";

const OUTSIDE_SHELL = "Running outside the TavrickBRAMM shell";

async function invokeNow<T>(cmd: string, args: Record<string, unknown>): Promise<T> {
  const { invoke } = await import("@/shell/core");
  return invoke<T>(cmd, args);
}

/** Shows or hides one window by label; a failure rejects but is never shown to the user. */
export async function toggleWidget(label: string): Promise<void> {
  if (!isAppShell()) return;
  await invokeNow("toggle_widget", { label });
}

/** Toggles the four widgets in turn, each awaited; the first failure ends the sequence. */
export async function launchAllWidgets(): Promise<void> {
  if (!isAppShell()) return;
  for (const label of WIDGET_LABELS) {
    await invokeNow("toggle_widget", { label });
  }
}

/** Toggles the project selector window; a failure is reported with an error toast. */
export async function openProjectSelector(): Promise<void> {
  if (!isAppShell()) {
    toast.info("Would open project selector", { description: OUTSIDE_SHELL });
    return;
  }
  try {
    await invokeNow("toggle_widget", { label: "project-selector" });
  } catch (error) {
    toast.error("Failed to open project selector", { description: String(error) });
  }
}

/** Starts Claude Code in a new terminal for the project (or the program's own directory). */
export async function launchSession(mode: LaunchMode, projectId: string | null): Promise<void> {
  if (!isAppShell()) {
    toast.info(`Would launch claude --${mode}`, { description: OUTSIDE_SHELL });
    return;
  }
  try {
    await invokeNow("launch_claude_session", { mode, projectId: projectId ?? null });
    toast.success("Launched claude session", {
      description: `Mode: ${mode}${projectId ? ` | Project: ${projectId}` : ""}`,
    });
  } catch (error) {
    toast.error("Failed to launch session", { description: String(error) });
  }
}
