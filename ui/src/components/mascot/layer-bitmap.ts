import { useCallback, useEffect, useState } from "react";

/** A drop shadow as the style sheet writes it: offsets and blur radius in CSS pixels. */
export interface LayerShadow {
  x: number;
  y: number;
  blur: number;
  colour: string;
}

/** Room around the drawing that a layer's canvas keeps for its shadows, in CSS pixels. */
export interface LayerMargin {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export const NO_MARGIN: LayerMargin = { left: 0, top: 0, right: 0, bottom: 0 };

/** The images, fetched once per page; each canvas decodes its own copy at the size it shows. */
const blobs = new Map<string, Promise<Blob>>();

function imageBlob(src: string): Promise<Blob> {
  let blob = blobs.get(src);
  if (!blob) {
    blob = fetch(src).then((response) => {
      if (!response.ok) throw new Error(`${src}: ${response.status}`);
      return response.blob();
    });
    blob.catch(() => blobs.delete(src));
    blobs.set(src, blob);
  }
  return blob;
}

/**
 * Paints `src` into the canvas once, decoded at the size the canvas shows it (`edge` CSS pixels
 * times the device pixel ratio), with `shadows` applied one after the other like chained CSS
 * drop-shadow filters. The layer then moves as a small finished bitmap: nothing is decoded at
 * the image's own size for longer than the decode, and no filter runs while it moves.
 * Returns the ref for the canvas; the canvas's CSS size is the caller's (edge plus `margin`).
 */
export function useLayerBitmap(src: string, edge: number, shadows: readonly LayerShadow[] = [], margin = NO_MARGIN) {
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const ref = useCallback((node: HTMLCanvasElement | null) => setCanvas(node), []);
  const shadowKey = JSON.stringify(shadows);

  useEffect(() => {
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx || typeof createImageBitmap !== "function") return;
    let cancelled = false;
    const ratio = window.devicePixelRatio || 1;
    const side = Math.round(edge * ratio);
    canvas.width = Math.round((edge + margin.left + margin.right) * ratio);
    canvas.height = Math.round((edge + margin.top + margin.bottom) * ratio);

    void (async () => {
      try {
        const full = await createImageBitmap(await imageBlob(src));
        if (cancelled) return full.close();
        const scaled = downscale(full, side);
        full.close();
        let picture: CanvasImageSource = scaled;
        // Each shadow falls from everything drawn so far, the earlier shadows included.
        for (const shadow of JSON.parse(shadowKey) as LayerShadow[]) {
          const pass = document.createElement("canvas");
          pass.width = canvas.width;
          pass.height = canvas.height;
          const passCtx = pass.getContext("2d");
          if (!passCtx) break;
          // Shadow offsets and blur are in device pixels, whatever the transform.
          passCtx.shadowOffsetX = shadow.x * ratio;
          passCtx.shadowOffsetY = shadow.y * ratio;
          passCtx.shadowBlur = shadow.blur * ratio;
          passCtx.shadowColor = shadow.colour;
          drawPicture(passCtx, picture, picture === scaled, margin, ratio, side);
          picture = pass;
        }
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        drawPicture(ctx, picture, picture === scaled, margin, ratio, side);
      } catch (error) {
        console.error("Failed to draw a mascot layer:", error);
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [canvas, src, edge, shadowKey, margin.left, margin.top, margin.right, margin.bottom]);

  return ref;
}

/**
 * The image scaled to `side` pixels by halving steps, each averaging four pixels into one, so
 * every source pixel counts however the engine filters a single large step.
 */
function downscale(image: ImageBitmap, side: number): HTMLCanvasElement {
  let source: CanvasImageSource = image;
  let width = image.width;
  let height = image.height;
  let step: HTMLCanvasElement;
  do {
    width = Math.max(side, Math.floor(width / 2));
    height = Math.max(side, Math.floor(height / 2));
    step = document.createElement("canvas");
    step.width = width;
    step.height = height;
    const ctx = step.getContext("2d");
    if (!ctx) break;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(source, 0, 0, width, height);
    source = step;
  } while (width > side || height > side);
  return step;
}

/** The decoded image goes inside the margins; a shadow pass already holds them. */
function drawPicture(
  ctx: CanvasRenderingContext2D,
  picture: CanvasImageSource,
  isImage: boolean,
  margin: LayerMargin,
  ratio: number,
  side: number,
) {
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  if (isImage) ctx.drawImage(picture, Math.round(margin.left * ratio), Math.round(margin.top * ratio), side, side);
  else ctx.drawImage(picture, 0, 0);
}
