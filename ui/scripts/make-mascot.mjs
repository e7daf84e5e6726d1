// Draws the mascot's three image layers (body, ears, tail) as vector drawings and renders each
// with Chromium to a 1024 x 1024 WebP with an alpha channel in src/assets/. The layers line up
// when the figure places them: the ears stand on the head, the tail hangs behind the lower body.
// Run it again after changing a drawing: node scripts/make-mascot.mjs
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const OUT = fileURLToPath(new URL("../src/assets/", import.meta.url));

const FUR = "#c9783f";
const FUR_SHADE = "#a65e2e";
const CREAM = "#f4dfc4";
const INNER_EAR = "#efb9a0";
const LINE = "#2b1a10";
const SUIT = "#2e3242";
const SUIT_SHADE = "#232634";
const SHIRT = "#f1ede4";
const TIE = "#d99a2b";
const W = 12;

const svg = (body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">${body}</svg>`;

const body = svg(`
  <g stroke="${LINE}" stroke-width="${W}" stroke-linejoin="round" stroke-linecap="round">
    <rect x="432" y="790" width="72" height="140" rx="20" fill="${SUIT_SHADE}"/>
    <rect x="520" y="790" width="72" height="140" rx="20" fill="${SUIT_SHADE}"/>
    <ellipse cx="458" cy="935" rx="62" ry="26" fill="#15161c"/>
    <ellipse cx="566" cy="935" rx="62" ry="26" fill="#15161c"/>
    <path d="M 372 560 Q 512 515 652 560 L 676 690 Q 668 800 640 830 L 384 830 Q 356 800 348 690 Z" fill="${SUIT}"/>
    <path d="M 452 548 L 512 700 L 572 548 Z" fill="${SHIRT}"/>
    <path d="M 497 585 L 527 585 L 540 690 L 512 735 L 484 690 Z" fill="${TIE}"/>
    <path d="M 452 548 L 490 640 L 512 560 M 572 548 L 534 640 L 512 560" fill="none"/>
    <g transform="rotate(-7 512 690)">
      <rect x="326" y="648" width="330" height="78" rx="39" fill="${SUIT_SHADE}"/>
      <circle cx="640" cy="687" r="36" fill="${FUR}"/>
    </g>
    <g transform="rotate(7 512 690)">
      <rect x="368" y="660" width="330" height="78" rx="39" fill="${SUIT}"/>
      <circle cx="384" cy="699" r="36" fill="${FUR}"/>
    </g>
    <ellipse cx="512" cy="318" rx="244" ry="242" fill="${FUR}"/>
    <path d="M 300 420 Q 330 520 420 548 L 380 470 Z M 724 420 Q 694 520 604 548 L 644 470 Z" fill="${FUR_SHADE}" stroke="none"/>
    <ellipse cx="512" cy="432" rx="138" ry="98" fill="${CREAM}"/>
    <path d="M 512 150 Q 470 210 490 270 L 534 270 Q 554 210 512 150 Z" fill="${FUR_SHADE}" stroke="none"/>
    <ellipse cx="412" cy="300" rx="66" ry="78" fill="#ffffff"/>
    <ellipse cx="612" cy="300" rx="66" ry="78" fill="#ffffff"/>
    <circle cx="424" cy="314" r="44" fill="#4a2c17" stroke="none"/>
    <circle cx="600" cy="314" r="44" fill="#4a2c17" stroke="none"/>
    <circle cx="426" cy="318" r="24" fill="#0d0805" stroke="none"/>
    <circle cx="598" cy="318" r="24" fill="#0d0805" stroke="none"/>
    <circle cx="440" cy="294" r="13" fill="#ffffff" stroke="none"/>
    <circle cx="614" cy="294" r="13" fill="#ffffff" stroke="none"/>
    <circle cx="410" cy="334" r="6" fill="#ffffff" stroke="none"/>
    <circle cx="584" cy="334" r="6" fill="#ffffff" stroke="none"/>
    <path d="M 352 214 Q 400 188 452 206 M 572 206 Q 624 188 672 214" fill="none" stroke-width="14"/>
    <path d="M 484 388 Q 512 374 540 388 Q 536 414 512 424 Q 488 414 484 388 Z" fill="${LINE}"/>
    <path d="M 512 424 L 512 448 M 472 450 Q 492 470 512 448 Q 532 470 552 450" fill="none"/>
    <ellipse cx="356" cy="404" rx="30" ry="16" fill="#e58f6a" stroke="none" opacity="0.55"/>
    <ellipse cx="668" cy="404" rx="30" ry="16" fill="#e58f6a" stroke="none" opacity="0.55"/>
  </g>`);

const ear = `
    <path d="M 146 738 Q 170 470 226 300 Q 246 266 272 292 Q 380 470 446 706 Z" fill="${FUR}"/>
    <path d="M 214 700 Q 226 520 250 390 Q 330 520 386 690 Z" fill="${INNER_EAR}" stroke="none"/>`;
const ears = svg(`
  <g stroke="${LINE}" stroke-width="${W}" stroke-linejoin="round">
    ${ear}
    <g transform="translate(1024 0) scale(-1 1)">${ear}</g>
  </g>`);

// The tail hangs from its root near the top left of its square and curls out to the right at the
// bottom, filling about 28 % to 72 % across and 10 % to 90 % down: the figure pivots it about the
// top-left corner of its box behind the lower body, so the tip swings out beside the legs.
const TAIL_PATH = "M 372 169 C 322 380 385 530 530 620 C 650 694 705 770 640 855";
const TAIL_TIP = "M 648 722 C 675 764 676 808 640 855"; // the last part of the same curve
const tail = svg(`
  <g fill="none" stroke-linecap="round">
    <path d="${TAIL_PATH}" stroke="${LINE}" stroke-width="${110 + 2 * W}"/>
    <path d="${TAIL_PATH}" stroke="${FUR}" stroke-width="110"/>
    <path d="M 352 340 C 352 470 415 550 520 625" stroke="${FUR_SHADE}" stroke-width="26" opacity="0.6"/>
    <path d="${TAIL_TIP}" stroke="${CREAM}" stroke-width="100"/>
  </g>`);

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
try {
  const page = await browser.newPage();
  for (const [name, drawing] of [
    ["body", body],
    ["ears", ears],
    ["tail", tail],
  ]) {
    const dataUrl = await page.evaluate(async (source) => {
      const image = new Image();
      image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(source)}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 1024;
      const ctx = canvas.getContext("2d");
      ctx.imageSmoothingQuality = "high";
      ctx.drawImage(image, 0, 0, 1024, 1024);
      return canvas.toDataURL("image/webp", 0.9);
    }, drawing);
    if (!dataUrl.startsWith("data:image/webp;base64,")) throw new Error(`Chromium did not encode WebP for ${name}`);
    const bytes = Buffer.from(dataUrl.slice(dataUrl.indexOf(",") + 1), "base64");
    writeFileSync(`${OUT}bramm-idle-${name}.webp`, bytes);
    console.log(`src/assets/bramm-idle-${name}.webp: ${bytes.length} bytes`);
  }
} finally {
  await browser.close();
}
