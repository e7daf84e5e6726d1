import { useEffect, useRef } from "react";

const COUNT = 18;

interface Ember {
  x: number;
  y: number;
  size: number;
  vy: number;
  vx: number;
  opacity: number;
  flicker: number;
  phase: number;
}

function makeSprite(): HTMLCanvasElement | null {
  const sprite = document.createElement("canvas");
  sprite.width = sprite.height = 48;
  const ctx = sprite.getContext("2d");
  if (!ctx) return null;
  const gradient = ctx.createRadialGradient(24, 24, 0, 24, 24, 24);
  gradient.addColorStop(0, "hsla(38, 75%, 58%, 1)");
  gradient.addColorStop(0.4, "hsla(30, 60%, 45%, 0.5)");
  gradient.addColorStop(1, "hsla(24, 50%, 30%, 0)");
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, 48, 48);
  return sprite;
}

/** Slowly rising, flickering embers drawn on a canvas behind the dashboard. */
export function EmberParticles() {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d");
    const sprite = ctx ? makeSprite() : null;
    if (!canvas || !ctx || !sprite) return;

    let width = 0;
    let height = 0;
    const resize = () => {
      const ratio = window.devicePixelRatio || 1;
      const rect = canvas.getBoundingClientRect();
      width = rect.width;
      height = rect.height;
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    };
    resize();

    const embers: Ember[] = Array.from({ length: COUNT }, () => ({
      x: Math.random() * width,
      y: Math.random() * height,
      size: 1.2 + 2.5 * Math.random(),
      vy: -(0.15 + 0.35 * Math.random()),
      vx: (Math.random() - 0.5) * 0.3,
      opacity: 0.15 + 0.4 * Math.random(),
      flicker: 0.01 + 0.02 * Math.random(),
      phase: 2 * Math.PI * Math.random(),
    }));

    let frame = 0;
    let request = 0;
    const draw = () => {
      frame += 1;
      ctx.clearRect(0, 0, width, height);
      for (const e of embers) {
        e.y += e.vy;
        e.x += e.vx + 0.15 * Math.sin(0.008 * frame + e.phase);
        if (e.y < -10) {
          e.y = height + 10;
          e.x = Math.random() * width;
        }
        if (e.x < -10) e.x = width + 10;
        if (e.x > width + 10) e.x = -10;
        const alpha = e.opacity * (0.5 + 0.5 * Math.sin(frame * e.flicker + e.phase));
        const half = 3 * e.size;
        ctx.globalAlpha = alpha;
        ctx.drawImage(sprite, e.x - half, e.y - half, 2 * half, 2 * half);
        ctx.globalAlpha = 1;
        ctx.beginPath();
        ctx.arc(e.x, e.y, e.size / 2, 0, 2 * Math.PI);
        ctx.fillStyle = `hsla(40, 80%, 70%, ${0.8 * alpha})`;
        ctx.fill();
      }
      request = requestAnimationFrame(draw);
    };
    const start = () => {
      if (!request && !document.hidden) request = requestAnimationFrame(draw);
    };
    const stop = () => {
      cancelAnimationFrame(request);
      request = 0;
    };
    const onVisibility = () => (document.hidden ? stop() : start());

    start();
    window.addEventListener("resize", resize);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      stop();
      window.removeEventListener("resize", resize);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);

  return <canvas ref={canvasRef} aria-hidden className="pointer-events-none absolute inset-0 h-full w-full" />;
}
