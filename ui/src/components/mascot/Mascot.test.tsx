import { describe, expect, it, vi } from "vitest";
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
