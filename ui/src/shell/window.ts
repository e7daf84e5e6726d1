// Operations on the shell's windows, addressed by label. Loaded on demand.
import { invoke } from "./core";

export class ShellWindow {
  constructor(readonly label: string) {}

  private call(op: string): Promise<void> {
    return invoke<void>(`plugin:window|${op}`, { label: this.label });
  }

  hide() {
    return this.call("hide");
  }
  show() {
    return this.call("show");
  }
  setFocus() {
    return this.call("set_focus");
  }
  minimize() {
    return this.call("minimize");
  }
  close() {
    return this.call("close");
  }
  startDragging() {
    return this.call("start_dragging");
  }
  toggleMaximize() {
    return this.call("internal_toggle_maximize");
  }
}

/** The label of the window this page runs in ("main" when the shell gave none). */
export function currentLabel(): string {
  if (typeof window === "undefined") return "main";
  return window.__BRAMM_INTERNALS__?.label ?? window.__BRAMM__?.window?.label ?? "main";
}

/** The window that shows this page. */
export function getCurrentWindow(): ShellWindow {
  return new ShellWindow(currentLabel());
}
