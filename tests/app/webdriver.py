"""A small WebDriver client for the application tests (WebKitWebDriver speaks W3C WebDriver).

    webdriver.py start PORT BINARY            -> prints the session id
    webdriver.py run PORT SID LABEL SCRIPT    -> runs SCRIPT (async: `done(value)` ends it) in the
                                                 window whose page has this label; prints JSON
    webdriver.py goto PORT SID LABEL URL      -> navigates that window
    webdriver.py end PORT SID
"""
import json
import os
import sys
import time
import urllib.error
import urllib.request


def request(port, method, path, body=None, timeout=60):
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as f:
            answer = json.loads(f.read())
    except urllib.error.HTTPError as e:
        answer = json.loads(e.read())
    value = answer.get("value")
    if isinstance(value, dict) and "error" in value:
        raise RuntimeError(f"{method} {path}: {value['error']}: {value.get('message')}")
    return value


def label_of(port, sid, handle):
    request(port, "POST", f"/session/{sid}/window", {"handle": handle})
    return request(port, "POST", f"/session/{sid}/execute/sync", {
        "script": "return window.__BRAMM_INTERNALS__ ? __BRAMM_INTERNALS__.label : location.href",
        "args": []})


def switch(port, sid, label, wait=15):
    # Windows found before are remembered in $WD_CACHE (one file per test run).
    cache_path = os.environ.get("WD_CACHE")
    cache = {}
    if cache_path and os.path.exists(cache_path):
        with open(cache_path) as f:
            cache = json.load(f)
    if label in cache:
        try:
            if label_of(port, sid, cache[label]) == label:
                return cache[label]
        except RuntimeError:
            pass
    end = time.time() + wait
    while True:
        for handle in request(port, "GET", f"/session/{sid}/window/handles"):
            try:
                if label_of(port, sid, handle) == label:
                    if cache_path:
                        cache[label] = handle
                        with open(cache_path, "w") as f:
                            json.dump(cache, f)
                    return handle
            except RuntimeError:
                pass
        if time.time() > end:
            raise RuntimeError(f"no window with the label {label}")
        time.sleep(0.2)


def main(argv):
    cmd, port = argv[1], argv[2]
    if cmd == "start":
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": argv[3], "args": []}}}}
        print(request(port, "POST", "/session", caps)["sessionId"])
    elif cmd == "run":
        sid, label, script = argv[3], argv[4], argv[5]
        switch(port, sid, label)
        body = "const done = arguments[arguments.length - 1];\n" + script
        print(json.dumps(request(port, "POST", f"/session/{sid}/execute/async",
                                 {"script": body, "args": []}), sort_keys=True))
    elif cmd == "goto":
        sid, label, url = argv[3], argv[4], argv[5]
        switch(port, sid, label)
        request(port, "POST", f"/session/{sid}/url", {"url": url})
    elif cmd == "end":
        request(port, "DELETE", f"/session/{argv[3]}")
    else:
        raise SystemExit(f"unknown command {cmd}")


if __name__ == "__main__":
    try:
        main(sys.argv)
    except Exception as e:  # the shell test prints the reason
        print(f"webdriver: {e}", file=sys.stderr)
        sys.exit(1)
