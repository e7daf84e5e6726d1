// Prints the Brotli-compressed size (quality 11, as the desktop shell stores the files) of every
// file in dist/ and their total.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const dist = fileURLToPath(new URL("../dist", import.meta.url));

function* files(dir) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* files(path);
    else yield path;
  }
}

const rows = [];
for (const path of files(dist)) {
  const plain = readFileSync(path);
  const stored = brotliCompressSync(plain, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_SIZE_HINT]: plain.length,
    },
  });
  rows.push({ key: "/" + relative(dist, path).split("\\").join("/"), plain: plain.length, stored: stored.length });
}

const width = Math.max(...rows.map((r) => r.key.length), 5);
const num = (n) => n.toLocaleString("en-US").padStart(10);
console.log(`\nBrotli (quality 11) sizes of ${rows.length} files in dist/:`);
console.log(`${"file".padEnd(width)}  ${"plain".padStart(10)}  ${"brotli".padStart(10)}`);
for (const r of rows) console.log(`${r.key.padEnd(width)}  ${num(r.plain)}  ${num(r.stored)}`);
const total = rows.reduce((acc, r) => ({ plain: acc.plain + r.plain, stored: acc.stored + r.stored }), {
  plain: 0,
  stored: 0,
});
console.log(`${"total".padEnd(width)}  ${num(total.plain)}  ${num(total.stored)}`);
console.log(`brotli total: ${total.stored} bytes`);
