import { describe, expect, it } from "vitest";
import { barPercent, dashboardMascotState, formatAge, formatSessionClock, healthBand, sessionStatus, widgetMascotState } from "./health";

describe("documentation-health bands", () => {
  it.each([
    [0, "NOMINAL", false, "healthy", "System nominal", "idle", "Monitoring..."],
    [1, "NOMINAL", false, "healthy", "System nominal", "idle", "All clear."],
    [14, "NOMINAL", false, "healthy", "System nominal", "idle", "All clear."],
    [15, "APPROACHING", false, "healthy", "System nominal", "warning", "Doc soon..."],
    [19, "APPROACHING", false, "healthy", "System nominal", "warning", "Doc soon..."],
    [20, "OVERDUE", true, "warning", "Documentation checkpoint approaching", "warning", "Doc soon..."],
    [24, "OVERDUE", true, "warning", "Documentation checkpoint approaching", "warning", "Doc soon..."],
    [25, "CRITICAL", true, "critical", "Documentation critically overdue", "critical", "DOC NOW!"],
    [31, "CRITICAL", true, "critical", "Documentation critically overdue", "critical", "DOC NOW!"],
  ] as const)("count %i: %s", (count, label, pulses, status, message, dashboardState, widgetCaption) => {
    expect(healthBand(count)).toMatchObject({ label, pulses });
    expect(sessionStatus(count)).toEqual({ status, message });
    expect(dashboardMascotState(count).state).toBe(dashboardState);
    expect(widgetMascotState(count).caption).toBe(widgetCaption);
  });

  it("gives the dashboard's mascot captions per state", () => {
    expect(dashboardMascotState(3).caption).toBe("Monitoring systems...");
    expect(dashboardMascotState(15).caption).toBe("Doc checkpoint approaching...");
    expect(dashboardMascotState(25).caption).toBe("DOCUMENT. NOW.");
  });

  it.each([
    [0, 0],
    [15, 50],
    [30, 100],
    [45, 100],
  ])("bar for count %i is %f %%", (count, percent) => {
    expect(barPercent(count)).toBe(percent);
  });
});

describe("formatAge", () => {
  const now = Date.UTC(2026, 3, 1, 12);
  it.each([
    [0, "0m ago"],
    [59, "59m ago"],
    [60, "1h 0m ago"],
    [61, "1h 1m ago"],
    [125, "2h 5m ago"],
    [-30, "0m ago"],
  ])("%i minutes back reads %s", (minutes, text) => {
    expect(formatAge(now - minutes * 60000, now)).toBe(text);
  });

  it("rounds partial minutes down", () => {
    expect(formatAge(now - 59 * 60000 - 59000, now)).toBe("59m ago");
  });
});

describe("formatSessionClock", () => {
  it.each([
    [0, "00:00:00"],
    [7, "00:00:07"],
    [3599, "00:59:59"],
    [3661, "01:01:01"],
    [360000, "100:00:00"],
  ])("%i s reads %s", (seconds, text) => {
    expect(formatSessionClock(seconds)).toBe(text);
  });
});
