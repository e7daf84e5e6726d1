// The browser tests; each gets a fresh page in a context of its own. Outside the shell every load
// of the main window shows the first-run wizard, so tests that need the frame confirm it first.
import assert from "node:assert/strict";
import { join } from "node:path";

const TIMEOUT = 5000;

async function visible(locator) {
  await locator.first().waitFor({ state: "visible", timeout: TIMEOUT });
  return locator.first();
}

async function gone(locator) {
  await locator.first().waitFor({ state: "detached", timeout: TIMEOUT });
}

/** Waits until `check()`, run here in the test, holds; fails with `message` at the deadline. */
async function eventually(check, message) {
  const deadline = Date.now() + TIMEOUT;
  while (!(await check())) {
    if (Date.now() > deadline) throw new assert.AssertionError({ message });
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/**
 * Reads the element on every animation frame until it is at rest as the user sees it once its
 * entrance, spring or slide is over: it and its ancestors fully opaque and the `fields` of its
 * box the same over three frames in a row. Under load the page draws few frames and the motion
 * library moves an element only when one is drawn, so any single reading may be mid-flight.
 * With `share`, its width must also rest within `tolerance` of that share of its parent's width:
 * an animation that has not started yet rests too, at the old width. Resolves with the box and
 * the width share; fails with the last reading at the deadline.
 */
async function settled(locator, { fields = ["x", "y", "width", "height"], share = null, tolerance = 0 } = {}) {
  const element = locator.first();
  await element.waitFor({ state: "attached", timeout: TIMEOUT });
  const result = await element.evaluate(
    (el, { fields, share, tolerance, timeout }) =>
      new Promise((resolve) => {
        const read = () => {
          const { x, y, width, height } = el.getBoundingClientRect();
          let opaque = true;
          for (let node = el; node; node = node.parentElement) opaque &&= getComputedStyle(node).opacity === "1";
          return { box: { x, y, width, height }, share: width / el.parentElement.getBoundingClientRect().width, opaque };
        };
        let last = read();
        let still = 0;
        const deadline = setTimeout(() => resolve({ atRest: false, last }), timeout);
        const frame = () => {
          const now = read();
          const same = fields.every((field) => now.box[field] === last.box[field]) && (share === null || now.share === last.share);
          still = same ? still + 1 : 0;
          last = now;
          if (still >= 2 && now.opaque && (share === null || Math.abs(now.share - share) <= tolerance)) {
            clearTimeout(deadline);
            resolve({ atRest: true, last });
          } else {
            requestAnimationFrame(frame);
          }
        };
        requestAnimationFrame(frame);
      }),
    { fields, share, tolerance, timeout: TIMEOUT },
  );
  const wanted = share === null ? "" : ` with its width at ${share} ± ${tolerance} of its parent's`;
  assert.ok(result.atRest, `${element} did not come to rest${wanted}: last read ${JSON.stringify(result.last)}`);
  return { ...result.last.box, share: result.last.share };
}

async function confirmWizard(page, days = null) {
  const input = await visible(page.getByLabel("cleanupPeriodDays"));
  if (days !== null) await input.fill(days);
  await page.getByRole("button", { name: "Confirm & Continue" }).click();
}

async function waitForFrame(page) {
  await gone(page.getByTestId("boot-splash"));
  await visible(page.getByRole("link", { name: "Workshop Ledger" }));
}

/**
 * Puts a stand-in for the shell's bridge object into the page before its scripts run, so the
 * page runs as it does inside the shell. `answers` maps a command name to its value, or to
 * `{ error: text }` for a rejection; "plugin:" shell commands resolve with null. Calls are
 * recorded in window.__E2E_CALLS__; dispatch events with window.__BRAMM_INTERNALS__.dispatch.
 * The answers stay in window.__E2E_ANSWERS__, where a test may change them on the page.
 */
async function installBridge(page, answers, label = "main") {
  await page.addInitScript(
    ({ answers, label }) => {
      const calls = [];
      const listeners = new Map();
      window.__E2E_CALLS__ = calls;
      window.__E2E_ANSWERS__ = answers;
      window.__BRAMM_INTERNALS__ = {
        label,
        async invoke(cmd, args = {}) {
          calls.push({ cmd, args });
          const answers = window.__E2E_ANSWERS__;
          const answer = answers[cmd];
          if (answer && typeof answer === "object" && "error" in answer) throw answer.error;
          // A fresh copy each time, as the real bridge hands over freshly parsed JSON.
          if (cmd in answers) return structuredClone(answer);
          if (cmd.startsWith("plugin:")) return null;
          throw `${cmd}: not available in this test`;
        },
        listen(event, handler) {
          const set = listeners.get(event) ?? new Set();
          set.add(handler);
          listeners.set(event, set);
          return () => set.delete(handler);
        },
        async emit() {},
        dispatch(event, payload) {
          for (const handler of listeners.get(event) ?? []) handler({ event, payload });
        },
      };
    },
    { answers, label },
  );
}

const callsOf = (page, cmd) =>
  page.evaluate((cmd) => window.__E2E_CALLS__.filter((c) => c.cmd === cmd).map((c) => c.args), cmd);

const CONFIGURED = { veracrypt: false, personal_presets: false, retentionConfigured: true, version: 1 };

/** Waits until every mascot layer has loaded its image (each is a 1024 x 1024 picture). */
/** Waits until the mascot's three layers are drawn: each canvas holds some opaque pixels. */
async function mascotLoaded(page) {
  await page.waitForFunction(() => {
    const layers = [...document.querySelectorAll("[data-testid=mascot] canvas")];
    return (
      layers.length === 3 &&
      layers.every((canvas) => {
        if (!canvas.width || !canvas.height) return false;
        // Read through a copy used once, so the layer's own canvas is never read back.
        const probe = document.createElement("canvas");
        probe.width = canvas.width;
        probe.height = canvas.height;
        const ctx = probe.getContext("2d");
        ctx.drawImage(canvas, 0, 0);
        const { data } = ctx.getImageData(0, 0, canvas.width, canvas.height);
        for (let i = 3; i < data.length; i += 4) if (data[i] > 0) return true;
        return false;
      })
    );
  });
}

const sidebarState = (page) => page.locator("[data-state][data-side]").getAttribute("data-state");

/** A registry entry as the native side writes it. */
const projectEntry = (id, name, more = {}) => ({
  id,
  name,
  directory: `/home/dev/${id}`,
  claudeMd: "",
  description: `${name} work`,
  progressFile: "",
  requireDocumentation: true,
  tags: [],
  ...more,
});

const turns = (count) => ({ count, activeSessions: 1, lastDocumentedAt: null });

/** Fails unless box `inner` lies within box `outer` (half a pixel of rounding allowed). */
function assertInside(inner, outer, what) {
  const inside =
    inner.left >= outer.left - 0.5 && inner.top >= outer.top - 0.5 && inner.right <= outer.right + 0.5 && inner.bottom <= outer.bottom + 0.5;
  assert.ok(inside, `${what}: ${JSON.stringify(inner)} is not within ${JSON.stringify(outer)}`);
}

/** The periods, in ms, of the halo's running opacity pulses (the browser's own animations). */
const haloPulsePeriods = (page) =>
  page.getByTestId("mascot-halo").evaluate((el) =>
    el
      .getAnimations()
      .filter((animation) => animation.effect.getKeyframes().some((keyframe) => "opacity" in keyframe))
      .map((animation) => Math.round(animation.effect.getTiming().duration)),
  );

/**
 * How many times the first lightning stroke lights up (opacity above one half) during one second
 * of its animation, which the browser runs: the animation is held and moved on 16 ms at a time
 * from where it stood, then let run again. Fails unless exactly one animation runs on the stroke.
 */
async function strokeFlashesPerSecond(page) {
  const result = await page.locator("[data-testid=mascot-lightning] path").first().evaluate((el) => {
    const animations = el.getAnimations();
    if (animations.length !== 1 || animations[0].playState !== "running") {
      return { problem: `the stroke has ${animations.length} animation(s): ${animations.map((a) => a.playState).join(", ")}` };
    }
    const [animation] = animations;
    animation.pause();
    const from = animation.currentTime;
    let flashes = 0;
    let lit = false;
    for (let elapsed = 16; elapsed <= 1000; elapsed += 16) {
      animation.currentTime = from + elapsed;
      const opacity = Number(getComputedStyle(el).opacity);
      if (opacity > 0.5 && !lit) flashes++;
      lit = opacity > 0.5;
    }
    animation.play();
    return { flashes };
  });
  assert.equal(result.problem, undefined, result.problem);
  return result.flashes;
}

/** The two windows that show the mascot, at their own sizes, and how often each polls the count. */
const MASCOT_VIEWS = [
  { view: "dashboard", label: "main", hash: "", viewport: { width: 900, height: 640 }, poll: 10_000, size: 160 },
  { view: "widget", label: "widget-bramm", hash: "#/widget/bramm", viewport: { width: 140, height: 160 }, poll: 30_000, size: 80 },
];

const LONG_FRAGMENT = "learned/session-digest-2026-04-25-imported-from-the-old-workstation.md";
const LONG_URL =
  "https://git.example.invalid/tavrick/bramm/-/blob/2f1c0a9e4b7d/docs/handover/session-digest-2026-04-25-imported-from-the-old-workstation.md#what-was-decided-and-why";

/** The main window at its own size on the memory page, with a store that has long names. */
async function memoryWithLongNames(page, base, more = []) {
  const fragment = (path, priority, sizeTokens) => ({ path, tags: ["handover"], priority, sizeTokens, weight: 1, lastModified: "2026-04-25" });
  await installBridge(page, {
    get_features: CONFIGURED,
    get_hook_status: { hooks: [], activeProject: "alpha" },
    get_projects: { projects: [projectEntry("alpha", "Alpha")], defaults: {} },
    get_memory_fragments: [
      fragment("core/identity.md", "always", 412),
      fragment(LONG_FRAGMENT, "on-demand", 1834),
      fragment("learned/playbook.md", "active-work", 903),
      ...more,
    ],
    read_fragment: `# Session digest\n\nSource: ${LONG_URL}\n\nThe rest of the digest.`,
  });
  await page.setViewportSize({ width: 900, height: 640 });
  await page.goto(`${base}/#/memory`);
  await waitForFrame(page);
}

/**
 * What a reader would miss of the texts in `cards` (elements of the page): each text node must
 * lie within its card and within the button that holds it, no element between it and the card
 * may cut it by hiding its overflow or by an ellipsis, and no two texts may overlap. Runs in the
 * page; returns one line per fault, empty when every text is whole.
 */
function cutTexts(cards) {
  const faults = [];
  const round = (r) => `${Math.round(r.left)}..${Math.round(r.right)} x ${Math.round(r.top)}..${Math.round(r.bottom)}`;
  const within = (r, box) => r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;
  for (const [name, card] of Object.entries(cards)) {
    const lines = [];
    const walker = document.createTreeWalker(card, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      if (!text) continue;
      for (let el = node.parentElement; el && el !== card.parentElement; el = el.parentElement) {
        const style = getComputedStyle(el);
        const clips = style.overflowX !== "visible" || style.textOverflow === "ellipsis";
        if (clips && el.scrollWidth > el.clientWidth) faults.push(`${name}: "${text}" cut sideways (${el.scrollWidth} > ${el.clientWidth} px)`);
        if (style.overflowY !== "visible" && el.scrollHeight > el.clientHeight) faults.push(`${name}: "${text}" cut below (${el.scrollHeight} > ${el.clientHeight} px)`);
      }
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const box of [card, node.parentElement.closest("button")].filter(Boolean)) {
        const outer = box.getBoundingClientRect();
        for (const r of range.getClientRects()) {
          if (!within(r, outer)) faults.push(`${name}: "${text}" (${round(r)}) runs out of its ${box === card ? "card" : "button"} (${round(outer)})`);
        }
      }
      for (const r of range.getClientRects()) if (r.width > 0) lines.push({ text, r });
    }
    for (const [i, a] of lines.entries()) {
      for (const b of lines.slice(i + 1)) {
        const overlap = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left) > 0.5 && Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top) > 0.5;
        if (overlap && a.text !== b.text) faults.push(`${name}: "${a.text}" (${round(a.r)}) overlaps "${b.text}" (${round(b.r)})`);
      }
    }
  }
  return faults;
}

export const tests = [
  {
    name: "the wizard refuses 0, accepts 0042, and the splash then the frame follow",
    slug: "wizard",
    async run({ page, base, artifacts, requests }) {
      await page.goto(`${base}/`);
      await visible(page.getByRole("heading", { name: "First-Run Setup" }));
      await visible(page.getByText("Default: 36,500 days (100 years)."));
      assert.equal(await page.getByRole("button", { name: /Maximum/ }).isDisabled(), true);
      await page.screenshot({ path: join(artifacts, "wizard.png") });

      const input = page.getByLabel("cleanupPeriodDays");
      const confirm = page.getByRole("button", { name: "Confirm & Continue" });
      await input.fill("0");
      await visible(page.getByText("Enter a whole number from 1 to 36,500."));
      assert.equal(await confirm.isDisabled(), true);
      await page.screenshot({ path: join(artifacts, "wizard-refused.png") });

      await input.fill("0042");
      await gone(page.getByText("Enter a whole number from 1 to 36,500."));
      assert.equal(await confirm.isEnabled(), true);
      // The splash lasts about a second; record what it shows rather than race it.
      await page.evaluate(() => {
        window.__splashSeen = new Set();
        new MutationObserver(() => {
          const splash = document.querySelector("[data-testid=boot-splash]");
          for (const text of ["Waking the beast...", "IT'S ALIVE!"]) {
            if (splash?.textContent.includes(text)) window.__splashSeen.add(text);
          }
        }).observe(document.body, { subtree: true, childList: true, characterData: true });
      });
      await input.press("Enter");

      await visible(page.getByText("Retention set to 42 days"));
      await page.screenshot({ path: join(artifacts, "splash.png") });

      await waitForFrame(page);
      assert.deepEqual(await page.evaluate(() => [...window.__splashSeen].sort()), ["IT'S ALIVE!", "Waking the beast..."]);
      assert.equal(await sidebarState(page), "expanded");
      await visible(page.getByRole("heading", { name: "Session Hub" }));
      await page.screenshot({ path: join(artifacts, "frame.png") });

      assert.deepEqual(
        requests.filter((path) => /\/assets\/(core|event|window)-/.test(path)),
        [],
        "the shell-interface modules must not load outside the shell",
      );
    },
  },
  {
    name: "Ctrl+B collapses the sidebar to its icons and expands it again",
    slug: "sidebar",
    async run({ page, base, artifacts }) {
      await page.goto(`${base}/`);
      await confirmWizard(page);
      await waitForFrame(page);
      const footer = page.getByText("v0.1.0-alpha · TavrickSuite");
      await visible(footer);

      await page.keyboard.press("Control+b");
      await page.waitForFunction(() => document.querySelector("[data-side]")?.getAttribute("data-state") === "collapsed");
      // The width animates over 200 ms; wait for it to settle at the icon width.
      await page.waitForFunction(
        () => Math.round(document.querySelector("[data-sidebar=sidebar]").parentElement.getBoundingClientRect().width) === 48,
        null,
        { timeout: TIMEOUT },
      );
      assert.equal(await footer.isVisible(), false);
      assert.equal(await page.getByText("Workshop Ledger").isVisible(), false);
      const cookie = await page.evaluate(() => document.cookie);
      assert.match(cookie, /sidebar:state=false/);
      await page.screenshot({ path: join(artifacts, "frame-collapsed.png") });

      await page.keyboard.press("Control+b");
      await page.waitForFunction(() => document.querySelector("[data-side]")?.getAttribute("data-state") === "expanded");
      await visible(footer);
    },
  },
  {
    name: "below 768 px the sidebar is a sheet that Ctrl+B opens",
    slug: "sheet",
    async run({ page, base, artifacts }) {
      await page.setViewportSize({ width: 700, height: 600 });
      await page.goto(`${base}/`);
      await confirmWizard(page);
      await gone(page.getByTestId("boot-splash"));
      assert.equal(await page.getByRole("link", { name: "Workshop Ledger" }).count(), 0);
      await page.keyboard.press("Control+b");
      await visible(page.getByRole("dialog").getByRole("link", { name: "Workshop Ledger" }));
      await settled(page.getByRole("dialog"));
      await page.screenshot({ path: join(artifacts, "sheet.png") });
      await page.keyboard.press("Control+b");
      await gone(page.getByRole("dialog"));
    },
  },
  {
    name: "settings shows the sample retention and refuses 0",
    slug: "settings",
    async run({ page, base, artifacts }) {
      await page.goto(`${base}/`);
      await confirmWizard(page);
      await waitForFrame(page);
      await page.getByRole("link", { name: "Settings" }).click();
      await visible(page.getByText("Current: 36,500 days"));
      const save = page.getByRole("button", { name: /Save/ });
      assert.equal(await save.isDisabled(), true);
      await page.getByLabel("cleanupPeriodDays").fill("0");
      await visible(page.getByText("Enter a whole number of 1 or greater."));
      await page.getByLabel("cleanupPeriodDays").fill("40000");
      assert.equal(await save.isEnabled(), true);
      await save.click();
      await visible(page.getByText("Retention set to 40,000 days"));
      await page.screenshot({ path: join(artifacts, "settings.png") });
    },
  },
  {
    name: "the number fields of the wizard and of settings draw in the dark scheme, also under a light system setting",
    slug: "number-fields-dark",
    async run({ page, base, artifacts }) {
      await page.emulateMedia({ colorScheme: "light" });
      await page.goto(`${base}/`);
      const scheme = (locator) => locator.evaluate((el) => getComputedStyle(el).colorScheme);
      const wizardInput = await visible(page.getByLabel("cleanupPeriodDays"));
      assert.equal(await wizardInput.getAttribute("type"), "number");
      assert.equal(await scheme(wizardInput), "dark", "the wizard's number field");
      await wizardInput.hover();
      await wizardInput.screenshot({ path: join(artifacts, "number-field-wizard.png") });
      await confirmWizard(page);
      await waitForFrame(page);
      await page.getByRole("link", { name: "Settings" }).click();
      await visible(page.getByText("Current: 36,500 days"));
      const settingsInput = page.getByLabel("cleanupPeriodDays");
      assert.equal(await scheme(settingsInput), "dark", "the settings page's number field");
      await settingsInput.hover();
      await settingsInput.screenshot({ path: join(artifacts, "number-field-settings.png") });
    },
  },
  {
    name: "an unknown route shows the not-found page inside the frame",
    slug: "not-found",
    allowConsoleErrors: [/^404 Error: User attempted to access non-existent route: \/widget\/unknown$/],
    async run({ page, base, artifacts, consoleErrors }) {
      await page.goto(`${base}/#/widget/unknown`);
      await confirmWizard(page);
      await waitForFrame(page);
      await visible(page.getByText("Oops! Page not found"));
      await eventually(() => consoleErrors.some((text) => text.includes("/widget/unknown")), "the 404 is logged");
      await page.screenshot({ path: join(artifacts, "not-found.png") });
      await page.getByRole("link", { name: "Return to Home" }).click();
      await visible(page.getByRole("heading", { name: "Session Hub" }));
    },
  },
  {
    name: "the dark theme: colours, fonts, own classes, whatever the system's colour scheme",
    slug: "theme",
    async run({ page, base }) {
      await page.emulateMedia({ colorScheme: "light" });
      await page.goto(`${base}/#/settings`);
      await confirmWizard(page);
      await waitForFrame(page);
      const styles = await page.evaluate(() => {
        const probe = (css) => {
          const el = document.createElement("div");
          el.style.color = css;
          document.body.append(el);
          const value = getComputedStyle(el).color;
          el.remove();
          return value;
        };
        const withClass = (className) => {
          const el = document.createElement("div");
          el.className = className;
          document.body.append(el);
          const style = getComputedStyle(el);
          const copy = {
            backdropFilter: style.backdropFilter,
            borderTopColor: style.borderTopColor,
            boxShadow: style.boxShadow,
            textShadow: style.textShadow,
            fontFamily: style.fontFamily,
            animation: `${style.animationName} ${style.animationDuration} ${style.animationIterationCount}`,
          };
          el.remove();
          return copy;
        };
        const body = getComputedStyle(document.body);
        const active = document.querySelector("[data-active=true]");
        return {
          background: [body.backgroundColor, probe("hsl(24 18% 9%)")],
          foreground: [body.color, probe("hsl(35 20% 85%)")],
          bodyFont: body.fontFamily,
          activeItem: [getComputedStyle(active).backgroundColor, probe("hsl(38 75% 52% / 0.15)")],
          glassBorder: probe("hsl(38 30% 28% / 0.4)"),
          panel: withClass("brass-panel"),
          glow: withClass("glow-accent"),
          textGlow: withClass("text-glow-accent"),
          pixel: withClass("font-pixel"),
          display: withClass("font-display"),
          mono: withClass("font-mono"),
          pulse: withClass("animate-pulse-glow"),
        };
      });
      assert.equal(styles.background[0], styles.background[1]);
      assert.equal(styles.foreground[0], styles.foreground[1]);
      assert.equal(styles.activeItem[0], styles.activeItem[1]);
      assert.equal(styles.bodyFont, '"Space Grotesk", system-ui, sans-serif');
      assert.equal(styles.panel.backdropFilter, "blur(12px)");
      assert.equal(styles.panel.borderTopColor, styles.glassBorder);
      assert.match(styles.glow.boxShadow, /24px/);
      assert.match(styles.textGlow.textShadow, /12px/);
      assert.equal(styles.pixel.fontFamily, '"Press Start 2P", monospace');
      assert.equal(styles.display.fontFamily, '"Playfair Display", Georgia, serif');
      assert.equal(styles.mono.fontFamily, '"JetBrains Mono", monospace');
      assert.equal(styles.pulse.animation, "pulse-glow 2s infinite");
    },
  },
  {
    name: "widget and selector routes show their own page without the wizard",
    slug: "routes",
    async run({ page, base }) {
      for (const [hash, text] of [
        ["#/widget/turn-count", "tool uses since last documentation pass"],
        ["#/widget/bramm", "All clear."],
        ["#/selector", "TavrickBRAMM — Project Selector"],
      ]) {
        await page.goto(`${base}/${hash}`);
        await visible(page.getByText(text));
        assert.equal(await page.getByText("First-Run Setup").count(), 0);
      }
    },
  },
  {
    name: "dashboard in sample data: nominal band, mascot, project, launches and widgets",
    slug: "dashboard",
    async run({ page, base, artifacts }) {
      // The page's own time, so that the session clock can be held still while it is read.
      await page.clock.install();
      await page.goto(`${base}/`);
      await confirmWizard(page);
      await waitForFrame(page);
      await mascotLoaded(page);
      const health = page.getByTestId("documentation-health");
      await visible(health.getByText("NOMINAL"));
      assert.equal(await page.getByTestId("health-count").textContent(), "3");
      await visible(page.getByText("Monitoring systems..."));
      await visible(page.getByText("2m ago"));
      await visible(page.getByText("● System nominal"));
      await visible(page.getByText("Threshold: 3/20"));
      assert.equal(await page.getByTestId("mascot-lightning").count(), 0);

      const body = await settled(page.getByRole("img", { name: "Bramm" }), { fields: ["width"] });
      assert.equal(Math.round(body.width), 160);
      assert.equal(await page.getByTestId("header-project").textContent(), "tavrickbramm");
      await visible(page.getByRole("button", { name: "Project: tavrickbramm" }));

      await page.getByRole("button", { name: /Continue Last/ }).click();
      await visible(page.getByText("Would launch claude --continue"));
      await page.getByRole("button", { name: "Project: tavrickbramm" }).click();
      await visible(page.getByText("Would open project selector"));
      await page.getByRole("button", { name: /Launch All Widgets/ }).click();

      const clock = page.getByTestId("header-clock");
      await page.waitForFunction(() => document.querySelector("[data-testid=header-clock]")?.textContent !== "00:00:00");
      await page.getByRole("link", { name: "Workshop Ledger" }).click();
      await visible(page.getByRole("heading", { name: "Workshop Ledger" }));
      // Held still, the time cannot pass a whole second between coming back and reading the clock
      // (held from a moment ahead: the page's time only moves forward).
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      await page.getByRole("link", { name: "Dashboard" }).click();
      await visible(clock);
      assert.equal(await clock.textContent(), "00:00:00", "coming back starts a new session clock");
      await page.clock.runFor(1000);
      await eventually(async () => (await clock.textContent()) === "00:00:01", "the new session clock counts from coming back");
      await page.clock.resume();

      // The columns spring in again on coming back; measure them where they come to rest.
      const columns = async () => ({
        mascot: await settled(page.getByTestId("documentation-health").locator("..")),
        hub: await settled(page.getByRole("heading", { name: "Session Hub", exact: true }).locator("xpath=ancestor::section[1]")),
        widgets: await settled(page.getByRole("heading", { name: "Floating Widgets", exact: true }).locator("xpath=ancestor::section[1]")),
      });
      await columns();
      await page.screenshot({ path: join(artifacts, "dashboard.png") });

      // The main window's own size, with the sidebar expanded: the columns give way, none overlaps.
      await page.setViewportSize({ width: 900, height: 640 });
      const { mascot, hub, widgets } = await columns();
      const right = (box) => box.x + box.width;
      assert.ok(hub.width >= 200, `session hub ${hub.width} px wide`);
      assert.ok(right(mascot) <= hub.x && right(hub) <= widgets.x && right(widgets) <= 900, JSON.stringify({ mascot, hub, widgets }));
      await page.screenshot({ path: join(artifacts, "dashboard-900.png") });
    },
  },
  {
    name: "dashboard at 27 turns through a stand-in bridge: critical band, storm, launch failure",
    slug: "dashboard-critical",
    async run({ page, base, artifacts }) {
      await installBridge(page, {
        get_features: CONFIGURED,
        get_turn_count: { count: 27, activeSessions: 1, lastDocumentedAt: Date.now() - 125 * 60000 },
        get_hook_status: { hooks: [], activeProject: "alpha" },
        launch_claude_session: { error: "launch_claude_session: project directory is not reachable: /mnt/gone" },
      });
      await page.goto(`${base}/`);
      await waitForFrame(page);
      await mascotLoaded(page);
      await visible(page.getByTestId("documentation-health").getByText("CRITICAL"));
      await visible(page.getByText("DOCUMENT. NOW."));
      const [captionColour, destructive] = await page.getByTestId("mascot-caption").evaluate((el) => {
        const probe = document.createElement("span");
        probe.style.color = "hsl(4 60% 48%)";
        document.body.append(probe);
        const colours = [getComputedStyle(el).color, getComputedStyle(probe).color];
        probe.remove();
        return colours;
      });
      assert.equal(captionColour, destructive, "the critical caption is in the destructive colour");
      await visible(page.getByText("2h 5m ago"));
      await visible(page.getByText("● Documentation critically overdue"));
      assert.equal(await page.locator("[data-testid=mascot-lightning] path").count(), 7);
      assert.equal(await page.locator("[data-testid=mascot-sparks] circle").count(), 6);
      // The bar glides from its old width once the count arrives: it must come to rest at 90 %.
      await settled(page.getByTestId("health-fill"), { fields: ["width"], share: 0.9, tolerance: 0.03 });

      await page.getByRole("button", { name: /Continue Last/ }).click();
      await visible(page.getByText("Failed to launch session"));
      await visible(page.getByText("launch_claude_session: project directory is not reachable: /mnt/gone"));
      assert.deepEqual(await callsOf(page, "launch_claude_session"), [{ mode: "continue", projectId: "alpha" }]);

      await page.getByRole("button", { name: "Minimize" }).click();
      await page.waitForFunction(() => window.__E2E_CALLS__.some((c) => c.cmd === "plugin:window|minimize"));
      await page.screenshot({ path: join(artifacts, "dashboard-critical.png") });
    },
  },
  ...MASCOT_VIEWS.map(({ view, label, hash, viewport, poll, size }) => ({
    name: `${view} mascot (${size} px): its tempo follows a count that rises from 16 to 30 while it is shown`,
    slug: `mascot-tempo-${view}`,
    async run({ page, base, artifacts }) {
      await installBridge(page, { get_features: CONFIGURED, get_turn_count: turns(16), get_hook_status: { hooks: [], activeProject: "alpha" } }, label);
      await page.clock.install();
      await page.setViewportSize(viewport);
      await page.goto(`${base}/${hash}`);
      await mascotLoaded(page);
      const strokes = page.locator("[data-testid=mascot-lightning] path");
      await eventually(async () => (await strokes.count()) === 2, "two strokes at 16 turns");
      // At 16 turns: halo every 0.8 - 0.6 x 0.3 = 0.62 s, strokes twice every 0.6 - 0.5 x 0.3 = 0.45 s.
      assert.deepEqual(await haloPulsePeriods(page), [620]);
      const slow = await strokeFlashesPerSecond(page);
      assert.ok(slow >= 4 && slow <= 5, `${slow} flashes a second at 16 turns`);

      await page.evaluate((answer) => (window.__E2E_ANSWERS__.get_turn_count = answer), turns(30));
      await page.clock.runFor(poll);
      await eventually(async () => (await strokes.count()) === 9, "nine strokes at 30 turns");
      // At 30 turns: halo every 0.2 s, strokes twice every 0.1 s, as in a figure mounted at 30.
      assert.deepEqual(await haloPulsePeriods(page), [200], "the halo pulses on the new period");
      const fast = await strokeFlashesPerSecond(page);
      assert.ok(fast >= 17 && fast <= 21, `${fast} flashes a second at 30 turns (20 expected)`);
      await page.screenshot({ path: join(artifacts, `mascot-tempo-${view}.png`) });
    },
  })),
  {
    name: "dashboard at 900 x 640, sidebar expanded and collapsed: the session hub's and the health card's texts show whole, nothing scrolls",
    slug: "dashboard-900-whole",
    async run({ page, base, artifacts }) {
      await installBridge(page, {
        get_features: CONFIGURED,
        // Half a minute into the 72nd minute, so that the page reads 1h 11m ago however long it takes to load.
        get_turn_count: { count: 20, activeSessions: 1, lastDocumentedAt: Date.now() - 71.5 * 60000 },
        get_hook_status: { hooks: [], activeProject: "vennok-platform" },
      });
      await page.setViewportSize({ width: 900, height: 640 });
      await page.goto(`${base}/`);
      await waitForFrame(page);
      const health = page.getByTestId("documentation-health");
      await visible(health.getByText("1h 11m ago"));
      await visible(page.getByRole("button", { name: "Project: vennok-platform" }));
      const hub = page.getByRole("heading", { name: "Session Hub", exact: true }).locator("xpath=ancestor::section[1]");

      for (const sidebar of ["expanded", "collapsed"]) {
        if (sidebar === "collapsed") {
          await page.keyboard.press("Control+b");
          await page.waitForFunction(
            () => Math.round(document.querySelector("[data-sidebar=sidebar]").parentElement.getBoundingClientRect().width) === 48,
            null,
            { timeout: TIMEOUT },
          );
        }
        await settled(hub);
        await settled(health);
        await settled(page.getByTestId("status-bar"));
        const look = await page.evaluate(`(() => {
          ${cutTexts.toString()}
          const hub = document.getElementById("session-hub-title").closest("section");
          const health = document.querySelector("[data-testid=documentation-health]");
          const box = (el) => el.getBoundingClientRect().toJSON();
          const dashboard = document.querySelector("[data-testid=dashboard]");
          const root = document.scrollingElement;
          return {
            faults: cutTexts({ "session hub": hub, "documentation health": health }),
            hub: box(hub),
            health: box(health),
            count: box(document.querySelector("[data-testid=health-count]")),
            threshold: box(document.querySelector("[data-testid=health-count]").nextElementSibling),
            age: box(document.querySelector("[data-testid=health-age]")),
            statusBar: box(document.querySelector("[data-testid=status-bar]")),
            // Room left beneath the hub's last button, inside its padding.
            hubRoom: hub.getBoundingClientRect().bottom - parseFloat(getComputedStyle(hub).paddingBottom) - hub.lastElementChild.getBoundingClientRect().bottom,
            scroll: {
              page: [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight],
              dashboard: [dashboard.scrollWidth - dashboard.clientWidth, dashboard.scrollHeight - dashboard.clientHeight],
            },
          };
        })()`);
        const where = `sidebar ${sidebar}`;
        assert.deepEqual(look.faults, [], `${where}: texts cut`);
        // The count and "/ 20" read as one figure; the age stands apart from it, beside it with
        // a clear gap or on a line of its own.
        const sameLine = (a, b) => a.top < b.bottom && b.top < a.bottom;
        assert.ok(sameLine(look.count, look.threshold) && look.threshold.left >= look.count.right, `${where}: count ${JSON.stringify(look.count)}, threshold ${JSON.stringify(look.threshold)}`);
        const gap = look.age.left - look.threshold.right;
        assert.ok(!sameLine(look.threshold, look.age) || gap >= 8, `${where}: the age ${JSON.stringify(look.age)} is ${gap.toFixed(1)} px from the figures ${JSON.stringify(look.threshold)}`);
        assert.deepEqual(look.scroll, { page: [0, 0], dashboard: [0, 0] }, `${where}: nothing scrolls`);
        for (const card of ["hub", "health"]) {
          assert.ok(look[card].bottom <= look.statusBar.top + 0.5, `${where}: the ${card} card ends at ${look[card].bottom}, the status bar starts at ${look.statusBar.top}`);
        }
        assert.ok(look.statusBar.bottom <= 640.5, `${where}: the status bar ends at ${look.statusBar.bottom}`);
        const age = sameLine(look.threshold, look.age) ? `${gap.toFixed(1)} px after the figures` : `on a line of its own, ${Math.round(look.health.right - look.age.right)} px from the card's right edge`;
        console.log(`    ${where}: hub ${Math.round(look.hub.width)} px wide with ${Math.round(look.hubRoom)} px to spare below its buttons; health card ${Math.round(look.health.width)} px, age ${age}`);
        await page.screenshot({ path: join(artifacts, `dashboard-900-${sidebar}.png`) });
      }
    },
  },
  ...MASCOT_VIEWS.map(({ view, label, hash, viewport, size }) => ({
    name: `${view} mascot (${size} px) in a full storm: every endless motion runs in the browser's engine, none in script`,
    slug: `mascot-engine-${view}`,
    async run({ page, base }) {
      await installBridge(page, { get_features: CONFIGURED, get_turn_count: turns(30), get_hook_status: { hooks: [], activeProject: "alpha" } }, label);
      await page.setViewportSize(viewport);
      await page.goto(`${base}/${hash}`);
      await mascotLoaded(page);
      await eventually(async () => (await page.locator("[data-testid=mascot-sparks] circle").count()) === 8, "eight sparks at 30 turns");
      // The page's entrance (motions that end) is over first.
      await page.waitForFunction(() => document.getAnimations().every((a) => a.effect.getTiming().iterations === Infinity), null, { timeout: TIMEOUT });

      // Every running animation on the figure and the header's dot, as the browser reports it:
      // per property the values of its keyframes (numbers, in deg, px or plain), with timing.
      const found = await page.evaluate(() => {
        const numbers = (property, value) => {
          const text = String(value);
          if (property === "translate") return Number.parseFloat(text.split(" ")[1] ?? "0");
          const inner = /\(([^)]*)\)/.exec(text);
          return Number.parseFloat(inner ? inner[1] : text);
        };
        const name = (el) =>
          el.dataset.layer ??
          el.dataset.testid ??
          (el.closest("[data-testid=mascot-lightning]") ? "stroke" : el.closest("[data-testid=mascot-sparks]") ? "spark" : el.tagName);
        return document.getAnimations().map((animation) => {
          const { target } = animation.effect;
          const keyframes = animation.effect.getKeyframes();
          const timing = animation.effect.getTiming();
          const properties = Object.keys(keyframes[0]).filter((k) => !["offset", "computedOffset", "easing", "composite"].includes(k));
          return {
            target: name(target),
            kind: animation.constructor.name,
            playState: animation.playState,
            duration: Math.round(Number(timing.duration) * 1000) / 1000,
            delay: Math.round(timing.delay * 1000) / 1000,
            iterations: timing.iterations === Infinity ? "Infinity" : timing.iterations,
            offsets: keyframes.map((k) => Math.round(k.computedOffset * 1e6) / 1e6),
            easings: [...new Set(keyframes.slice(0, -1).map((k) => k.easing))],
            values: Object.fromEntries(properties.map((p) => [p, keyframes.map((k) => Math.round(numbers(p, k[p]) * 1e6) / 1e6)])),
          };
        });
      });
      const on = (target) => found.filter((a) => a.target === target);
      for (const animation of found) {
        assert.equal(animation.playState, "running", `${animation.target}: ${JSON.stringify(animation)}`);
        assert.equal(animation.iterations, "Infinity", `${animation.target} repeats without end`);
        const n = animation.offsets.length;
        assert.deepEqual(animation.offsets, Array.from({ length: n }, (_, i) => Math.round((i / (n - 1)) * 1e6) / 1e6), `${animation.target}: keyframes spread evenly`);
      }
      const easeInOut = ["cubic-bezier(0.42, 0, 0.58, 1)"];
      const expectLoop = (target, values, duration, easings) => {
        const keys = (o) => JSON.stringify(Object.keys(o).sort());
        const match = on(target).find((a) => keys(a.values) === keys(values));
        assert.ok(match, `${target}: no animation of ${Object.keys(values)} among ${JSON.stringify(on(target))}`);
        assert.deepEqual(match.values, values, `${target} keyframes`);
        assert.equal(match.duration, duration, `${target} period`);
        assert.deepEqual(match.easings, easings, `${target} easing`);
      };
      // At 30 turns (A = 1): tail +-33 deg, ears +-15 deg over 0.3 s and a 1 px rise over 0.5 s,
      // the body shaking 6 px across and 4 px up and down every 0.08 s, the halo every 0.2 s.
      expectLoop("tail", { rotate: [0, 33, -23.1, 26.4, -16.5, 0] }, 300, easeInOut);
      expectLoop("ears", { rotate: [0, 15, -12, 9, -15, 0] }, 300, easeInOut);
      expectLoop("ears", { translate: [0, -1, 0] }, 500, easeInOut);
      expectLoop("body", { translate: [0, -4, 2, -4, 3.2, -1.2, 0] }, 80, ["linear"]);
      expectLoop("body", { transform: [0, -6, 6, -4.8, 3.6, -6, 4.2, 0] }, 80, ["linear"]);
      expectLoop("mascot-halo", { opacity: [0.4, 1, 0.4], transform: [1, 1.07, 1] }, 200, easeInOut);
      assert.deepEqual(
        [on("tail"), on("ears"), on("body"), on("mascot-halo")].map((list) => list.length),
        [1, 2, 2, 1],
        "one animation per motion of each layer",
      );

      const strokes = on("stroke");
      assert.equal(strokes.length, 9, "nine strokes flash");
      strokes.forEach((stroke, i) => {
        assert.deepEqual(stroke.values, { opacity: [0, 1, 0, 0, 1, 0], strokeDashoffset: [1, 0, 0, 1, 0, 0] }, `stroke ${i}`);
        assert.deepEqual([stroke.duration, stroke.delay, stroke.easings], [100, 70 * i, ["linear"]], `stroke ${i} timing`);
      });
      const sparks = on("spark");
      assert.equal(sparks.length, 8, "eight sparks pulse");
      sparks.forEach((spark, i) => {
        assert.deepEqual(spark.values, { opacity: [0, 1, 0], r: [0, 2.5, 0] }, `spark ${i}`);
        assert.ok(spark.duration >= 200 && spark.duration < 500, `spark ${i} period ${spark.duration} ms`);
        assert.deepEqual([spark.delay, spark.easings], [80 * i, easeInOut], `spark ${i} timing`);
      });
      // The dashboard's header dot and its overdue band label pulse as well.
      const dot = on("header-status-dot");
      const band = on("health-band");
      if (view === "dashboard") {
        assert.equal(dot.length, 1, "the header's dot pulses");
        assert.deepEqual(dot[0].values, { transform: [1, 1.3, 1] }, "the dot pulses in scale 1, 1.3, 1");
        assert.deepEqual([dot[0].duration, dot[0].easings], [2000, ["ease-in-out"]], "the dot's period and easing");
        assert.deepEqual(band.map((a) => [a.values, a.duration]), [[{ opacity: [1, 0.5, 1] }, 2000]], "the band label pulses");
      }
      const others = found.length - (1 + 2 + 2 + 1 + 9 + 8 + dot.length + band.length);
      assert.equal(others, 0, `nothing else runs: ${JSON.stringify(found.map((a) => a.target))}`);

      // And no script writes to them from frame to frame: over a second nothing in the figure or
      // on the dot changes its style or attributes, while the engine moves the tail.
      const watched = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const targets = [document.querySelector("[data-testid=mascot]"), document.querySelector("[data-testid=header-status-dot]")].filter(Boolean);
            const changes = [];
            const observer = new MutationObserver((records) => {
              for (const r of records) changes.push(`${r.target.dataset?.layer ?? r.target.dataset?.testid ?? r.target.tagName} ${r.type} ${r.attributeName ?? ""}`);
            });
            for (const target of targets) observer.observe(target, { attributes: true, childList: true, subtree: true, characterData: true });
            const tail = document.querySelector("[data-layer=tail]");
            const angles = new Set();
            let frames = 0;
            const started = performance.now();
            const frame = () => {
              frames++;
              angles.add(getComputedStyle(tail).rotate);
              if (performance.now() - started < 1000) requestAnimationFrame(frame);
              else {
                observer.disconnect();
                resolve({ changes: [...new Set(changes)], writes: changes.length, frames, angles: angles.size });
              }
            };
            requestAnimationFrame(frame);
          }),
      );
      assert.deepEqual(watched.changes, [], `${watched.writes} script writes over ${watched.frames} frames`);
      assert.ok(watched.angles > 1, `the tail did not move over ${watched.frames} frames`);
    },
  })),
  ...[
    { window: "main", label: "main", hash: "#/settings", ready: (page) => waitForFrame(page) },
    { window: "mascot widget", label: "widget-bramm", hash: "#/widget/bramm", ready: (page) => mascotLoaded(page) },
    { window: "turn-count widget", label: "widget-turn-count", hash: "#/widget/turn-count", ready: (page) => visible(page.getByText("CRITICAL")) },
    { window: "selector", label: "project-selector", hash: "#/selector", ready: (page) => visible(page.getByText("Alpha")) },
  ].map(({ window: which, label, hash, ready }) => ({
    name: `${which} at 30 turns, once shown and settled, asks for no animation frames: nothing moves in script`,
    slug: `idle-frames-${label}`,
    async run({ page, base }) {
      await installBridge(
        page,
        {
          get_features: CONFIGURED,
          get_turn_count: turns(30),
          get_hook_status: { hooks: [], activeProject: "alpha" },
          get_projects: { projects: [projectEntry("alpha", "Alpha")], defaults: {} },
          get_retention_setting: 36500,
        },
        label,
      );
      // Every frame a script asks for is counted, from before the page's own scripts run.
      await page.addInitScript(() => {
        window.__frameRequests = 0;
        const request = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => {
          window.__frameRequests++;
          return request(callback);
        };
      });
      await page.goto(`${base}/${hash}`);
      await ready(page);
      // Entrances end within a few seconds; then a whole second must pass without a request.
      const quiet = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const deadline = performance.now() + 8000;
            let last = window.__frameRequests;
            const check = () => {
              const now = window.__frameRequests;
              if (now === last) return resolve({ quiet: true });
              if (performance.now() > deadline) return resolve({ quiet: false, perSecond: now - last });
              last = now;
              setTimeout(check, 1000);
            };
            setTimeout(check, 1000);
          }),
      );
      assert.ok(quiet.quiet, `still ${quiet.perSecond} frame requests a second after 8 s`);
    },
  })),
  ...[
    { width: 1100, height: 720 },
    { width: 900, height: 640 },
  ].map((viewport) => ({
    name: `documentation health at ${viewport.width} px: the band label stays at the right`,
    slug: `health-band-${viewport.width}`,
    async run({ page, base, artifacts }) {
      await installBridge(page, { get_features: CONFIGURED, get_turn_count: turns(16), get_hook_status: { hooks: [], activeProject: "alpha" } });
      await page.setViewportSize(viewport);
      await page.goto(`${base}/`);
      await waitForFrame(page);
      const card = page.getByTestId("documentation-health");
      await visible(card.getByText("APPROACHING"));
      await settled(card);
      const [title, label, row] = await Promise.all(
        [card.getByRole("heading", { name: "Documentation Health" }), card.getByTestId("health-band"), card.getByTestId("health-band").locator("..")].map(
          (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON()),
        ),
      );
      // Beside the title where both fit, else beneath it: at the right in either case.
      assert.ok(Math.abs(label.right - row.right) <= 1, `label ends at ${label.right}, its row at ${row.right}`);
      assert.ok(label.left >= title.right - 0.5 || label.top >= title.bottom - 0.5, `label ${JSON.stringify(label)} overlaps the title ${JSON.stringify(title)}`);
      await card.screenshot({ path: join(artifacts, `health-band-${viewport.width}.png`) });
    },
  })),
  {
    name: "turn-count widget in its 240 x 190 window: band, bar, age, hide refused outside the shell",
    slug: "widget-turn-count",
    allowConsoleErrors: [/^Failed to hide widget:/, /^Failed to start widget drag:/],
    async run({ page, base, artifacts, consoleErrors }) {
      await page.setViewportSize({ width: 240, height: 190 });
      await page.goto(`${base}/#/widget/turn-count`);
      await visible(page.getByText("NOMINAL"));
      assert.equal(await page.getByTestId("health-count").textContent(), "3");
      await visible(page.getByText("2m ago"));
      await visible(page.getByText("tool uses since last documentation pass"));
      const frame = await page.getByTestId("widget-frame").boundingBox();
      assert.deepEqual([frame.width, frame.height], [240, 190]);
      assert.equal(await page.evaluate(() => document.documentElement.scrollHeight <= innerHeight), true, "nothing overflows");
      await page.getByRole("button", { name: "Hide widget" }).hover();
      await visible(page.getByRole("tooltip").getByText("Hide widget"));
      await settled(page.getByRole("tooltip"));
      await page.screenshot({ path: join(artifacts, "widget-turn-count.png") });
      await page.getByRole("button", { name: "Hide widget" }).click();
      await eventually(() => consoleErrors.some((t) => t.startsWith("Failed to hide widget:")), "the refused hide is logged");
      await page.getByText("tool uses since last documentation pass").dispatchEvent("mousedown", { button: 0 });
      await eventually(() => consoleErrors.some((t) => t.startsWith("Failed to start widget drag:")), "the refused drag is logged");
    },
  },
  {
    name: "hook-status widget in its 240 x 120 window: one dot per sample hook",
    slug: "widget-hook-status",
    async run({ page, base, artifacts }) {
      await page.setViewportSize({ width: 240, height: 120 });
      await page.goto(`${base}/#/widget/hook-status`);
      await visible(page.getByText("SessionStart"));
      const statuses = await page.locator("li[data-status]").evaluateAll((items) => items.map((li) => li.dataset.status));
      assert.deepEqual(statuses, ["success", "success", "success", "idle", "success"]);
      await page.screenshot({ path: join(artifacts, "widget-hook-status.png") });
    },
  },
  {
    name: "quick-actions widget in its 240 x 140 window: the three actions, usable again after running",
    slug: "widget-quick-actions",
    async run({ page, base, artifacts }) {
      await page.setViewportSize({ width: 240, height: 140 });
      await page.goto(`${base}/#/widget/quick-actions`);
      for (const name of ["Document Now", "Reset Count", "Refresh"]) {
        const button = page.getByRole("button", { name });
        await button.click();
        await page.waitForFunction((name) => [...document.querySelectorAll("button")].find((b) => b.textContent === name)?.disabled === false, name);
      }
      const box = await page.getByRole("button", { name: "Refresh" }).boundingBox();
      assert.ok(box.y + box.height <= 140, "the last button fits in the window");
      await page.screenshot({ path: join(artifacts, "widget-quick-actions.png") });
    },
  },
  {
    name: "mascot widget in its 140 x 160 window: 80 px mascot and the critical caption at 25 turns",
    slug: "widget-bramm",
    async run({ page, base, artifacts }) {
      await installBridge(page, { get_turn_count: { count: 25, activeSessions: 1, lastDocumentedAt: null } }, "widget-bramm");
      await page.setViewportSize({ width: 140, height: 160 });
      await page.goto(`${base}/#/widget/bramm`);
      await mascotLoaded(page);
      await visible(page.getByText("DOC NOW!"));
      const body = await page.getByRole("img", { name: "Bramm" }).boundingBox();
      assert.equal(Math.round(body.width), 80);
      assert.equal(await page.locator("[data-testid=mascot-sparks] circle").count(), 6);
      await page.getByText("DOC NOW!").dispatchEvent("mousedown", { button: 0 });
      await page.waitForFunction(() => window.__E2E_CALLS__.some((c) => c.cmd === "plugin:window|start_dragging"));
      assert.deepEqual(await callsOf(page, "plugin:window|start_dragging"), [{ label: "widget-bramm" }]);
      await settled(page.getByTestId("mascot-caption"));
      await page.screenshot({ path: join(artifacts, "widget-bramm.png") });
    },
  },
  {
    name: "the mascot's three images fill the parts of their squares that the layer placements expect",
    slug: "mascot-images",
    async run({ page, base }) {
      await page.goto(`${base}/#/widget/bramm`);
      // Each image as the page loaded it, decoded at full size: the box of its opaque pixels (alpha
      // at least half) in percent of the square.
      const boxes = await page.evaluate(async () => {
        const found = {};
        const deadline = Date.now() + 5000;
        while (Object.keys(found).length < 3 && Date.now() < deadline) {
          for (const entry of performance.getEntriesByType("resource")) {
            const layer = /bramm-idle-(body|ears|tail)/.exec(entry.name)?.[1];
            if (layer) found[layer] = entry.name;
          }
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        const boxes = {};
        for (const [layer, url] of Object.entries(found)) {
          const image = new Image();
          image.src = url;
          await image.decode();
          const canvas = document.createElement("canvas");
          canvas.width = image.naturalWidth;
          canvas.height = image.naturalHeight;
          const ctx = canvas.getContext("2d");
          ctx.drawImage(image, 0, 0);
          const { data, width, height } = ctx.getImageData(0, 0, canvas.width, canvas.height);
          let [left, top, right, bottom] = [width, height, 0, 0];
          for (let y = 0; y < height; y++)
            for (let x = 0; x < width; x++)
              if (data[4 * (y * width + x) + 3] >= 128) {
                left = Math.min(left, x);
                right = Math.max(right, x + 1);
                top = Math.min(top, y);
                bottom = Math.max(bottom, y + 1);
              }
          boxes[layer] = { size: [width, height], box: [left / width, right / width, top / height, bottom / height].map((v) => 100 * v) };
        }
        return boxes;
      });
      // Across from, to; down from, to (percent), as the layer table places them.
      const expected = { body: [26, 74, 7, 94], ears: [13, 87, 28, 72], tail: [28, 72, 10, 90] };
      for (const [layer, want] of Object.entries(expected)) {
        assert.ok(boxes[layer], `the page did not load the ${layer} image`);
        assert.deepEqual(boxes[layer].size, [1024, 1024], `${layer} image size`);
        const got = boxes[layer].box;
        assert.ok(
          got.every((v, i) => Math.abs(v - want[i]) <= 1.5),
          `${layer} fills ${got.map((v) => v.toFixed(1)).join(", ")} % (across from, to; down from, to), not about ${want.join(", ")}`,
        );
      }
    },
  },
  {
    name: "the mascot's layers are held at the size they are shown and look like the images scaled to it",
    slug: "mascot-layers",
    async run({ page, base }) {
      await page.setViewportSize({ width: 140, height: 160 });
      await page.goto(`${base}/#/widget/bramm`);
      await mascotLoaded(page);
      const layers = await page.evaluate(async () => {
        const urls = {};
        for (const entry of performance.getEntriesByType("resource")) {
          const layer = /bramm-idle-(body|ears|tail)/.exec(entry.name)?.[1];
          if (layer) urls[layer] = entry.name;
        }
        const result = {};
        for (const canvas of document.querySelectorAll("[data-testid=mascot] canvas")) {
          const layer = canvas.dataset.layer;
          const [width, height] = [canvas.offsetWidth, canvas.offsetHeight]; // untransformed
          // The reference: the image drawn by the browser at the same size, with the body's
          // shadow as the style sheet's filter draws it.
          const image = new Image();
          image.src = urls[layer];
          await image.decode();
          const reference = document.createElement("canvas");
          reference.width = canvas.width;
          reference.height = canvas.height;
          const ctx = reference.getContext("2d");
          ctx.imageSmoothingQuality = "high";
          if (layer === "body") ctx.filter = "drop-shadow(0 10px 8px rgb(0 0 0 / 0.04)) drop-shadow(0 4px 3px rgb(0 0 0 / 0.1))";
          ctx.drawImage(image, 0, 0, canvas.width, canvas.width);
          const drawn = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
          const wanted = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
          let sum = 0;
          for (let i = 0; i < drawn.length; i++) sum += Math.abs(drawn[i] - wanted[i]);
          result[layer] = { css: [width, height], pixels: [canvas.width, canvas.height], meanDifference: sum / drawn.length };
        }
        return result;
      });
      const edges = { tail: 32, ears: 43, body: 80 }; // 40 %, 54 % and all of 80 px, as laid out
      for (const [layer, edge] of Object.entries(edges)) {
        const { css, pixels, meanDifference } = layers[layer];
        assert.equal(css[0], edge, `${layer} shows ${css[0]} px wide`);
        assert.equal(pixels[0], Math.round(edge), `${layer} is held ${pixels[0]} px wide for ${edge} CSS px`);
        assert.ok(meanDifference < 1.5, `${layer} differs from the image scaled to it by ${meanDifference.toFixed(2)} a channel`);
      }
    },
  },
  {
    name: "selector in its 460 x 400 window: cards, add panel validation, import from a sample folder",
    slug: "selector",
    async run({ page, base, artifacts }) {
      await page.setViewportSize({ width: 460, height: 400 });
      await page.goto(`${base}/#/selector`);
      const card = await visible(page.getByRole("button", { name: /^TavrickBRAMM.*online/ }));
      assert.match(await card.textContent(), /Desktop companion/);
      await page.screenshot({ path: join(artifacts, "selector.png") });

      await page.getByRole("button", { name: /Add Project/ }).click();
      const name = page.getByPlaceholder("Project name");
      assert.equal(await name.evaluate((el) => el === document.activeElement), true, "the name has the focus");
      await page.getByRole("button", { name: "Create", exact: true }).click();
      await visible(page.getByText("Name, ID, and directory are required."));
      await name.fill("Hello, World!");
      assert.equal(await page.getByPlaceholder("project-id (auto-generated)").inputValue(), "hello-world");
      await name.press("Enter");
      await page.screenshot({ path: join(artifacts, "selector-create.png") });

      await page.getByRole("button", { name: "Import Existing" }).click();
      await gone(page.getByText("Name, ID, and directory are required."));
      await visible(page.getByText("8 sessions — last modified 2026-03-30"));
      await page.getByText("/home/dev/src/tavrickbramm").click();
      assert.equal(await page.getByPlaceholder("Project name").inputValue(), "Tavrickbramm");
      assert.equal(await page.getByPlaceholder("Short description").inputValue(), "Imported from /home/dev/src/tavrickbramm (8 sessions)");
      await page.screenshot({ path: join(artifacts, "selector-import.png") });
      await page.getByRole("button", { name: "Import", exact: true }).click();
      await gone(page.getByTestId("add-panel"));
      await visible(page.getByRole("button", { name: /Add Project/ }));
    },
  },
  {
    name: "selector through a stand-in bridge: picking answers the request, a refusal shows in the box",
    slug: "selector-bridge",
    async run({ page, base, artifacts }) {
      const entry = (id, name) => ({ id, name, directory: `/home/dev/${id}`, claudeMd: "", description: `${name} work`, progressFile: "", requireDocumentation: true, tags: [] });
      await installBridge(
        page,
        {
          get_projects: { projects: [entry("alpha", "Alpha"), entry("beta", "Beta")], defaults: {} },
          select_project: { error: "select_project: failed to write tauri-selection: Permission denied" },
        },
        "project-selector",
      );
      await page.setViewportSize({ width: 460, height: 400 });
      await page.goto(`${base}/#/selector`);
      await (await visible(page.getByRole("button", { name: /^Beta/ }))).click();
      await visible(page.getByText("select_project: failed to write tauri-selection: Permission denied"));
      await page.getByRole("button", { name: "Decline" }).click();
      await page.waitForFunction(() => window.__E2E_CALLS__.filter((c) => c.cmd === "select_project").length === 2);
      assert.deepEqual(await callsOf(page, "select_project"), [{ id: "beta" }, { id: "__decline__" }]);
      await page.getByText("TavrickBRAMM — Project Selector").dispatchEvent("mousedown", { button: 0 });
      await page.waitForFunction(() => window.__E2E_CALLS__.some((c) => c.cmd === "plugin:window|start_dragging"));
      await page.screenshot({ path: join(artifacts, "selector-error.png") });
    },
  },
  {
    name: "selector at 460 x 400: the error box of an incomplete or refused create or import is scrolled into view",
    slug: "selector-error-in-view",
    async run({ page, base, artifacts }) {
      const target = "C:\\Users\\dev\\source\\repos\\TavrickBrammDesktopCompanion\\.vennok\\core\\product-overview.md";
      const REFUSED_OVERWRITE =
        `scaffold_project: refusing to overwrite existing file '${target}' - the target directory already contains files that ` +
        "differ from what would be generated. Choose an empty or new directory, or move the existing file aside first. No files were changed.";
      await installBridge(
        page,
        {
          get_projects: { projects: [projectEntry("alpha", "Alpha")], defaults: {} },
          scaffold_project: { error: REFUSED_OVERWRITE },
          scan_claude_sessions: [{ directoryHash: "-home-dev-beta", workingDir: "/home/dev/beta", sessionCount: 2, lastModified: "2026-04-25" }],
          import_session: { error: "import_session: project with ID 'beta' already exists" },
        },
        "project-selector",
      );
      await page.setViewportSize({ width: 460, height: 400 });
      await page.goto(`${base}/#/selector`);
      await (await visible(page.getByRole("button", { name: /Add Project/ }))).click();
      const errorInView = async (text, shot) => {
        const box = await visible(page.getByRole("alert").filter({ hasText: text }));
        await eventually(
          () =>
            box.evaluate((el) => {
              const area = el.parentElement.getBoundingClientRect();
              const own = el.getBoundingClientRect();
              const sideways = el.parentElement.scrollWidth - el.parentElement.clientWidth;
              return own.top >= area.top - 0.5 && own.bottom <= area.bottom + 0.5 && own.right <= area.right + 0.5 && sideways === 0;
            }),
          `the error box "${text}" is out of view`,
        );
        await page.screenshot({ path: join(artifacts, shot) });
      };

      await page.getByRole("button", { name: "Create", exact: true }).click();
      await errorInView("Name, ID, and directory are required.", "selector-error-required.png");
      await page.getByPlaceholder("Project name").fill("TavrickBramm Desktop Companion");
      await page.getByPlaceholder("Directory path (e.g. ~/Projects/my-app)").fill("C:\\Users\\dev\\source\\repos\\TavrickBrammDesktopCompanion");
      await page.getByRole("button", { name: "Create", exact: true }).click();
      await errorInView("refusing to overwrite existing file", "selector-error-create.png");

      await page.getByRole("button", { name: "Import Existing" }).click();
      await (await visible(page.getByText("/home/dev/beta"))).click();
      await page.getByRole("button", { name: "Import", exact: true }).click();
      await errorInView("import_session: project with ID 'beta' already exists", "selector-error-import.png");
    },
  },
  {
    name: "selector at 460 x 400: a long unbroken description wraps inside its card, nothing scrolls sideways",
    slug: "selector-long-description",
    async run({ page, base, artifacts }) {
      const description = "C:\\Users\\dev\\source\\repos\\TavrickBrammDesktopCompanion\\ImportedFromTheOldWorkstationWithEveryHookScript";
      await installBridge(
        page,
        { get_projects: { projects: [projectEntry("alpha", "Alpha", { description }), projectEntry("beta", "Beta")], defaults: {} } },
        "project-selector",
      );
      await page.setViewportSize({ width: 460, height: 400 });
      await page.goto(`${base}/#/selector`);
      const text = await visible(page.getByText(description));
      const look = await text.evaluate((el) => {
        const card = el.closest("button");
        const area = card.parentElement.parentElement;
        const box = (node) => node.getBoundingClientRect().toJSON();
        return { text: box(el), card: box(card), sideways: area.scrollWidth - area.clientWidth, hidden: el.scrollWidth - el.clientWidth };
      });
      assertInside(look.text, look.card, "the description");
      assert.equal(look.hidden, 0, "the whole description shows");
      assert.equal(look.sideways, 0, "the content area does not scroll sideways");
      await page.screenshot({ path: join(artifacts, "selector-long-description.png") });
    },
  },
  {
    name: "selector at 460 x 400: a long name and a long folder wrap whole in their card, the pill stays at the top right",
    slug: "selector-long-name",
    async run({ page, base, artifacts }) {
      const name = "Kestrel Data Pipeline Migration to the New Warehouse Cluster";
      const directory =
        "/home/dev/Client Work/Kestrel Pipeline Migration/KestrelDataPipelineMigrationToTheNewWarehouseClusterWithEveryHookScriptKept";
      await installBridge(
        page,
        { get_projects: { projects: [projectEntry("kestrel", name, { directory }), projectEntry("beta", "Beta")], defaults: {} } },
        "project-selector",
      );
      await page.setViewportSize({ width: 460, height: 400 });
      await page.goto(`${base}/#/selector`);
      const card = await visible(page.getByRole("button", { name: /^Kestrel/ }));
      await visible(card.getByText(directory, { exact: true }));
      const short = await visible(page.getByRole("button", { name: /^Beta/ }));

      assert.deepEqual(await page.evaluate(cutTexts, { kestrel: await card.elementHandle() }), [], "every text of the card shows whole");
      const look = await card.evaluate(
        (el, { name, directory }) => {
          const find = (text) => [...el.querySelectorAll("*")].find((node) => node.textContent === text && node.children.length === 0);
          const lines = (node) => {
            const range = document.createRange();
            range.selectNodeContents(node);
            return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
          };
          const texts = Object.fromEntries(
            Object.entries({ name, directory }).map(([key, text]) => {
              const node = find(text);
              const style = getComputedStyle(node);
              return [key, { lines: lines(node), hidden: node.scrollWidth - node.clientWidth, textOverflow: style.textOverflow, overflowX: style.overflowX, box: node.getBoundingClientRect().toJSON() }];
            }),
          );
          const pill = [...el.querySelectorAll("span")].find((node) => node.textContent.trim() === "online");
          const row = pill.parentElement.getBoundingClientRect().toJSON();
          const area = el.parentElement.parentElement;
          return { texts, pill: pill.getBoundingClientRect().toJSON(), row, sideways: area.scrollWidth - area.clientWidth };
        },
        { name, directory },
      );
      for (const [key, text] of Object.entries(look.texts)) {
        assert.ok(text.lines > 1, `the ${key} wraps onto more than one line: ${JSON.stringify(text)}`);
        assert.equal(text.hidden, 0, `the whole ${key} shows`);
        assert.notEqual(text.textOverflow, "ellipsis", `the ${key} is not cut with an ellipsis`);
        assert.equal(text.overflowX, "visible", `the ${key} hides no overflow`);
      }
      assert.equal(look.sideways, 0, "the content area does not scroll sideways");
      assert.ok(Math.abs(look.pill.top - look.texts.name.box.top) <= 3, `the pill is level with the name's first line: ${JSON.stringify({ pill: look.pill, name: look.texts.name.box })}`);
      assert.ok(Math.abs(look.pill.right - look.row.right) <= 0.5 && look.pill.left >= look.texts.name.box.right, `the pill sits at the right of the name: ${JSON.stringify(look)}`);
      const shortPill = await short.getByText("online").evaluate((el) => el.getBoundingClientRect().toJSON());
      assert.deepEqual(
        [look.pill.width, look.pill.height],
        [shortPill.width, shortPill.height],
        "the pill keeps the size it has beside a short name (it neither shrinks nor wraps)",
      );
      await page.screenshot({ path: join(artifacts, "selector-long-name.png") });
    },
  },
  {
    name: "ledger in sample data: trend chart with the threshold line, filters, hovered details",
    slug: "ledger",
    async run({ page, base, artifacts }) {
      await page.goto(`${base}/#/ledger`);
      await confirmWizard(page);
      await waitForFrame(page);
      await visible(page.getByRole("heading", { name: "Workshop Ledger" }));
      await visible(page.getByText("8 of 8 entries"));
      const chart = page.getByTestId("session-trend");
      await page.waitForFunction(() => document.querySelectorAll("[data-testid=session-trend] .recharts-line-dot").length === 5);
      assert.equal(await chart.locator(".recharts-reference-line line").count(), 1, "22 turns bring in the threshold line");
      const ticks = await chart.locator(".recharts-xAxis .recharts-cartesian-axis-tick-value").allTextContents();
      assert.equal(ticks.length, 5);
      for (const tick of ticks) assert.match(tick, /^\d{1,2}:\d\d$/);
      const height = await chart.locator(".recharts-wrapper").evaluate((el) => el.getBoundingClientRect().height);
      assert.equal(Math.round(height), 100);
      await visible(page.getByText("Documentation threshold"));

      await page.getByRole("button", { name: "Docs" }).click();
      await page.getByRole("button", { name: "Warnings" }).click();
      await visible(page.getByText("2 of 8 entries"));
      await page.waitForFunction(() => document.querySelectorAll("[data-testid=ledger-row]").length === 2);
      const types = await page.getByTestId("ledger-row").evaluateAll((rows) => rows.map((r) => r.dataset.type));
      assert.deepEqual(types, ["warning", "doc"]);
      await page.getByText("Turn count: 25").hover();
      await visible(page.getByText("HARD WARNING — document before continuing"));
      await visible(page.getByText("Type: warning"));
      await settled(page.getByTestId("ledger-detail").filter({ hasText: "Type: warning" }));
      await page.screenshot({ path: join(artifacts, "ledger-filtered.png") });

      await page.getByRole("button", { name: "Docs" }).click();
      await page.getByRole("button", { name: "Warnings" }).click();
      await visible(page.getByText("8 of 8 entries"));
      await page.getByText("Session started").hover();
      await visible(page.getByText("Project: tavrickbramm"));
      await settled(page.getByTestId("ledger-detail").filter({ hasText: "Project: tavrickbramm" }));
      await page.screenshot({ path: join(artifacts, "ledger.png") });
    },
  },
  {
    name: "ledger through a stand-in bridge: low counts leave the threshold out, one point is one dot",
    slug: "ledger-trend",
    async run({ page, base, artifacts }) {
      const answers = {
        get_features: CONFIGURED,
        get_activity_log: [],
        get_session_trend: [
          { timestamp: "2026-03-25T18:00:00Z", count: 12 },
          { timestamp: "2026-03-26T18:00:00Z", count: 8 },
          { timestamp: "2026-03-27T18:00:00Z", count: 14 },
        ],
      };
      await installBridge(page, answers);
      await page.goto(`${base}/#/ledger`);
      await waitForFrame(page);
      await visible(page.getByText("0 of 0 entries"));
      await page.waitForFunction(() => document.querySelectorAll("[data-testid=session-trend] .recharts-line-dot").length === 3);
      assert.equal(await page.locator("[data-testid=session-trend] .recharts-reference-line").count(), 0);
      const ticks = await page.locator(".recharts-xAxis .recharts-cartesian-axis-tick-value").allTextContents();
      assert.equal(new Set(ticks).size, 1, "the same time of day on three days gives one label");
      await page.screenshot({ path: join(artifacts, "ledger-low.png") });
    },
  },
  {
    name: "ledger with a one-point trend and an unreadable log",
    slug: "ledger-one-point",
    async run({ page, base }) {
      await installBridge(page, {
        get_features: CONFIGURED,
        get_activity_log: [{ id: "1", type: "alarm", title: "Unknown kind" }, "loose text"],
        get_session_trend: [{ timestamp: "2026-03-25T18:00:00Z", count: 9 }],
      });
      await page.goto(`${base}/#/ledger`);
      await waitForFrame(page);
      await visible(page.getByText("2 of 2 entries"));
      await visible(page.getByText("Unknown kind"));
      await page.waitForFunction(() => document.querySelectorAll("[data-testid=session-trend] .recharts-line-dot").length === 1);
      const paths = await page.locator("[data-testid=session-trend] .recharts-line-curve").evaluateAll((els) => els.map((el) => el.getAttribute("d") ?? ""));
      assert.ok(paths.every((d) => !/[LC]/.test(d)), `no line segment for one point (${paths})`);
      await page.getByRole("button", { name: "Hooks" }).click();
      await visible(page.getByText("0 of 2 entries"));
    },
  },
  {
    name: "ledger at 900 x 640: a long unbroken title wraps, every timestamp stays in view, an empty title keeps its row",
    slug: "ledger-long-title",
    async run({ page, base, artifacts }) {
      const entries = [
        { id: "1", timestamp: "2026-04-25 09:14:03", type: "hook", title: "/home/dev/src/tavrickbramm/.claude/hooks/post_tool_use/append_activity_log_and_bump_the_turn_counter_then_write_the_trend.sh", detail: "exit 0" },
        { id: "2", timestamp: "2026-04-25 09:15:10", type: "doc", title: "", detail: "written without a title" },
        { id: "3", timestamp: "2026-04-25 09:16:00", type: "system", title: "Session started", detail: "" },
      ];
      await installBridge(page, { get_features: CONFIGURED, get_activity_log: entries, get_session_trend: [] });
      await page.setViewportSize({ width: 900, height: 640 });
      await page.goto(`${base}/#/ledger`);
      await waitForFrame(page);
      await visible(page.getByText("3 of 3 entries"));
      const rows = page.getByTestId("ledger-row");
      for (let i = 0; i < entries.length; i++) await settled(rows.nth(i));
      const look = await rows.evaluateAll((items) => {
        const list = items[0].closest("[data-radix-scroll-area-viewport]");
        const box = (node) => node.getBoundingClientRect().toJSON();
        return {
          list: box(list),
          sideways: list.scrollWidth - list.clientWidth,
          rows: items.map((row) => ({ row: box(row), stamp: box(row.querySelector(".font-mono")), height: row.getBoundingClientRect().height })),
        };
      });
      assert.equal(look.sideways, 0, "the list does not scroll sideways");
      look.rows.forEach(({ stamp }, i) => assertInside(stamp, look.list, `timestamp of row ${i + 1}`));
      assert.equal(look.rows[1].height, look.rows[2].height, "the row with an empty title is as tall as a one-line row");
      await page.screenshot({ path: join(artifacts, "ledger-long-title.png") });
    },
  },
  {
    name: "memory browser in sample data: grouped fragments, staleness, a fragment's preview",
    slug: "memory",
    async run({ page, base, artifacts }) {
      await page.goto(`${base}/`);
      await confirmWizard(page);
      await waitForFrame(page);
      await page.getByRole("link", { name: "Memory" }).click();
      await visible(page.getByRole("heading", { name: "Selective Memory" }));
      await visible(page.getByText("13 fragments · 7,217 tokens"));
      const groups = await page.getByRole("group").evaluateAll((els) => els.map((el) => el.getAttribute("aria-label")));
      assert.deepEqual(groups, ["core", "active", "learned", "reference"]);
      assert.equal(await page.getByText(/\d+d stale/).count(), 13, "every sample fragment is older than five days");
      await visible(page.getByText("Select a fragment to preview"));

      await page.getByRole("button", { name: /playbook\.md/ }).click();
      await visible(page.getByText("learned/playbook.md", { exact: true }));
      await visible(page.getByRole("list", { name: "Tags" }).getByText("procedures"));
      const preview = page.getByTestId("fragment-preview");
      await page.waitForFunction(() => document.querySelector("[data-testid=fragment-preview]")?.textContent.startsWith("# Mock Fragment"));
      assert.match(await preview.textContent(), /^# Mock Fragment\n\n/, "the raw Markdown, line breaks kept");
      await settled(preview);
      await page.screenshot({ path: join(artifacts, "memory.png") });
    },
  },
  {
    name: "memory browser through a stand-in bridge: no active project",
    slug: "memory-bridge",
    async run({ page, base, artifacts }) {
      await installBridge(page, {
        get_features: CONFIGURED,
        get_hook_status: { hooks: [], activeProject: null },
        get_projects: { projects: [], defaults: {} },
      });
      await page.goto(`${base}/#/memory`);
      await waitForFrame(page);
      await visible(page.getByText("No active project selected"));
      await visible(page.getByText("Select a project to browse its .vennok selective-memory fragments."));
      await page.screenshot({ path: join(artifacts, "memory-empty.png") });
    },
  },
  {
    name: "memory browser at 900 x 640: a long fragment name is cut with an ellipsis and every chevron stays in the half",
    slug: "memory-long-name",
    async run({ page, base, artifacts }) {
      await memoryWithLongNames(page, base);
      const name = await visible(page.getByText(LONG_FRAGMENT.split("/")[1], { exact: true }));
      const look = await name.evaluate((el) => {
        const half = el.closest("[data-radix-scroll-area-viewport]");
        const box = (node) => node.getBoundingClientRect().toJSON();
        return {
          half: box(half),
          sideways: half.scrollWidth - half.clientWidth,
          cut: el.scrollWidth > el.clientWidth && getComputedStyle(el).textOverflow === "ellipsis",
          buttons: [...half.querySelectorAll("button")].map((button) => ({ button: box(button), chevron: box(button.lastElementChild) })),
        };
      });
      assert.ok(look.cut, "the long name is cut with an ellipsis");
      assert.equal(look.sideways, 0, "the list does not scroll sideways");
      assert.equal(look.buttons.length, 3);
      for (const [i, { button, chevron }] of look.buttons.entries()) {
        assertInside(button, look.half, `fragment button ${i + 1}`);
        assertInside(chevron, look.half, `chevron ${i + 1}`);
        assert.ok(chevron.width > 0, `chevron ${i + 1} is drawn`);
      }
      await page.screenshot({ path: join(artifacts, "memory-long-name.png") });
    },
  },
  {
    name: "memory browser at 900 x 640: a preview line with a long URL wraps inside its half",
    slug: "memory-long-url",
    async run({ page, base, artifacts }) {
      await memoryWithLongNames(page, base);
      await (await visible(page.getByRole("button", { name: /session-digest/ }))).click();
      await page.waitForFunction(() => document.querySelector("[data-testid=fragment-preview]")?.textContent.includes("what-was-decided"));
      const preview = page.getByTestId("fragment-preview");
      await settled(preview);
      const look = await preview.evaluate((el) => {
        const half = el.closest("[data-radix-scroll-area-viewport]");
        const text = el.firstChild;
        const end = text.textContent.indexOf("and-why") + "and-why".length;
        const range = document.createRange();
        range.setStart(text, end - 3);
        range.setEnd(text, end);
        const box = (node) => node.getBoundingClientRect().toJSON();
        return { half: box(half), preview: box(el), urlEnd: range.getBoundingClientRect().toJSON(), sideways: half.scrollWidth - half.clientWidth };
      });
      assertInside(look.preview, look.half, "the preview");
      assertInside(look.urlEnd, look.half, "the end of the URL");
      assert.equal(look.sideways, 0, "the preview does not scroll sideways");
      await page.screenshot({ path: join(artifacts, "memory-long-url.png") });
    },
  },
  ...[
    { kind: "hyphenated", folder: "imported-from-the-old-workstation-2026-04-25" },
    { kind: "unbroken", folder: "ImportedFromTheOldWorkstationWithEveryHookScript" },
  ].map(({ kind, folder }) => ({
    name: `memory browser at 900 x 640: a long ${kind} folder heading keeps its folder icon at full size and stays in its half`,
    slug: `memory-long-folder-${kind}`,
    async run({ page, base, artifacts }) {
      await memoryWithLongNames(page, base, [
        { path: `${folder}/handover.md`, tags: [], priority: "on-demand", sizeTokens: 120, weight: 1, lastModified: "2026-04-25" },
      ]);
      const heading = await visible(page.getByRole("group", { name: folder }).locator("p").first());
      const look = await heading.evaluate((el) => {
        const half = el.closest("[data-radix-scroll-area-viewport]");
        const box = (node) => node.getBoundingClientRect().toJSON();
        const range = document.createRange();
        range.selectNodeContents(el);
        return {
          half: box(half),
          heading: box(el),
          text: range.getBoundingClientRect().toJSON(),
          icons: [...half.querySelectorAll("[role=group] > p > svg")].map((svg) => [Math.round(svg.getBoundingClientRect().width), Math.round(svg.getBoundingClientRect().height)]),
          sideways: half.scrollWidth - half.clientWidth,
        };
      });
      assert.deepEqual(look.icons, [[12, 12], [12, 12], [12, 12]], "every folder icon at 12 x 12 px");
      assertInside(look.text, look.half, "the folder heading");
      assert.equal(look.sideways, 0, "the list does not scroll sideways");
      await page.screenshot({ path: join(artifacts, `memory-long-folder-${kind}.png`) });
    },
  })),
  ...[
    {
      window: "selector",
      label: "project-selector",
      hash: "#/selector",
      answers: { get_projects: { projects: { alpha: projectEntry("alpha", "Alpha") }, defaults: {} } },
      trigger: async () => {},
    },
    {
      window: "main",
      label: "main",
      hash: "#/memory",
      answers: {
        get_features: CONFIGURED,
        get_hook_status: { hooks: [], activeProject: "alpha" },
        get_projects: { projects: [projectEntry("alpha", "Alpha")], defaults: {} },
        get_memory_fragments: [{ path: "core/identity.md", priority: "always", sizeTokens: 412, weight: 1, lastModified: "2026-04-25" }],
        read_fragment: "# Identity",
      },
      trigger: async (page) => {
        await waitForFrame(page);
        await (await visible(page.getByRole("button", { name: /identity\.md/ }))).click();
      },
    },
  ].map(({ window: which, label, hash, answers, trigger }) => ({
    name: `${which} window: a view that throws on odd data shows a short message and a reload button`,
    slug: `error-boundary-${which}`,
    allowConsoleErrors: [/^TypeError: /],
    async run({ page, base, artifacts, consoleErrors }) {
      await installBridge(page, answers, label);
      await page.goto(`${base}/${hash}`);
      await trigger(page);
      await visible(page.getByText("Something went wrong in this window."));
      await eventually(() => consoleErrors.some((text) => text.startsWith("TypeError: ")), "the error is kept in the console");
      await page.screenshot({ path: join(artifacts, `error-boundary-${which}.png`) });
      await page.evaluate(() => (window.__beforeReload = true));
      await Promise.all([page.waitForEvent("load"), page.getByRole("button", { name: "Reload" }).click()]);
      assert.equal(await page.evaluate(() => window.__beforeReload), undefined, "the page was loaded again");
    },
  })),
  {
    name: "the page links only the icon that the build ships",
    slug: "favicon",
    async run({ page, base, requests }) {
      await page.goto(`${base}/#/selector`);
      await visible(page.getByText("TavrickBRAMM — Project Selector"));
      const links = await page.locator("link[rel~=icon]").evaluateAll((els) => els.map((el) => el.getAttribute("href")));
      // A file the build does not have would come back as the page itself (text/html).
      const icons = await Promise.all(
        links.map(async (href) => ({ href, type: (await fetch(new URL(href, base))).headers.get("content-type") })),
      );
      assert.deepEqual(icons, [{ href: "/favicon.ico", type: "image/x-icon" }]);
      assert.ok(!requests.includes("/favicon.svg"), `requested: ${requests.join(", ")}`);
    },
  },
];
