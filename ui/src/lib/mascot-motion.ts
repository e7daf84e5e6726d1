// The mascot's motion as a function of its size and the current turn count. Every keyframe list,
// period and threshold of the figure is computed here; the component only plays them.

/** Edge of the square in which the layer offsets are laid out. */
const LAYOUT_UNITS = 300;

export interface Stroke {
  points: string;
  colour: string;
  baseWidth: number;
}

/** The nine lightning strokes, in a 100 x 100 view, in the order they join the storm. */
export const LIGHTNING_STROKES: readonly Stroke[] = [
  { points: "25,5 20,30 30,27 17,55", colour: "#3C78C8", baseWidth: 2 },
  { points: "80,10 75,32 83,29 72,58", colour: "#5090E0", baseWidth: 1.8 },
  { points: "50,0 45,22 55,19 42,48", colour: "#7CB8FF", baseWidth: 2.5 },
  { points: "15,40 12,55 20,52 10,75", colour: "#3C78C8", baseWidth: 1.5 },
  { points: "88,35 85,50 90,48 82,70", colour: "#5090E0", baseWidth: 2 },
  { points: "10,15 8,35 16,32 5,52", colour: "#7CB8FF", baseWidth: 1.5 },
  { points: "92,20 88,42 95,39 86,62", colour: "#3C78C8", baseWidth: 2 },
  { points: "40,85 35,95 45,93 38,100", colour: "#5090E0", baseWidth: 1.8 },
  { points: "65,80 60,92 70,90 62,100", colour: "#7CB8FF", baseWidth: 2 },
];

/** Centres of the eight sparks, in a 100 x 100 view. */
export const SPARK_CENTRES: ReadonlyArray<readonly [number, number]> = [
  [15, 25],
  [85, 20],
  [50, 10],
  [10, 60],
  [90, 55],
  [30, 80],
  [70, 85],
  [45, 95],
];

export const SPARK_COLOUR = "#7CB8FF";
export const GLOW_COLOUR = "#3C78C8";

/** Eight spark periods in seconds, each uniform in [0.2, 0.5). */
export function drawSparkPeriods(random: () => number = Math.random): number[] {
  return SPARK_CENTRES.map(() => 0.2 + 0.3 * random());
}

/** 0 up to 10 turns, rising by 0.05 a turn, 1 from 30 turns on. */
export function agitation(intensity: number): number {
  return Math.min(Math.max((intensity - 10) / 20, 0), 1);
}

export interface Box {
  left: number;
  top: number;
  edge: number;
}

export type BodyMotion =
  | { kind: "breathe"; y: number[]; duration: number }
  | { kind: "shake"; x: number[]; y: number[]; duration: number; amplitudeX: number; amplitudeY: number };

export interface StrokePlan extends Stroke {
  width: number;
  delay: number;
}

export interface MascotMotion {
  agitation: number;
  tail: Box & { rotate: number[]; duration: number };
  ears: Box & { rotate: number[]; duration: number; rise: number[]; riseDuration: number };
  body: BodyMotion;
  storm: null | {
    lightning: {
      /** How far the lightning square reaches beyond each edge of the box, in pixels. */
      reach: number;
      strokes: StrokePlan[];
      period: number;
      glowBlur: number;
    };
    halo: { reach: number; centreAlpha: number; midAlpha: number; scale: number[]; duration: number };
    /** How many sparks show (0 below the spark threshold). */
    sparks: number;
    sparkRadius: number;
  };
}

/** Everything the figure animates, for a box of `size` pixels and a turn count `intensity`. */
export function mascotMotion(size: number, intensity: number): MascotMotion {
  const a = agitation(intensity);
  const u = size / LAYOUT_UNITS;

  const t = 8 + 25 * a;
  const e = 3 + 12 * a;
  const earPeriod = 4 - 3.7 * a;

  let body: BodyMotion;
  if (a <= 0.5) {
    body = { kind: "breathe", y: [0, -3, 0], duration: 3 };
  } else {
    const x = 6 * a;
    const y = 4 * a;
    body = {
      kind: "shake",
      x: [0, -x, x, -0.8 * x, 0.6 * x, -x, 0.7 * x, 0],
      y: [0, -y, 0.5 * y, -y, 0.8 * y, -0.3 * y, 0],
      duration: a <= 0.8 ? 0.15 : 0.08,
      amplitudeX: x,
      amplitudeY: y,
    };
  }

  let storm: MascotMotion["storm"] = null;
  if (a > 0.2) {
    const shown = Math.min(Math.max(Math.floor(9 * a), 1), LIGHTNING_STROKES.length);
    storm = {
      lightning: {
        reach: ((10 + 15 * a) / 100) * size,
        strokes: LIGHTNING_STROKES.slice(0, shown).map((stroke, i) => ({
          ...stroke,
          width: stroke.baseWidth + 1.5 * a,
          delay: 0.07 * i,
        })),
        period: Math.max(0.1, 0.6 - 0.5 * a),
        glowBlur: 3 + 10 * a,
      },
      halo: {
        reach: 0.1 * size,
        centreAlpha: 0.08 + 0.35 * a,
        midAlpha: 0.15 * a,
        scale: [1, 1.02 + 0.05 * a, 1],
        duration: Math.max(0.15, 0.8 - 0.6 * a),
      },
      sparks: a > 0.7 ? Math.floor(8 * a) : 0,
      sparkRadius: 1.5 + a,
    };
  }

  return {
    agitation: a,
    tail: {
      left: 105 * u,
      top: 186 * u,
      edge: 0.4 * size,
      rotate: [0, t, -0.7 * t, 0.8 * t, -0.5 * t, 0],
      duration: 2.5 - 2.2 * a,
    },
    ears: {
      left: 68 * u,
      top: -39 * u,
      edge: 0.54 * size,
      rotate: [0, e, -0.8 * e, 0.6 * e, -e, 0],
      duration: earPeriod,
      rise: [0, -(2 - a), 0],
      riseDuration: Math.max(earPeriod, 0.5),
    },
    body,
    storm,
  };
}
