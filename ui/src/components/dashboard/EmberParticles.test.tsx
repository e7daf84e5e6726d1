import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { EmberParticles } from "./EmberParticles";

/** A 2D context that counts what is drawn; enough for the embers' drawing calls. */
function fakeContext() {
  const gradient = { addColorStop: vi.fn() };
  return {
    drawImage: vi.fn(),
    arc: vi.fn(),
    fill: vi.fn(),
    beginPath: vi.fn(),
    clearRect: vi.fn(),
    fillRect: vi.fn(),
    setTransform: vi.fn(),
    createRadialGradient: vi.fn(() => gradient),
    globalAlpha: 1,
    fillStyle: "",
  };
}

function setHidden(hidden: boolean) {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
  document.dispatchEvent(new Event("visibilitychange"));
}

afterEach(() => {
  setHidden(false);
});

describe("EmberParticles", () => {
  it("draws 18 embers a frame and requests no frames while the document is hidden", () => {
    const context = fakeContext();
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(context as unknown as CanvasRenderingContext2D);
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    vi.spyOn(window, "cancelAnimationFrame").mockImplementation(() => {});
    const runFrame = () => act(() => frames.shift()!(performance.now()));

    const { unmount } = render(<EmberParticles />);
    expect(frames).toHaveLength(1);
    runFrame();
    expect(context.drawImage).toHaveBeenCalledTimes(18);
    expect(context.arc).toHaveBeenCalledTimes(18);
    expect(frames).toHaveLength(1);

    setHidden(true);
    frames.length = 0;
    expect(window.requestAnimationFrame).toHaveBeenCalledTimes(2);
    setHidden(false);
    expect(frames).toHaveLength(1);
    runFrame();
    expect(context.drawImage).toHaveBeenCalledTimes(36);

    unmount();
    frames.length = 0;
    setHidden(true);
    setHidden(false);
    expect(frames).toHaveLength(0);
  });

  it("moves the embers by the time that passed, whatever the frame rate, up to four frames at once", () => {
    const context = fakeContext();
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(context as unknown as CanvasRenderingContext2D);
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ width: 800, height: 600 } as DOMRect);
    // Every ember alike: in the middle of the page, rising 0.325 px a frame at 60 frames/s.
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    vi.spyOn(window, "cancelAnimationFrame").mockImplementation(() => {});
    const { container } = render(<EmberParticles />);
    // The first ember's height on the page: where its canvas is placed, plus the sprite's centre
    // in it.
    const emberY = () => {
      const canvas = container.querySelector("canvas")!;
      const top = Number.parseFloat(canvas.style.top);
      const [, , dy, , h] = context.drawImage.mock.calls.at(-18)!;
      return top + dy + h / 2;
    };
    const runFrame = (at: number) => act(() => frames.shift()!(at));

    runFrame(1000);
    const start = emberY();
    expect(start).toBeCloseTo(300 - 0.325, 6);
    runFrame(1050); // 20 frames/s: three frames' worth
    expect(emberY()).toBeCloseTo(start - 3 * 0.325, 6);
    runFrame(1050 + 1000 / 60);
    expect(emberY()).toBeCloseTo(start - 4 * 0.325, 6);
    runFrame(5000); // a long pause moves them four frames' worth, not four seconds'
    expect(emberY()).toBeCloseTo(start - 8 * 0.325, 6);
  });
});

describe("EmberParticles drawing", () => {
  it("draws each dot in the ember colour at 0.8 of its glow's alpha, building no colour in a frame", () => {
    // A context that notes every colour set on it and what each drawing call saw.
    const colourSets: string[] = [];
    const seen: Array<{ call: "sprite" | "dot"; alpha: number; colour: string }> = [];
    let fillStyle: unknown = "#000";
    const context = {
      ...fakeContext(),
      get fillStyle() {
        return fillStyle;
      },
      set fillStyle(value: unknown) {
        fillStyle = value;
        if (typeof value === "string") colourSets.push(value);
      },
      drawImage: vi.fn(() => seen.push({ call: "sprite", alpha: context.globalAlpha, colour: "" })),
      fill: vi.fn(() => seen.push({ call: "dot", alpha: context.globalAlpha, colour: String(fillStyle) })),
    };
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(context as unknown as CanvasRenderingContext2D);
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    vi.spyOn(window, "cancelAnimationFrame").mockImplementation(() => {});
    render(<EmberParticles />);

    colourSets.length = 0;
    for (let frame = 1; frame <= 3; frame++) act(() => frames.shift()!(1000 + (frame * 1000) / 60));
    expect(colourSets).toEqual([]);

    expect(seen).toHaveLength(3 * 18 * 2);
    for (let i = 0; i < seen.length; i += 2) {
      const [sprite, dot] = [seen[i], seen[i + 1]];
      expect([sprite.call, dot.call]).toEqual(["sprite", "dot"]);
      // The colour hsla(40, 80%, 70%, 0.8 x alpha), however it is split between colour and context.
      const match = /^hsla?\(40, 80%, 70%(?:, ([\d.e-]+))?\)$/.exec(dot.colour);
      expect(match, dot.colour).not.toBeNull();
      expect(Number(match![1] ?? 1) * dot.alpha).toBeCloseTo(0.8 * sprite.alpha, 10);
    }
  });
});
