// The page embedded while the front end is not built: shows which view the window asked for and
// the live hook status, so that the shell can be seen working.
const root = document.getElementById("root");
const route = location.hash.replace(/^#/, "") || "/";
const shell = window.__BRAMM_INTERNALS__;

function line(tag, text) {
  const el = document.createElement(tag);
  el.textContent = text;
  root.appendChild(el);
  return el;
}

line("h1", "TavrickBRAMM");
line("p", `window ${shell ? shell.label : "(outside the shell)"} · view ${route}`);
line("p", "The front end is not built yet: run `cd ui && npm run build`.");
const out = line("pre", "…");

async function refresh() {
  if (!shell) return;
  try {
    out.textContent = JSON.stringify(await shell.invoke("get_hook_status", {}), null, 2);
  } catch (error) {
    out.textContent = String(error);
  }
}
refresh();
if (shell) shell.listen("projects-changed", refresh);
