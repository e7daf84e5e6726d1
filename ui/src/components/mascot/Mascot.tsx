import { useCallback, useMemo, useState } from "react";
import bodyImage from "@/assets/bramm-idle-body.webp";
import earsImage from "@/assets/bramm-idle-ears.webp";
import tailImage from "@/assets/bramm-idle-tail.webp";
import {
  drawSparkPeriods,
  GLOW_COLOUR,
  mascotMotion,
  SPARK_CENTRES,
  SPARK_COLOUR,
  type MascotMotion,
  type StrokePlan,
} from "@/lib/mascot-motion";
import { EASE_IN_OUT, evenKeyframes, LINEAR, px, useElement, useLoop, type Loop } from "@/lib/use-loop";
import { useLayerBitmap, type LayerMargin, type LayerShadow } from "./layer-bitmap";

// Every motion of the figure repeats without end and is played by the browser's animation engine
// on values it animates itself (rotate, translate, transform, opacity, the stroke's dash offset,
// the spark's radius), so nothing runs in script from one frame to the next. A rotation and a
// rise of the same layer run on the separate `rotate` and `translate` properties, which the
// browser applies in the order translate, then rotate.

/** The body's soft drop shadow, and the room below the square that it falls into. */
const BODY_SHADOWS: LayerShadow[] = [
  { x: 0, y: 10, blur: 8, colour: "rgb(0 0 0 / 0.04)" },
  { x: 0, y: 4, blur: 3, colour: "rgb(0 0 0 / 0.1)" },
];
const BODY_MARGIN: LayerMargin = { left: 0, top: 0, right: 0, bottom: 32 };

const deg = (n: number) => `${n}deg`;
/** A vertical offset (negative is up) as a value of `translate`. */
const vertical = (n: number) => `0px ${n}px`;

interface MascotProps {
  /** Edge of the figure's square box, in CSS pixels. */
  size?: number;
  /** The current turn count; the figure grows more agitated from 10 turns on. */
  intensity?: number;
}

/** "x,y x,y ..." as the path of the same polyline. */
function polylinePath(points: string): string {
  return points
    .split(" ")
    .map((point, i) => `${i === 0 ? "M" : "L"}${point.replace(",", " ")}`)
    .join(" ");
}

function prefersReducedMotion(): boolean {
  return typeof window !== "undefined" && window.matchMedia?.("(prefers-reduced-motion: reduce)").matches === true;
}

/** The loops of the three layers for one plan. */
function layerLoops({ tail, ears, body }: MascotMotion) {
  return {
    tail: { keyframes: evenKeyframes({ rotate: tail.rotate.map(deg) }, EASE_IN_OUT), period: tail.duration },
    earsTwitch: { keyframes: evenKeyframes({ rotate: ears.rotate.map(deg) }, EASE_IN_OUT), period: ears.duration },
    earsRise: { keyframes: evenKeyframes({ translate: ears.rise.map(vertical) }, EASE_IN_OUT), period: ears.riseDuration },
    bodyVertical: {
      keyframes: evenKeyframes({ translate: body.y.map(vertical) }, body.kind === "breathe" ? EASE_IN_OUT : LINEAR),
      period: body.duration,
    },
    // Across only while it shakes; the two lists have their own numbers of keyframes over one
    // shared period.
    bodyAcross:
      body.kind === "shake"
        ? { keyframes: evenKeyframes({ transform: body.x.map((x) => `translateX(${x}px)`) }, LINEAR), period: body.duration }
        : null,
  } satisfies Record<string, Loop | null>;
}

/** One layer's canvas: its picture painted once, then moved by its loops. */
function useLayer(src: string, edge: number, shadows?: LayerShadow[], margin?: LayerMargin) {
  const paint = useLayerBitmap(src, edge, shadows, margin);
  const [element, hold] = useElement<HTMLCanvasElement>();
  const ref = useCallback(
    (node: HTMLCanvasElement | null) => {
      paint(node);
      hold(node);
    },
    [paint, hold],
  );
  return [element, ref] as const;
}

/** One lightning stroke: drawn along its length while it fades in, twice a cycle. */
function LightningStroke({ stroke, period }: { stroke: StrokePlan; period: number }) {
  const [element, ref] = useElement<SVGPathElement>();
  // The drawn length L (0, 1, 1, 0, 1, 1) is a dash as long as the path, offset by 1 - L.
  useLoop(element, {
    keyframes: evenKeyframes({ opacity: [0, 1, 0, 0, 1, 0], strokeDashoffset: [1, 0, 0, 1, 0, 0] }, LINEAR),
    period,
    delay: stroke.delay,
  });
  return (
    <path
      ref={ref}
      d={polylinePath(stroke.points)}
      pathLength={1}
      strokeDasharray="1 1"
      strokeDashoffset={1}
      opacity={0}
      fill="none"
      stroke={stroke.colour}
      strokeWidth={stroke.width}
      strokeLinecap="round"
      strokeLinejoin="round"
    />
  );
}

interface SparkProps {
  centre: readonly [number, number];
  radius: number;
  period: number;
  delay: number;
}

/** One spark: it grows and fades in, then shrinks and fades out, over its own period. */
function Spark({ centre: [cx, cy], radius, period, delay }: SparkProps) {
  const [element, ref] = useElement<SVGCircleElement>();
  useLoop(element, { keyframes: evenKeyframes({ opacity: [0, 1, 0], r: [0, radius, 0].map(px) }, EASE_IN_OUT), period, delay });
  return <circle ref={ref} cx={cx} cy={cy} r={0} opacity={0} fill={SPARK_COLOUR} />;
}

/** The blue glow behind the figure, pulsing in opacity and scale. */
function Halo({ size, halo }: { size: number; halo: NonNullable<MascotMotion["storm"]>["halo"] }) {
  const [element, ref] = useElement<HTMLDivElement>();
  useLoop(element, {
    keyframes: evenKeyframes({ opacity: [0.4, 1, 0.4], transform: halo.scale.map((s) => `scale(${s})`) }, EASE_IN_OUT),
    period: halo.duration,
  });
  return (
    <div
      ref={ref}
      aria-hidden
      data-testid="mascot-halo"
      className="pointer-events-none absolute rounded-full"
      style={{
        zIndex: 0,
        left: -halo.reach,
        top: -halo.reach,
        width: size + 2 * halo.reach,
        height: size + 2 * halo.reach,
        opacity: 0.4,
        background: `radial-gradient(circle, rgba(60, 120, 200, ${halo.centreAlpha}) 0%, rgba(80, 144, 224, ${halo.midAlpha}) 40%, transparent 70%)`,
      }}
    />
  );
}

/** The animated three-layer mascot, with its storm of lightning, halo and sparks. */
export function Mascot({ size = 120, intensity = 0 }: MascotProps) {
  // Both are taken once, when the figure is first shown, and kept while it stays on screen.
  const [sparkPeriods] = useState(() => drawSparkPeriods());
  const [reducedMotion] = useState(prefersReducedMotion);
  const plan = useMemo(() => mascotMotion(size, intensity), [size, intensity]);
  const { tail, ears, storm } = plan;
  const loops = useMemo(() => layerLoops(plan), [plan]);

  const [tailElement, tailRef] = useLayer(tailImage, tail.edge);
  const [earsElement, earsRef] = useLayer(earsImage, ears.edge);
  const [bodyElement, bodyRef] = useLayer(bodyImage, size, BODY_SHADOWS, BODY_MARGIN);
  useLoop(tailElement, loops.tail);
  useLoop(earsElement, loops.earsTwitch);
  useLoop(earsElement, loops.earsRise);
  useLoop(bodyElement, loops.bodyVertical);
  useLoop(bodyElement, loops.bodyAcross);

  return (
    <div
      className="relative shrink-0 overflow-visible"
      style={{ width: size, height: size }}
      data-testid="mascot"
      data-agitation={plan.agitation}
    >
      {storm && (
        // A new period starts a new pulse.
        <Halo key={storm.halo.duration} size={size} halo={storm.halo} />
      )}

      <canvas
        ref={tailRef}
        aria-hidden
        data-layer="tail"
        className="absolute select-none"
        style={{ zIndex: 1, left: tail.left, top: tail.top, width: tail.edge, height: tail.edge, transformOrigin: "0 0" }}
      />

      <canvas
        ref={earsRef}
        aria-hidden
        data-layer="ears"
        className="absolute select-none"
        style={{ zIndex: 2, left: ears.left, top: ears.top, width: ears.edge, height: ears.edge, transformOrigin: "50% 100%" }}
      />

      <canvas
        ref={bodyRef}
        role="img"
        aria-label="Bramm"
        data-layer="body"
        data-body-motion={plan.body.kind}
        className="absolute left-0 top-0 select-none"
        style={{ zIndex: 3, width: size, height: size + BODY_MARGIN.bottom }}
      />

      {storm && (
        <svg
          aria-hidden
          data-testid="mascot-lightning"
          className="pointer-events-none absolute"
          viewBox="0 0 100 100"
          style={{
            zIndex: 10,
            left: -storm.lightning.reach,
            top: -storm.lightning.reach,
            width: size + 2 * storm.lightning.reach,
            height: size + 2 * storm.lightning.reach,
            overflow: "visible",
            filter: reducedMotion ? undefined : `drop-shadow(0 0 ${storm.lightning.glowBlur}px ${GLOW_COLOUR})`,
          }}
        >
          {storm.lightning.strokes.map((stroke) => (
            <LightningStroke key={`${stroke.points}@${storm.lightning.period}`} stroke={stroke} period={storm.lightning.period} />
          ))}
        </svg>
      )}

      {storm && storm.sparks > 0 && (
        <svg
          aria-hidden
          data-testid="mascot-sparks"
          className="pointer-events-none absolute inset-0"
          viewBox="0 0 100 100"
          style={{ zIndex: 11, width: size, height: size, overflow: "visible" }}
        >
          {SPARK_CENTRES.slice(0, storm.sparks).map((centre, i) => (
            <Spark key={`${centre}`} centre={centre} radius={storm.sparkRadius} period={sparkPeriods[i]} delay={0.08 * i} />
          ))}
        </svg>
      )}
    </div>
  );
}
