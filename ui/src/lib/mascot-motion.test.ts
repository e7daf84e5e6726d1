import { describe, expect, it } from "vitest";
import { agitation, drawSparkPeriods, mascotMotion } from "./mascot-motion";

describe("mascot storm by turn count", () => {
  // turns, A, strokes, sparks, body, shake across, shake up/down, body period
  it.each([
    [0, 0, 0, 0, "breathe", 0, 0, 3],
    [10, 0, 0, 0, "breathe", 0, 0, 3],
    [14, 0.2, 0, 0, "breathe", 0, 0, 3],
    [15, 0.25, 2, 0, "breathe", 0, 0, 3],
    [20, 0.5, 4, 0, "breathe", 0, 0, 3],
    [21, 0.55, 4, 0, "shake", 3.3, 2.2, 0.15],
    [24, 0.7, 6, 0, "shake", 4.2, 2.8, 0.15],
    [25, 0.75, 6, 6, "shake", 4.5, 3, 0.15],
    [26, 0.8, 7, 6, "shake", 4.8, 3.2, 0.15],
    [27, 0.85, 7, 6, "shake", 5.1, 3.4, 0.08],
    [28, 0.9, 8, 7, "shake", 5.4, 3.6, 0.08],
    [30, 1, 9, 8, "shake", 6, 4, 0.08],
    [99, 1, 9, 8, "shake", 6, 4, 0.08],
  ] as const)("%i turns: A %f, %i strokes, %i sparks, body %s", (turns, a, strokes, sparks, kind, sx, sy, period) => {
    const plan = mascotMotion(160, turns);
    expect(plan.agitation).toBeCloseTo(a, 10);
    expect(plan.storm?.lightning.strokes.length ?? 0).toBe(strokes);
    expect(plan.storm?.sparks ?? 0).toBe(sparks);
    expect(plan.body.kind).toBe(kind);
    expect(plan.body.duration).toBe(period);
    if (plan.body.kind === "shake") {
      expect(plan.body.amplitudeX).toBeCloseTo(sx, 10);
      expect(plan.body.amplitudeY).toBeCloseTo(sy, 10);
    }
  });

  it("is calm without a count: ears 3° over 4 s with a 2 px rise, tail 8° over 2.5 s, breathing 3 px", () => {
    const plan = mascotMotion(120, 0);
    [0, 3, -2.4, 1.8, -3, 0].forEach((deg, i) => expect(plan.ears.rotate[i]).toBeCloseTo(deg, 10));
    expect(plan.ears.duration).toBe(4);
    expect(plan.ears.rise).toEqual([0, -2, 0]);
    expect(plan.tail.rotate[1]).toBe(8);
    expect(plan.tail.duration).toBe(2.5);
    expect(plan.body).toEqual({ kind: "breathe", y: [0, -3, 0], duration: 3 });
    expect(plan.storm).toBeNull();
  });

  it("is at its strongest from 30 turns on", () => {
    const plan = mascotMotion(160, 30);
    expect(plan.ears.rotate[1]).toBe(15);
    expect(plan.ears.duration).toBeCloseTo(0.3, 10);
    expect(plan.ears.rise).toEqual([0, -1, 0]);
    expect(plan.ears.riseDuration).toBe(0.5);
    expect(plan.tail.rotate[1]).toBe(33);
    expect(plan.tail.duration).toBeCloseTo(0.3, 10);
    const storm = plan.storm!;
    expect(storm.lightning.period).toBe(0.1);
    expect(storm.lightning.glowBlur).toBe(13);
    for (const s of storm.lightning.strokes) expect(s.width - s.baseWidth).toBeCloseTo(1.5, 10);
    expect(storm.lightning.strokes.map((s) => s.delay)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8].map((i) => 0.07 * i));
    expect(storm.halo.duration).toBeCloseTo(0.2, 10);
    expect(storm.halo.scale[1]).toBeCloseTo(1.07, 10);
    expect(storm.lightning.reach).toBe(0.25 * 160);
  });

  it("scales offsets and boxes with the size but not the pixel amplitudes", () => {
    const small = mascotMotion(80, 25);
    const large = mascotMotion(160, 25);
    expect(large.tail.left).toBeCloseTo(2 * small.tail.left, 10);
    expect(large.ears.top).toBeCloseTo(2 * small.ears.top, 10);
    expect(large.ears.edge).toBeCloseTo(2 * small.ears.edge, 10);
    expect(large.storm!.halo.reach).toBeCloseTo(2 * small.storm!.halo.reach, 10);
    expect(large.body).toEqual(small.body);
    expect(large.ears.rise).toEqual(small.ears.rise);
    expect(large.storm!.lightning.glowBlur).toBe(small.storm!.lightning.glowBlur);
    expect(mascotMotion(300, 0).tail).toMatchObject({ left: 105, top: 186, edge: 120 });
    expect(mascotMotion(300, 0).ears).toMatchObject({ left: 68, top: -39, edge: 162 });
  });

  it("clamps the agitation to 0..1", () => {
    expect(agitation(-5)).toBe(0);
    expect(agitation(45)).toBe(1);
  });

  it("draws spark periods from 0.2 s up to 0.5 s", () => {
    expect(drawSparkPeriods(() => 0)).toEqual(Array(8).fill(0.2));
    for (const p of drawSparkPeriods(() => 0.999999)) expect(p).toBeLessThan(0.5);
  });
});
