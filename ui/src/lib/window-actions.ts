// Operations on the window that shows this page, through the lazily loaded window module.
import { loadCurrentWindow, isAppShell } from "./shell";

/** Minimizes the page's window; does nothing outside the shell and ignores any failure. */
export async function minimizeCurrentWindow(): Promise<void> {
  if (!isAppShell()) return;
  try {
    await (await loadCurrentWindow()).minimize();
  } catch {
    // A refused or failed minimize leaves the window as it is, without a message.
  }
}

/** Closes the page's window; does nothing outside the shell and ignores any failure. */
export async function closeCurrentWindow(): Promise<void> {
  if (!isAppShell()) return;
  try {
    await (await loadCurrentWindow()).close();
  } catch {
    // A refused or failed close leaves the window open, without a message.
  }
}

/** Hides the widget window that shows this page; a failure goes to the console only. */
export async function hideCurrentWidget(): Promise<void> {
  try {
    await (await loadCurrentWindow()).hide();
  } catch (error) {
    console.error("Failed to hide widget:", error);
  }
}

/** Elements that keep their own mouse handling: pressing them never moves the window. */
const NO_DRAG_SELECTOR = "button, a, input, select, textarea, [data-no-drag]";

/** The parts of a mouse press that decide whether it moves the window. */
export interface DragPress {
  button: number;
  target: EventTarget | null;
  preventDefault?: () => void;
}

/**
 * Starts moving the page's window with the mouse, for a primary-button press outside any
 * control. Resolves at once when the press does not qualify; rejects when the shell refuses.
 * A qualifying press starts no text selection or drag-and-drop of its own: when the shell takes
 * it late, the page has already seen the pointer move with the button held.
 */
export async function dragCurrentWindow(event: DragPress): Promise<void> {
  if (event.button !== 0) return;
  if (event.target instanceof Element && event.target.closest(NO_DRAG_SELECTOR)) return;
  event.preventDefault?.();
  await (await loadCurrentWindow()).startDragging();
}

/** Starts moving the widget window with the mouse; a failure goes to the console only. */
export function startWidgetDrag(event: DragPress): void {
  dragCurrentWindow(event).catch((error) => console.error("Failed to start widget drag:", error));
}
