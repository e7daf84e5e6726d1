// Documentation health: how the turn count turns into a band, a status, a message and the
// mascot's mood. The dashboard and the widgets both read their rules from here.

/** Turns after which documentation is due. */
export const DOC_THRESHOLD = 20;
/** The count at which the health bar is full. */
export const BAR_SCALE = 30;

export type BandLabel = "NOMINAL" | "APPROACHING" | "OVERDUE" | "CRITICAL";

export interface HealthBand {
  label: BandLabel;
  /** Text colour class of the band. */
  text: string;
  /** Fill colour class of the band's bar (85 % opacity). */
  fill: string;
  /** Glow class of the card that shows the band. */
  glow: string;
  /** True once the count has reached the threshold: the label pulses. */
  pulses: boolean;
}

export function healthBand(count: number): HealthBand {
  if (count < 15) return { label: "NOMINAL", text: "text-success", fill: "bg-success/85", glow: "glow-success", pulses: false };
  if (count < 20) return { label: "APPROACHING", text: "text-accent", fill: "bg-accent/85", glow: "glow-accent", pulses: false };
  if (count < 25) return { label: "OVERDUE", text: "text-destructive", fill: "bg-destructive/85", glow: "glow-danger", pulses: true };
  return { label: "CRITICAL", text: "text-destructive", fill: "bg-destructive/85", glow: "glow-danger", pulses: true };
}

/** Width of the bar's fill, in percent of the bar. */
export function barPercent(count: number): number {
  return Math.min((count / BAR_SCALE) * 100, 100);
}

/** Where the threshold marker stands on the bar, in percent. */
export const THRESHOLD_PERCENT = (DOC_THRESHOLD / BAR_SCALE) * 100;

export type SessionStatus = "healthy" | "warning" | "critical";

/** What the count says about the session; the session clock is shown beside it, on its own. */
export interface SessionHealth {
  toolUsesSinceDoc: number;
  docThreshold: number;
  status: SessionStatus;
  message: string;
}

export function sessionStatus(count: number): { status: SessionStatus; message: string } {
  if (count >= 25) return { status: "critical", message: "Documentation critically overdue" };
  if (count >= 20) return { status: "warning", message: "Documentation checkpoint approaching" };
  return { status: "healthy", message: "System nominal" };
}

export function sessionHealth(count: number): SessionHealth {
  return { toolUsesSinceDoc: count, docThreshold: DOC_THRESHOLD, ...sessionStatus(count) };
}

/** Text colour class, background class of a status. */
export const STATUS_COLOURS: Record<SessionStatus, { text: string; dot: string }> = {
  healthy: { text: "text-success", dot: "bg-success" },
  warning: { text: "text-accent", dot: "bg-accent" },
  critical: { text: "text-destructive", dot: "bg-destructive" },
};

export type DashboardMascotState = "idle" | "warning" | "critical";

export function dashboardMascotState(count: number): { state: DashboardMascotState; caption: string } {
  if (count >= 25) return { state: "critical", caption: "DOCUMENT. NOW." };
  if (count >= 15) return { state: "warning", caption: "Doc checkpoint approaching..." };
  return { state: "idle", caption: "Monitoring systems..." };
}

export type WidgetMascotState = "idle" | "allclear" | "warning" | "critical";

export function widgetMascotState(count: number): { state: WidgetMascotState; caption: string } {
  if (count >= 25) return { state: "critical", caption: "DOC NOW!" };
  if (count >= 15) return { state: "warning", caption: "Doc soon..." };
  if (count >= 1) return { state: "allclear", caption: "All clear." };
  return { state: "idle", caption: "Monitoring..." };
}

/** "7m ago", "1h 0m ago": the whole minutes from `since` to `now`, never negative. */
export function formatAge(since: number, now: number): string {
  const minutes = Math.max(0, Math.floor((now - since) / 60000));
  if (minutes < 60) return `${minutes}m ago`;
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m ago`;
}

/** Seconds as "hh:mm:ss", each part at least two digits (hours may grow longer). */
export function formatSessionClock(totalSeconds: number): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  const hours = Math.floor(totalSeconds / 3600);
  const minutes = Math.floor((totalSeconds % 3600) / 60);
  return `${pad(hours)}:${pad(minutes)}:${pad(totalSeconds % 60)}`;
}
