// Browser tests of the built page in sample-data mode: Debian's Chromium driven by playwright-core
// against dist/ served locally under the shell's content security policy. Screenshots go to
// e2e-artifacts/. Exits non-zero when a test fails.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveDist } from "./server.mjs";
import { tests } from "./tests.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const dist = join(ui, "dist");
const artifacts = join(ui, "e2e-artifacts");
const CHROMIUM = "/usr/bin/chromium";

function newestMtime(path) {
  const stat = statSync(path);
  if (!stat.isDirectory()) return stat.mtimeMs;
  return Math.max(stat.mtimeMs, ...readdirSync(path).map((name) => newestMtime(join(path, name))));
}

function buildIfNeeded() {
  const built = join(dist, "index.html");
  const sources = ["src", "public", "index.html", "vite.config.ts", "tailwind.config.ts", "package-lock.json"]
    .map((p) => join(ui, p))
    .filter(existsSync);
  if (existsSync(built) && statSync(built).mtimeMs >= Math.max(...sources.map(newestMtime))) return;
  console.log("e2e: building the page");
  const result = spawnSync("npm", ["run", "build"], { cwd: ui, stdio: "inherit" });
  if (result.status !== 0) process.exit(result.status ?? 1);
}

async function waitForChromium() {
  const deadline = Date.now() + 15 * 60_000;
  let told = false;
  while (!existsSync(CHROMIUM)) {
    if (Date.now() > deadline) throw new Error(`${CHROMIUM} did not appear; install Debian's chromium package`);
    if (!told) console.log(`e2e: waiting for ${CHROMIUM} to be installed`);
    told = true;
    await new Promise((resolve) => setTimeout(resolve, 5000));
  }
}

buildIfNeeded();
await waitForChromium();
rmSync(artifacts, { recursive: true, force: true });
mkdirSync(artifacts, { recursive: true });

const server = await serveDist(dist);
// A fresh temporary profile, removed again when the browser closes.
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});

// `npm run e2e -- SLUG...` runs only the tests whose slug begins with one of the given words.
const wanted = process.argv.slice(2);
const chosen = wanted.length ? tests.filter((test) => wanted.some((word) => test.slug.startsWith(word))) : tests;

let passed = 0;
let failed = 0;
try {
  for (const test of chosen) {
    // Each test in a context of its own, so that no cookie, stored value or stand-in clock
    // (page.clock belongs to the context) is left for the next one.
    const context = await browser.newContext({ viewport: { width: 1100, height: 720 }, locale: "en-US" });
    const page = await context.newPage();
    const problems = [];
    const consoleErrors = [];
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error" || message.type() === "warning") consoleErrors.push(message.text());
    });
    // Nothing may leave the machine: every request to another origin is refused and reported.
    await page.route("**/*", (route) => {
      const url = new URL(route.request().url());
      if (url.origin === server.url) return route.continue();
      problems.push(`request to another origin: ${url.href}`);
      return route.abort();
    });
    server.requests.length = 0;
    const started = Date.now();
    try {
      await test.run({ page, base: server.url, artifacts, consoleErrors, requests: server.requests });
      const unexpected = consoleErrors.filter((text) => !(test.allowConsoleErrors ?? []).some((re) => re.test(text)));
      problems.push(...unexpected.map((text) => `console error: ${text}`));
      if (problems.length) throw new Error(problems.join("\n"));
      passed++;
      console.log(`  ok   ${test.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed++;
      console.log(`  FAIL ${test.name}\n       ${String(error?.stack ?? error).split("\n").join("\n       ")}`);
      await page.screenshot({ path: join(artifacts, `failure-${test.slug}.png`) }).catch(() => {});
    } finally {
      await context.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}

console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
