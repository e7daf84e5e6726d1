// The browser tests; each gets a fresh page. Outside the shell every load of the main window
// shows the first-run wizard, so tests that need the frame confirm it first.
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

async function confirmWizard(page, days = null) {
  const input = await visible(page.getByLabel("cleanupPeriodDays"));
  if (days !== null) await input.fill(days);
  await page.getByRole("button", { name: "Confirm & Continue" }).click();
}

async function waitForFrame(page) {
  await gone(page.getByTestId("boot-splash"));
  await visible(page.getByRole("link", { name: "Workshop Ledger" }));
}

const sidebarState = (page) => page.locator("[data-state][data-side]").getAttribute("data-state");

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
      await input.press("Enter");

      await visible(page.getByText("Retention set to 42 days"));
      await visible(page.getByTestId("boot-splash"));
      await visible(page.getByText("Waking the beast..."));
      await visible(page.getByText("IT'S ALIVE!"));
      await page.screenshot({ path: join(artifacts, "splash.png") });

      await waitForFrame(page);
      assert.equal(await sidebarState(page), "expanded");
      await visible(page.getByText("This view is not built yet."));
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
      await page.waitForTimeout(300);
      assert.equal(await footer.isVisible(), false);
      assert.equal(await page.getByText("Workshop Ledger").isVisible(), false);
      const width = await page.locator("[data-sidebar=sidebar]").evaluate((el) => el.parentElement.getBoundingClientRect().width);
      assert.equal(Math.round(width), 48);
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
      await page.waitForTimeout(600);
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
    name: "an unknown route shows the not-found page inside the frame",
    slug: "not-found",
    allowConsoleErrors: [/^404 Error: User attempted to access non-existent route: \/widget\/unknown$/],
    async run({ page, base, artifacts, consoleErrors }) {
      await page.goto(`${base}/#/widget/unknown`);
      await confirmWizard(page);
      await waitForFrame(page);
      await visible(page.getByText("Oops! Page not found"));
      assert.ok(consoleErrors.some((text) => text.includes("/widget/unknown")), "the 404 is logged");
      await page.screenshot({ path: join(artifacts, "not-found.png") });
      await page.getByRole("link", { name: "Return to Home" }).click();
      await visible(page.getByText("This view is not built yet."));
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
      for (const [hash, title] of [
        ["#/widget/turn-count", "Turn Count"],
        ["#/widget/bramm", "Bramm"],
        ["#/selector", "Project Selector"],
      ]) {
        await page.goto(`${base}/${hash}`);
        await visible(page.getByRole("heading", { name: title }));
        assert.equal(await page.getByText("First-Run Setup").count(), 0);
      }
    },
  },
];
