#!/usr/bin/env bash
# The mascot's endless motion in the real WebKitGTK page, driven through WebKitWebDriver (the test
# host): at 30 turns, in the dashboard and in the mascot widget, every loop is an animation that
# the engine runs without end (tail, ears, body, halo, nine strokes, eight sparks; the header's
# dot and band label on the dashboard), the spark's radius and the stroke's drawn length move as
# their keyframes say, and over a second no script writes a style or attribute of the figure.
source "$(dirname "$0")/lib.sh"
app_setup
[ -x "$HOST" ] || die "$HOST is not built"
bash "$(dirname "$0")/../../tools/demo-fixture.sh" "$BRAMM_HOME" "$WORK/projects"
bash "$(dirname "$0")/../../tools/hook-standin.sh" --dir "$BRAMM_HOME" --turns 30 >/dev/null

start_webdriver
sid=$(wd start "$HOST") || die "no WebDriver session"
wait_for 20 has_window TavrickBRAMM || die "the dashboard window did not appear"

# One line that says what runs on the figure, once the storm is up and the entrance is over.
read -r -d '' check <<'JS' || true
const kind = (el) =>
  el.dataset.layer ?? el.dataset.testid ?? (el.closest("[data-testid=mascot-lightning]") ? "strokes" : el.closest("[data-testid=mascot-sparks]") ? "sparks" : el.tagName);
// The boot splash runs endless pulses of its own while it is up; a starved page can end every
// entrance before the splash's timers run, so wait until the splash is gone.
const ready = () =>
  !document.querySelector("[data-testid=boot-splash]") &&
  document.querySelectorAll("[data-testid=mascot-sparks] circle").length === 8 &&
  document.getAnimations().every((a) => a.effect.getTiming().iterations === Infinity);
const report = () => {
  const animations = document.getAnimations();
  const counts = {};
  for (const a of animations) counts[kind(a.effect.target)] = (counts[kind(a.effect.target)] ?? 0) + 1;
  const endless = animations.every((a) => a.playState === "running" && a.effect.getTiming().iterations === Infinity);
  // Each held at a point of its cycle: the spark at half its period, the stroke at a tenth.
  const at = (el, fraction, read) => {
    const [a] = el.getAnimations();
    const { delay, duration } = a.effect.getTiming();
    a.pause();
    a.currentTime = delay + fraction * duration;
    const value = read(el);
    a.play();
    return value;
  };
  const spark = at(document.querySelector("[data-testid=mascot-sparks] circle"), 0.5, (el) => el.getBBox().width.toFixed(2));
  const stroke = at(document.querySelector("[data-testid=mascot-lightning] path"), 0.1, (el) =>
    [getComputedStyle(el).strokeDashoffset, getComputedStyle(el).opacity].join(" "));
  const figure = document.querySelector("[data-testid=mascot]");
  const tail = figure.querySelector("[data-layer=tail]");
  let writes = 0;
  const observer = new MutationObserver((records) => (writes += records.length));
  observer.observe(figure, { attributes: true, childList: true, subtree: true });
  const angles = new Set();
  const started = performance.now();
  const frame = () => {
    angles.add(getComputedStyle(tail).rotate);
    if (performance.now() - started < 1000) return requestAnimationFrame(frame);
    observer.disconnect();
    const order = ["header-status-dot", "health-band", "tail", "ears", "body", "mascot-halo", "strokes", "sparks"];
    const listed = order.filter((k) => counts[k]).map((k) => `${k} ${counts[k]}`).join(", ");
    const others = Object.keys(counts).filter((k) => !order.includes(k));
    const splash = document.querySelector("[data-testid=boot-splash]");
    done(`${listed}${others.length ? "; also " + others : ""}${splash ? "; boot splash still up, " + splash.dataset.phase : ""}; ${endless ? "all endless and running" : "NOT all endless and running"}; ` +
      `spark at half its period ${spark} wide; stroke at a tenth: offset ${stroke}; ` +
      `${writes} script writes in a second; tail ${angles.size > 1 ? "moves" : "still"}`);
  };
  requestAnimationFrame(frame);
};
const deadline = Date.now() + 20000;
const wait = () => {
  if (!ready() && Date.now() < deadline) return setTimeout(wait, 100);
  try {
    report();
  } catch (error) {
    done(`cannot read the figure's motion: ${error} (${document.getAnimations().length} animations)`);
  }
};
wait();
JS

figure="tail 1, ears 2, body 2, mascot-halo 1, strokes 9, sparks 8; all endless and running; spark at half its period 5.00 wide; stroke at a tenth: offset 0.5px 0.5; 0 script writes in a second; tail moves"
expect_eq "$(wd run "$sid" main "$check")" "\"header-status-dot 1, health-band 1, $figure\"" "the dashboard's motion"
log "dashboard: every endless motion runs in the engine, none in script"

expect_eq "$(wd run "$sid" main "__BRAMM_INTERNALS__.invoke('toggle_widget', {label: 'widget-bramm'}).then(done, done)")" '"created"' "toggle_widget widget-bramm"
wait_for 10 has_window Bramm || die "no mascot widget"
expect_eq "$(wd run "$sid" widget-bramm "$check")" "\"$figure\"" "the mascot widget's motion"
log "mascot widget: every endless motion runs in the engine, none in script"

wd end "$sid" || true
