import { useEffect, useRef, useState } from "react";
import { motion } from "framer-motion";
import { Cog, Zap } from "lucide-react";
import { EASE_IN_OUT, evenKeyframes, LINEAR, px, useElement, useLoop } from "@/lib/use-loop";

export const BOOT_LINES = [
  "Initializing TavrickBRAMM v0.1.0-alpha...",
  "Loading hook configurations...",
  "Indexing memory fragments...",
  "Calibrating documentation enforcer...",
  "Waking the beast...",
] as const;

/** When each boot line appears, the "alive" phase starts, the fade starts and the splash ends. */
export const BOOT_TIMELINE = {
  lineDelays: [0, 100, 200, 300, 400],
  alive: 550,
  done: 1000,
  complete: 1200,
} as const;

type Phase = "boot" | "alive" | "done";

interface BootSplashProps {
  onComplete: () => void;
}

// The splash's endless pulses and turns are played by the browser's animation engine and end with
// the elements that show them; the one-off entrances stay with the motion library.

/** The short start-up overlay laid over the frame once per page load. */
export function BootSplash({ onComplete }: BootSplashProps) {
  const [phase, setPhase] = useState<Phase>("boot");
  const [linesShown, setLinesShown] = useState(0);
  const completion = useRef(onComplete);
  completion.current = onComplete;

  useEffect(() => {
    const timers = [
      ...BOOT_TIMELINE.lineDelays.map((delay, index) => setTimeout(() => setLinesShown(index + 1), delay)),
      setTimeout(() => setPhase("alive"), BOOT_TIMELINE.alive),
      setTimeout(() => setPhase("done"), BOOT_TIMELINE.done),
      setTimeout(() => completion.current(), BOOT_TIMELINE.complete),
    ];
    return () => timers.forEach(clearTimeout);
  }, []);

  const alive = phase !== "boot";

  return (
    <motion.div
      data-testid="boot-splash"
      data-phase={phase}
      className="fixed inset-0 z-[100] flex items-center justify-center overflow-hidden bg-background"
      initial={{ opacity: 1 }}
      animate={{ opacity: phase === "done" ? 0 : 1 }}
      transition={{ duration: 0.5, ease: "easeOut" }}
      aria-live="polite"
    >
      <SplashGlow />

      <SplashCog size={120} seconds={8} clockwise className="left-[14%] top-[18%]" />
      <SplashCog size={50} seconds={5} clockwise={false} className="bottom-[20%] right-[16%]" />
      <SplashBars side="left" />
      <SplashBars side="right" />

      <div className="relative z-10 flex w-full max-w-md flex-col items-center gap-6 px-6">
        <div className="flex h-3 gap-3">
          {[0, 0.2].map((delay) => (
            <SplashDot key={delay} alive={alive} delay={delay} />
          ))}
        </div>

        <ul className="w-full space-y-1.5 font-mono text-sm text-muted-foreground">
          {BOOT_LINES.slice(0, linesShown).map((line) => (
            <motion.li
              key={line}
              className="flex gap-2"
              initial={{ opacity: 0, x: -10 }}
              animate={{ opacity: 1, x: 0 }}
              transition={{ duration: 0.2 }}
            >
              <span className="text-success">✓</span>
              <span>{line}</span>
            </motion.li>
          ))}
        </ul>

        <div className="flex min-h-[4.5rem] flex-col items-center gap-2">
          {alive && (
            <>
              <motion.div
                className="flex items-center gap-3 text-accent"
                initial={{ scale: 0.5, opacity: 0 }}
                animate={{ scale: 1, opacity: 1 }}
                transition={{ type: "spring", stiffness: 200, damping: 14 }}
              >
                <Zap className="h-6 w-6" aria-hidden />
                <AliveHeading />
                <Zap className="h-6 w-6" aria-hidden />
              </motion.div>
              <motion.p
                className="font-mono text-xs text-muted-foreground"
                initial={{ opacity: 0 }}
                animate={{ opacity: 1 }}
                transition={{ delay: 0.15 }}
              >
                TavrickBRAMM workshop operational
              </motion.p>
            </>
          )}
        </div>
      </div>
    </motion.div>
  );
}

function SplashGlow() {
  const [element, ref] = useElement<HTMLDivElement>();
  useLoop(element, {
    keyframes: evenKeyframes({ transform: ["scale(1)", "scale(1.2)", "scale(1)"], opacity: [0.3, 0.6, 0.3] }, EASE_IN_OUT),
    period: 3,
  });
  return (
    <div
      ref={ref}
      aria-hidden
      className="pointer-events-none absolute h-[600px] w-[600px] rounded-full"
      style={{ opacity: 0.3, background: "radial-gradient(circle, hsl(var(--accent) / 0.08) 0%, transparent 70%)" }}
    />
  );
}

/** A dot that fades in when the splash comes alive, its glow then pulsing every 1.5 s. */
function SplashDot({ alive, delay }: { alive: boolean; delay: number }) {
  const [element, ref] = useElement<HTMLSpanElement>();
  const glow = ["0 0 4px hsl(38 75% 52% / 0.4)", "0 0 14px hsl(38 75% 52% / 0.9)", "0 0 4px hsl(38 75% 52% / 0.4)"];
  useLoop(element, alive ? { keyframes: evenKeyframes({ boxShadow: glow }, EASE_IN_OUT), period: 1.5, delay } : null);
  return (
    <motion.span
      ref={ref}
      aria-hidden
      className="h-2.5 w-2.5 rounded-full bg-accent"
      initial={{ opacity: 0 }}
      animate={{ opacity: alive ? 1 : 0 }}
      transition={{ duration: 0.3 }}
    />
  );
}

function AliveHeading() {
  const [element, ref] = useElement<HTMLHeadingElement>();
  const glow = ["0 0 8px hsl(38 75% 52% / 0.3)", "0 0 20px hsl(38 75% 52% / 0.8)", "0 0 8px hsl(38 75% 52% / 0.3)"];
  useLoop(element, { keyframes: evenKeyframes({ textShadow: glow }, EASE_IN_OUT), period: 1 });
  return (
    <h2 ref={ref} className="font-display text-3xl font-bold tracking-wide">
      IT'S ALIVE!
    </h2>
  );
}

function SplashCog({
  size,
  seconds,
  clockwise,
  className,
}: {
  size: number;
  seconds: number;
  clockwise: boolean;
  className: string;
}) {
  const [element, ref] = useElement<HTMLDivElement>();
  useLoop(element, { keyframes: evenKeyframes({ rotate: ["0deg", clockwise ? "360deg" : "-360deg"] }, LINEAR), period: seconds });
  return (
    <div ref={ref} aria-hidden className={`pointer-events-none absolute ${className}`} style={{ width: size, height: size }}>
      <Cog className="h-full w-full text-accent/15" strokeWidth={1} />
      <span className="absolute left-1/2 top-1/2 h-[22%] w-[22%] -translate-x-1/2 -translate-y-1/2 rounded-full bg-background" />
    </div>
  );
}

function SplashBars({ side }: { side: "left" | "right" }) {
  const periods = side === "left" ? [2, 2.4] : [2.2, 2.7];
  return (
    <div
      aria-hidden
      className={`pointer-events-none absolute top-1/2 flex -translate-y-1/2 items-center gap-1.5 ${
        side === "left" ? "left-8" : "right-8"
      }`}
    >
      {periods.map((period) => (
        <SplashBar key={period} period={period} />
      ))}
    </div>
  );
}

function SplashBar({ period }: { period: number }) {
  const [element, ref] = useElement<HTMLSpanElement>();
  useLoop(element, { keyframes: evenKeyframes({ opacity: [0.2, 0.6, 0.2], height: [16, 40, 16].map(px) }, EASE_IN_OUT), period });
  return <span ref={ref} className="w-1 rounded-full bg-accent" style={{ opacity: 0.2, height: 16 }} />;
}
