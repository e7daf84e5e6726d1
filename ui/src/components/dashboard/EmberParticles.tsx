import { useEffect, useRef } from "react";

const COUNT = 18;
/** The motion below is given per frame at 60 frames a second; slower frames take longer steps. */
const FRAME_MS = 1000 / 60;
/** A longer gap (a busy machine, a wake from sleep) moves the embers no further than this. */
const MAX_STEP_FRAMES = 4;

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

/** One ember's own small canvas, moved over the page in whole pixels. */
interface EmberView {
  canvas: HTMLCanvasElement;
  ctx: CanvasRenderingContext2D;
  /** Edge in CSS pixels: the sprite's width and a pixel to spare on each side. */
  edge: number;
  /** Where the canvas was last moved to, in whole CSS pixels. */
  left: number;
  top: number;
}

/** The dot's colour; its alpha (0.8 of the ember's) is applied as the context's global alpha. */
const DOT_COLOUR = "hsl(40, 80%, 70%)";

/** "<n>px" for whole pixels, each made once and kept, so that moving a canvas builds no text. */
const pixelTexts = new Map<number, string>();
function pixels(n: number): string {
  let text = pixelTexts.get(n);
  if (text === undefined) {
    text = `${n}px`;
    pixelTexts.set(n, text);
  }
  return text;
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

/**
 * Advances the embers by `frames` frames' worth of motion (a fraction or several) in a page of
 * `width` by `height`; `clock` is the frame count so far, which drives the drift and the flicker.
 */
export function advanceEmbers(embers: Ember[], frames: number, clock: number, width: number, height: number) {
  for (let i = 0; i < embers.length; i++) {
    const e = embers[i];
    e.y += e.vy * frames;
    e.x += (e.vx + 0.15 * Math.sin(0.008 * clock + e.phase)) * frames;
    if (e.y < -10) {
      e.y = height + 10;
      e.x = Math.random() * width;
    }
    if (e.x < -10) e.x = width + 10;
    if (e.x > width + 10) e.x = -10;
  }
}

/**
 * Slowly rising, flickering embers behind the dashboard. Each ember is drawn every frame into a
 * small canvas of its own that moves over the page, so a frame repaints only the embers' own
 * boxes, not a canvas over the whole page. A frame builds no text: the colours are fixed, and a
 * canvas's position is written only when it moves to another pixel, from texts made once.
 */
export function EmberParticles() {
  const layerRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const layer = layerRef.current;
    const sprite = layer ? makeSprite() : null;
    if (!layer || !sprite) return;

    let width = 0;
    let height = 0;
    let ratio = 1;
    const measure = () => {
      const rect = layer.getBoundingClientRect();
      width = rect.width;
      height = rect.height;
    };
    measure();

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

    const views: EmberView[] = [];
    const size = () => {
      ratio = window.devicePixelRatio || 1;
      for (const [i, view] of views.entries()) {
        view.edge = Math.ceil(6 * embers[i].size) + 2;
        // Sizing a canvas resets its context: the transform and the colour are set again.
        view.canvas.width = view.canvas.height = Math.ceil(view.edge * ratio);
        view.canvas.style.width = view.canvas.style.height = `${view.edge}px`;
        view.ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        view.ctx.fillStyle = DOT_COLOUR;
      }
    };
    for (let i = 0; i < COUNT; i++) {
      const canvas = document.createElement("canvas");
      canvas.style.position = "absolute";
      const ctx = canvas.getContext("2d");
      if (!ctx) return;
      layer.append(canvas);
      views.push({ canvas, ctx, edge: 0, left: Number.NaN, top: Number.NaN });
    }
    size();
    const resize = () => {
      measure();
      size();
    };

    let clock = 0;
    let last: number | null = null;
    let request = 0;
    const draw = (now: number) => {
      const frames = last === null ? 1 : Math.min(Math.max((now - last) / FRAME_MS, 0), MAX_STEP_FRAMES);
      last = now;
      clock += frames;
      advanceEmbers(embers, frames, clock, width, height);
      for (let i = 0; i < COUNT; i++) {
        const e = embers[i];
        const view = views[i];
        const { ctx, edge } = view;
        const alpha = e.opacity * (0.5 + 0.5 * Math.sin(clock * e.flicker + e.phase));
        // The canvas sits on whole pixels; the ember's fraction of a pixel is drawn inside it.
        const left = Math.floor(e.x - edge / 2);
        const top = Math.floor(e.y - edge / 2);
        const cx = e.x - left;
        const cy = e.y - top;
        const half = 3 * e.size;
        ctx.clearRect(0, 0, edge, edge);
        ctx.globalAlpha = alpha;
        ctx.drawImage(sprite, cx - half, cy - half, 2 * half, 2 * half);
        ctx.globalAlpha = 0.8 * alpha;
        ctx.beginPath();
        ctx.arc(cx, cy, e.size / 2, 0, 2 * Math.PI);
        ctx.fill();
        if (left !== view.left) {
          view.left = left;
          view.canvas.style.left = pixels(left);
        }
        if (top !== view.top) {
          view.top = top;
          view.canvas.style.top = pixels(top);
        }
      }
      request = requestAnimationFrame(draw);
    };
    const start = () => {
      if (!request && !document.hidden) {
        last = null;
        request = requestAnimationFrame(draw);
      }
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
      for (const { canvas } of views) canvas.remove();
    };
  }, []);

  return <div ref={layerRef} aria-hidden className="pointer-events-none absolute inset-0 overflow-hidden" />;
}
