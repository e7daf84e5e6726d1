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
});
