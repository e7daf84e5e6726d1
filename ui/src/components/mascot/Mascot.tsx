import { useState } from "react";
import { motion, type Variants } from "framer-motion";
import bodyImage from "@/assets/bramm-idle-body.webp";
import earsImage from "@/assets/bramm-idle-ears.webp";
import tailImage from "@/assets/bramm-idle-tail.webp";
import { drawSparkPeriods, GLOW_COLOUR, mascotMotion, SPARK_CENTRES, SPARK_COLOUR } from "@/lib/mascot-motion";
import { useLayerBitmap, type LayerMargin, type LayerShadow } from "./layer-bitmap";

const EASE_IN_OUT = [0.42, 0, 0.58, 1] as const;

/** The body's soft drop shadow, and the room below the square that it falls into. */
const BODY_SHADOWS: LayerShadow[] = [
  { x: 0, y: 10, blur: 8, colour: "rgb(0 0 0 / 0.04)" },
  { x: 0, y: 4, blur: 3, colour: "rgb(0 0 0 / 0.1)" },
];
const BODY_MARGIN: LayerMargin = { left: 0, top: 0, right: 0, bottom: 32 };
const forever = { repeat: Infinity, repeatDelay: 0 } as const;

/**
 * A stroke flashes twice a cycle: drawn while fading in, faded out, cleared, drawn again.
 * (The library's typings reject numeric `pathLength` keyframes that it animates fine, hence
 * the cast.)
 */
const STROKE_FLASH = {
  cleared: { opacity: 0, pathLength: 0 },
  flashing: { opacity: [0, 1, 0, 0, 1, 0], pathLength: [0, 1, 1, 0, 1, 1] },
} as unknown as Variants;

interface MascotProps {
  /** Edge of the figure's square box, in CSS pixels. */
  size?: number;
  /** The current turn count; the figure grows more agitated from 10 turns on. */
  intensity?: number;
}

/** "x,y x,y ..." as the path of the same polyline (the motion library draws paths by length). */
function polylinePath(points: string): string {
  return points
    .split(" ")
    .map((point, i) => `${i === 0 ? "M" : "L"}${point.replace(",", " ")}`)
    .join(" ");
}

function prefersReducedMotion(): boolean {
  return typeof window !== "undefined" && window.matchMedia?.("(prefers-reduced-motion: reduce)").matches === true;
}

/** The animated three-layer mascot, with its storm of lightning, halo and sparks. */
export function Mascot({ size = 120, intensity = 0 }: MascotProps) {
  // Both are taken once, when the figure is first shown, and kept while it stays on screen.
  const [sparkPeriods] = useState(() => drawSparkPeriods());
  const [reducedMotion] = useState(prefersReducedMotion);
  const plan = mascotMotion(size, intensity);
  const { tail, ears, body, storm } = plan;
  const tailLayer = useLayerBitmap(tailImage, tail.edge);
  const earsLayer = useLayerBitmap(earsImage, ears.edge);
  const bodyLayer = useLayerBitmap(bodyImage, size, BODY_SHADOWS, BODY_MARGIN);

  return (
    <div
      className="relative shrink-0 overflow-visible"
      style={{ width: size, height: size }}
      data-testid="mascot"
      data-agitation={plan.agitation}
    >
      {storm && (
        // The library restarts an animation only when its keyframes change; the halo's opacity
        // keyframes never do, so a new period starts a new pulse.
        <motion.div
          key={storm.halo.duration}
          aria-hidden
          data-testid="mascot-halo"
          className="pointer-events-none absolute rounded-full"
          style={{
            zIndex: 0,
            left: -storm.halo.reach,
            top: -storm.halo.reach,
            width: size + 2 * storm.halo.reach,
            height: size + 2 * storm.halo.reach,
            background: `radial-gradient(circle, rgba(60, 120, 200, ${storm.halo.centreAlpha}) 0%, rgba(80, 144, 224, ${storm.halo.midAlpha}) 40%, transparent 70%)`,
          }}
          animate={{ opacity: [0.4, 1, 0.4], scale: storm.halo.scale }}
          transition={{ duration: storm.halo.duration, ease: EASE_IN_OUT, ...forever }}
        />
      )}

      <motion.canvas
        ref={tailLayer}
        aria-hidden
        data-layer="tail"
        className="absolute select-none"
        style={{ zIndex: 1, left: tail.left, top: tail.top, width: tail.edge, height: tail.edge, originX: 0, originY: 0 }}
        animate={{ rotate: tail.rotate }}
        transition={{ duration: tail.duration, ease: EASE_IN_OUT, ...forever }}
      />

      <motion.canvas
        ref={earsLayer}
        aria-hidden
        data-layer="ears"
        className="absolute select-none"
        style={{ zIndex: 2, left: ears.left, top: ears.top, width: ears.edge, height: ears.edge, originX: 0.5, originY: 1 }}
        animate={{ rotate: ears.rotate, y: ears.rise }}
        transition={{
          rotate: { duration: ears.duration, ease: EASE_IN_OUT, ...forever },
          y: { duration: ears.riseDuration, ease: EASE_IN_OUT, ...forever },
        }}
      />

      <motion.canvas
        ref={bodyLayer}
        role="img"
        aria-label="Bramm"
        data-layer="body"
        data-body-motion={body.kind}
        className="absolute left-0 top-0 select-none"
        style={{ zIndex: 3, width: size, height: size + BODY_MARGIN.bottom }}
        animate={body.kind === "breathe" ? { x: 0, y: body.y } : { x: body.x, y: body.y }}
        transition={
          body.kind === "breathe"
            ? { x: { duration: 0 }, y: { duration: body.duration, ease: EASE_IN_OUT, ...forever } }
            : { duration: body.duration, ease: "linear", ...forever }
        }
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
            // The flash is one fixed variant: only a new element picks up a new period.
            <motion.path
              key={`${stroke.points}@${storm.lightning.period}`}
              d={polylinePath(stroke.points)}
              fill="none"
              stroke={stroke.colour}
              strokeWidth={stroke.width}
              strokeLinecap="round"
              strokeLinejoin="round"
              variants={STROKE_FLASH}
              initial="cleared"
              animate="flashing"
              transition={{ duration: storm.lightning.period, delay: stroke.delay, ease: "linear", ...forever }}
            />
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
          {SPARK_CENTRES.slice(0, storm.sparks).map(([cx, cy], i) => (
            <motion.circle
              key={`${cx},${cy}`}
              cx={cx}
              cy={cy}
              fill={SPARK_COLOUR}
              initial={{ opacity: 0, r: 0 }}
              animate={{ opacity: [0, 1, 0], r: [0, storm.sparkRadius, 0] }}
              transition={{ duration: sparkPeriods[i], delay: 0.08 * i, ease: EASE_IN_OUT, ...forever }}
            />
          ))}
        </svg>
      )}
    </div>
  );
}
