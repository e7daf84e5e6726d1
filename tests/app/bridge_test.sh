#!/usr/bin/env bash
# The real page driven through WebKitWebDriver (the test host, the only build that allows
# automation): command round trips and errors, toggle_widget creating each window at its place,
# "projects-changed" once per burst in every window, page events, the content security policy,
# navigation away refused, and the grant refusing a window outside the six.
source "$(dirname "$0")/lib.sh"
app_setup
[ -x "$HOST" ] || die "$HOST is not built"

# A local web server that records what it is asked for (it must be asked for nothing).
web_port=$(free_port)
mkdir -p "$WORK/www"
echo 'window.__foreign = true;' >"$WORK/www/foreign.js"
echo '<p>elsewhere</p>' >"$WORK/www/page.html"
(cd "$WORK/www" && exec python3 -m http.server "$web_port" --bind 127.0.0.1) >"$WORK/www.log" 2>&1 &
PIDS+=($!)
wait_for 30 bash -c "exec 3<>/dev/tcp/127.0.0.1/$web_port" || die "the web server did not start"

start_webdriver
sid=$(wd start "$HOST") || die "no WebDriver session"
APP_PID=$(pgrep -n -f "^$HOST" || true)
run() { wd run "$sid" "$@"; }
# page LABEL JS-EXPRESSION: the value of a promise-returning expression, errors as {"err": text}.
page() { run "$1" "Promise.resolve().then(() => $2).then(v => done({ok: v}), e => done({err: e, type: typeof e}))"; }

wait_for 20 has_window TavrickBRAMM || die "the dashboard window did not appear"

# Command round trips: a value, and an error as the bare text.
expect_eq "$(page main '__BRAMM_INTERNALS__.invoke("get_retention_setting", {})')" '{"ok": 36500}' "get_retention_setting"
expect_eq "$(page main '__BRAMM__.core.invoke("get_hook_statuss")')" \
  '{"err": "Command get_hook_statuss not found", "type": "string"}' "unknown command"
expect_eq "$(page main '__BRAMM_INTERNALS__.invoke("set_retention_setting", {days: "x"})' | python3 -c 'import json,sys; v=json.load(sys.stdin); print(v["type"], v["err"].startswith("invalid args `days` for command `set_retention_setting`"))')" \
  "string True" "argument error"
log "round trips: value, unknown command and argument error as plain texts"

# Without a GPU render node the application draws without compositing, which cannot draw
# backdrop-filter; it tells the page, whose panels then take a solid fill instead of the blur.
if ! compgen -G '/dev/dri/renderD*' >/dev/null; then
  expect_eq "$(page main 'document.documentElement.getAttribute("data-render")')" '{"ok": "flat"}' "rendering path on the page"
  expect_eq "$(page main 'new Promise(r => { const look = () => { const p = document.querySelector(".brass-panel"); if (!p) return setTimeout(look, 100); const s = getComputedStyle(p); r(s.getPropertyValue("backdrop-filter") + " " + s.backgroundColor); }; look(); })')" \
    '{"ok": "none rgb(33, 27, 24)"}' "brass panel without blur"
  log "rendering: flat without a GPU, panels without blur"
fi

# toggle_widget from the dashboard creates each window at its place.
declare -A place=(["widget-turn-count"]="Turn Count|50 100 240 190" ["widget-hook-status"]="Hook Status|50 300 240 120"
  ["widget-quick-actions"]="Quick Actions|50 430 240 140" ["widget-bramm"]="Bramm|50 580 140 160"
  ["project-selector"]="Select Project|400 150 460 400")
for label in widget-turn-count widget-hook-status widget-quick-actions widget-bramm project-selector; do
  expect_eq "$(page main "__BRAMM_INTERNALS__.invoke('toggle_widget', {label: '$label'})")" '{"ok": "created"}' "toggle_widget $label"
  title=${place[$label]%%|*}
  wait_for 10 has_window "$title" || die "no window $title"
  id=$(window_id "$title")
  expect_eq "$(geometry "$id")" "${place[$label]#*|}" "$title position and size"
  is_above "$id" || die "$title is not kept above"
  expect_eq "$(frame_extents "$id")" "0, 0, 0, 0" "$title frame"
  expect_eq "$(page "$label" '__BRAMM_INTERNALS__.label + " " + location.hash')" \
    "{\"ok\": \"$label $(case $label in project-selector) echo '#/selector' ;; *) echo "#/widget/${label#widget-}" ;; esac)\"}" "$label page"
done
expect_eq "$(page main "__BRAMM_INTERNALS__.invoke('toggle_widget', {label: 'widget-bramm'})")" '{"ok": "hidden"}' "toggle_widget again"
expect_eq "$(page main "__BRAMM_INTERNALS__.invoke('toggle_widget', {label: 'widget-bram'})")" \
  '{"err": "Unknown widget '"'"'widget-bram'"'"'", "type": "string"}' "toggle_widget unknown label"
# A widget page hides its own window through the shell command.
page widget-hook-status '__BRAMM__.window.hide()' >/dev/null
wait_for 5 bash -c "! wmctrl -l | grep -q ' Hook Status$'" || die "the widget did not hide itself"
log "toggle_widget: five windows at their places, undecorated, above; hide, unknown label"

# Ten writes to projects.json within 100 ms: one "projects-changed" in every window.
for label in main widget-turn-count; do
  page $label 'new Promise(r => { window.__changes = 0; __BRAMM_INTERNALS__.listen("projects-changed", e => { window.__changes++; window.__last = e; }); r(0); })' >/dev/null
done
# The event comes once the writes have settled; on a loaded machine that can take a while. Any
# second event would follow within the settling time after the first.
heard_change() { [ "$(page "$1" 'window.__changes')" != '{"ok": 0}' ]; }
# The file's first appearance is a change of its own: let its event pass before counting.
echo '{"projects": []}' >"$BRAMM_HOME/projects.json"
wait_for 15 heard_change main || die "no projects-changed event in main when the file appeared"
wait_for 5 heard_change widget-turn-count || die "no projects-changed event in a widget when the file appeared"
sleep 1.5
for label in main widget-turn-count; do page $label 'window.__changes = 0' >/dev/null; done
python3 - "$BRAMM_HOME/projects.json" <<'PY'
import sys, time
start = time.monotonic()
for i in range(10):
    with open(sys.argv[1], "w") as f:
        f.write('{"projects": [], "n": %d}' % i)
    time.sleep(0.007)
print(f"ten writes in {1000 * (time.monotonic() - start):.0f} ms", file=sys.stderr)
PY
wait_for 15 heard_change main || die "no projects-changed event in main"
wait_for 5 heard_change widget-turn-count || die "no projects-changed event in a widget"
sleep 1.5
expect_eq "$(page main 'window.__changes')" '{"ok": 1}' "projects-changed events in main"
expect_eq "$(page widget-turn-count 'window.__changes')" '{"ok": 1}' "projects-changed events in a widget"
expect_eq "$(page main 'window.__last')" '{"ok": {"event": "projects-changed", "payload": null}}' "event shape"
# An unlistened handler hears nothing more; a page event reaches the other windows.
page widget-turn-count 'new Promise(r => { window.__heard = []; __BRAMM__.event.listen("ping", e => window.__heard.push(e.payload)); r(0); })' >/dev/null
expect_eq "$(page main '__BRAMM__.event.emit("ping", {n: 7})')" '{"ok": null}' "page emit"
heard_ping() { [ "$(page widget-turn-count 'window.__heard.length')" != '{"ok": 0}' ]; }
wait_for 10 heard_ping || die "the page event did not reach another window"
sleep 0.5
expect_eq "$(page widget-turn-count 'window.__heard')" '{"ok": [{"n": 7}]}' "page event in another window"
log "one projects-changed per burst in every window; page events"

# The policy: no script from another origin, no inline script.
expect_eq "$(page main "new Promise(r => { document.addEventListener('securitypolicyviolation', e => r(e.violatedDirective), {once: true}); const s = document.createElement('script'); s.src = 'http://127.0.0.1:$web_port/foreign.js'; document.head.appendChild(s); setTimeout(() => r('no violation'), 3000); })")" \
  '{"ok": "script-src-elem"}' "foreign script"
expect_eq "$(page main "new Promise(r => { const s = document.createElement('script'); s.textContent = 'window.__inline = 1'; document.head.appendChild(s); setTimeout(() => r(String(window.__foreign) + ' ' + String(window.__inline)), 300); })")" \
  '{"ok": "undefined undefined"}' "scripts ran"
# Navigation away from the application's origin is refused.
page main "new Promise(r => { location.href = 'http://127.0.0.1:$web_port/page.html'; setTimeout(() => r(0), 1500); })" >/dev/null
expect_eq "$(page main 'location.origin + " " + typeof __BRAMM_INTERNALS__')" '{"ok": "bramm://localhost object"}' "page after navigation"
grep -q 'GET /' "$WORK/www.log" && die "the page reached another origin: $(cat "$WORK/www.log")"
log "policy: foreign and inline scripts blocked; navigation away refused"

# The grant: commands outside it, a window outside the six, a granted command not built here.
expect_eq "$(page main '__BRAMM_INTERNALS__.invoke("plugin:window|set_size", {label: "main"})')" \
  '{"err": "plugin:window|set_size not allowed. Command not found in the capability grant", "type": "string"}' "command outside the grant"
expect_eq "$(page main '__BRAMM_INTERNALS__.invoke("plugin:menu|new", {})')" \
  '{"err": "plugin:menu|new is not supported by this shell", "type": "string"}' "granted, not built"
expect_eq "$(page main '__BRAMM_INTERNALS__.invoke("plugin:window|title", {label: "main"})')" '{"ok": "TavrickBRAMM"}' "window title query"
wd goto "$sid" "about:blank" "bramm://localhost/index.html" || die "cannot open our page in the driver's window"
expect_eq "$(page automation-1 '__BRAMM__.window.hide()')" \
  '{"err": "plugin:window|hide not allowed on window \"automation-1\"", "type": "string"}' "window outside the six"
expect_eq "$(page automation-1 '__BRAMM_INTERNALS__.invoke("get_retention_setting")')" '{"ok": 36500}' "own command from that window"
log "grant: refusals name the command; the program's commands stay open to every window"

wd end "$sid" || true
