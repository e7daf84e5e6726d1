import { afterEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import { Mascot } from "./Mascot";

const layers = () => Array.from(document.querySelectorAll<HTMLCanvasElement>("[data-testid=mascot] canvas"));

function mockReducedMotion(reduce: boolean) {
  vi.spyOn(window, "matchMedia").mockImplementation(
    (query: string) =>
      ({
        matches: reduce && query.includes("prefers-reduced-motion"),
        media: query,
        addEventListener: () => {},
        removeEventListener: () => {},
      }) as unknown as MediaQueryList,
  );
}

/** Stands in for the browser's Web Animations: records each animation started and whether it ended. */
function recordAnimations() {
  const started: Array<{ element: Element; keyframes: Keyframe[]; timing: KeyframeAnimationOptions; cancelled: boolean }> = [];
  Object.defineProperty(Element.prototype, "animate", {
    configurable: true,
    value(this: Element, keyframes: Keyframe[], timing: KeyframeAnimationOptions) {
      const entry = { element: this, keyframes, timing, cancelled: false };
      started.push(entry);
      return { cancel: () => void (entry.cancelled = true) };
    },
  });
  return started;
}

afterEach(() => {
  delete (Element.prototype as Partial<Element>).animate;
});

describe("Mascot", () => {
  it("stacks tail, ears and body; only the body has a text", () => {
    render(<Mascot size={160} />);
    const [tail, ears, body] = layers();
    expect([tail.dataset.layer, ears.dataset.layer, body.dataset.layer]).toEqual(["tail", "ears", "body"]);
    expect([tail.style.zIndex, ears.style.zIndex, body.style.zIndex]).toEqual(["1", "2", "3"]);
    expect(screen.getByRole("img", { name: "Bramm" })).toBe(body);
    expect(tail.getAttribute("aria-hidden")).toBe("true");
    expect(ears.style.width).toBe(`${0.54 * 160}px`);
    expect(screen.getByTestId("mascot").style.width).toBe("160px");
  });

  it.each([
    [0, 0, 0, false],
    [14, 0, 0, false],
    [15, 2, 0, true],
    [24, 6, 0, true],
    [25, 6, 6, true],
    [30, 9, 8, true],
  ])("at %i turns draws %i strokes and %i sparks", (turns, strokes, sparks, halo) => {
    render(<Mascot size={80} intensity={turns} />);
    expect(document.querySelectorAll("[data-testid=mascot-lightning] path")).toHaveLength(strokes);
    expect(document.querySelectorAll("[data-testid=mascot-sparks] circle")).toHaveLength(sparks);
    expect(screen.queryByTestId("mascot-halo") !== null).toBe(halo);
  });

  it("gives the lightning a glow unless the system asks for reduced motion", () => {
    mockReducedMotion(false);
    const { unmount } = render(<Mascot size={160} intensity={30} />);
    expect(screen.getByTestId("mascot-lightning").style.filter).toBe("drop-shadow(0 0 13px #3C78C8)");
    unmount();

    mockReducedMotion(true);
    render(<Mascot size={160} intensity={30} />);
    expect(screen.getByTestId("mascot-lightning").style.filter).toBe("");
    expect(document.querySelectorAll("[data-testid=mascot-lightning] path")).toHaveLength(9);
  });

  it("follows a changed count without being remounted", () => {
    const { rerender } = render(<Mascot intensity={0} />);
    expect(screen.queryByTestId("mascot-lightning")).toBeNull();
    rerender(<Mascot intensity={28} />);
    expect(document.querySelectorAll("[data-testid=mascot-lightning] path")).toHaveLength(8);
    expect(layers()[2].dataset.bodyMotion).toBe("shake");
  });
});

describe("Mascot motion", () => {
  const running = (started: ReturnType<typeof recordAnimations>) => started.filter((a) => !a.cancelled);
  const periods = (started: ReturnType<typeof recordAnimations>, selector: string) =>
    running(started)
      .filter((a) => a.element.matches(selector))
      .map((a) => Math.round(Number(a.timing.duration)));

  it("runs every motion endlessly in the browser's engine, from the first keyframe during a delay", () => {
    const started = recordAnimations();
    render(<Mascot size={80} intensity={30} />);
    // tail, ears twice, body twice, halo, nine strokes, eight sparks
    expect(started).toHaveLength(1 + 2 + 2 + 1 + 9 + 8);
    for (const { timing } of started) expect(timing).toMatchObject({ iterations: Infinity, fill: "backwards" });
    expect(periods(started, "[data-layer=tail]")).toEqual([300]);
    expect(periods(started, "[data-layer=ears]")).toEqual([300, 500]);
    expect(periods(started, "[data-layer=body]")).toEqual([80, 80]);
    expect(periods(started, "[data-testid=mascot-halo]")).toEqual([200]);
    const strokeDelays = running(started)
      .filter((a) => a.element.matches("path"))
      .map((a) => Math.round(Number(a.timing.delay)));
    expect(strokeDelays).toEqual([0, 70, 140, 210, 280, 350, 420, 490, 560]);
  });

  it("starts again with the new keyframes when the count changes, and leaves them running when it does not", () => {
    const started = recordAnimations();
    const { rerender } = render(<Mascot size={160} intensity={16} />);
    const first = started.length;
    expect(periods(started, "[data-testid=mascot-halo]")).toEqual([620]);
    rerender(<Mascot size={160} intensity={16} />);
    expect(started).toHaveLength(first);
    expect(started.every((a) => !a.cancelled)).toBe(true);

    rerender(<Mascot size={160} intensity={30} />);
    expect(started.slice(0, first).every((a) => a.cancelled)).toBe(true);
    expect(periods(started, "[data-testid=mascot-halo]")).toEqual([200]);
    expect(periods(started, "[data-layer=tail]")).toEqual([300]);
    expect(periods(started, "path")).toEqual(Array(9).fill(100));
  });
});
