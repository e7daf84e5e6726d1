// Serves dist/ on a loopback port the way the desktop shell serves its embedded table: a missing
// path is answered with /index.html, and HTML carries the shell's content security policy.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

export const POLICY = "default-src 'self'; style-src 'self' 'unsafe-inline'";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".webp": "image/webp",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".txt": "text/plain; charset=utf-8",
};

async function lookUp(root, path) {
  const candidates = [path, `${path}.html`, `${path}/index.html`, "/index.html"];
  for (const candidate of candidates) {
    const file = normalize(join(root, candidate));
    if (!file.startsWith(root)) continue;
    try {
      return { file, body: await readFile(file) };
    } catch {
      // try the next candidate
    }
  }
  return null;
}

/** Starts the server; resolves with its base URL and a function that stops it. */
export function serveDist(root) {
  const requests = [];
  const server = createServer(async (req, res) => {
    let path = decodeURIComponent(new URL(req.url ?? "/", "http://localhost").pathname);
    if (path.length > 1 && path.endsWith("/")) path = path.slice(0, -1);
    if (path === "/" || path === "") path = "/index.html";
    requests.push(path);
    const found = await lookUp(root, path);
    if (!found) {
      res.writeHead(404).end();
      return;
    }
    const type = TYPES[extname(found.file)] ?? "application/octet-stream";
    const headers = { "Content-Type": type, "Cache-Control": "no-store" };
    if (type.startsWith("text/html")) headers["Content-Security-Policy"] = POLICY;
    res.writeHead(200, headers).end(found.body);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}`,
        requests,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
