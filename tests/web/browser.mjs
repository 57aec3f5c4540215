// What the page tests share: a loopback web server over a folder, headless
// Chromium through puppeteer-core, and packaging programs as pages with the
// native runner.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

export const env = {
  page: process.env.QUORB_PAGE_DIR,          // the web build's page: index.html, quorb.js, quorb.wasm
  host: process.env.QUORB_NATIVE_HOST,       // the native quorb, for quorb web
  reference: process.env.QUORB_WEB_REFERENCE, // the native stepped run (web_reference)
  source: process.env.QUORB_SOURCE,
  modules: process.env.QUORB_NODE_MODULES,   // where npm ci put puppeteer-core
  browser: process.env.QUORB_CHROMIUM || "/usr/bin/chromium",
};

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".json": "application/json", ".png": "image/png",
};

// Serves root on 127.0.0.1 at a port of the system's choosing; nothing
// outside root, only GET and HEAD.
export async function serve(root) {
  const base = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    let file = path.resolve(base, "." + decodeURIComponent(url.pathname));
    if (!(req.method === "GET" || req.method === "HEAD") || (file !== base && !file.startsWith(base + path.sep))) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (fs.statSync(file).isDirectory()) file = path.join(file, "index.html");
      const body = fs.readFileSync(file);
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                           "Content-Length": body.length, "Cache-Control": "no-store" });
      res.end(req.method === "HEAD" ? undefined : body);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
    }
  });
  await new Promise((resolve, reject) => server.listen(0, "127.0.0.1", resolve).on("error", reject));
  const url = `http://127.0.0.1:${server.address().port}`;
  return { url, close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }) };
}

// Headless Chromium as the tests need it: no sandbox only as root (it
// refuses to start otherwise), no GPU, none of its own network traffic
// (QUIC, background fetches, component updates, sync), a fresh profile.
export async function launch() {
  const require = createRequire(path.join(env.modules, "noop.js"));
  const puppeteer = require("puppeteer-core");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quorb-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  // More flags for an experiment (QUORB_CHROMIUM_ARGS="--js-flags=--no-liftoff").
  if (process.env.QUORB_CHROMIUM_ARGS) args.push(...process.env.QUORB_CHROMIUM_ARGS.split(" "));
  const browser = await puppeteer.launch({ executablePath: env.browser, headless: true, args,
                                           defaultViewport: { width: 800, height: 720, deviceScaleFactor: 1 } });
  return { browser, close: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

// The program's page in out with the native runner's quorb web.
export function packagePage(program, out) {
  execFileSync(env.host, ["web", program, "-o", out, "--runtime", env.page], { stdio: "pipe" });
}

// Opens a page and waits until the runner is up (or has said why not).
export async function open(browser, url) {
  const page = await browser.newPage();
  const console = [];
  page.on("console", (m) => console.push(m.text()));
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.quorbError || (window.Module && Module.quorb && Module.quorb.ready),
                             { timeout: 20000 });
  return { page, console };
}

// The canvas's top-left corner in the page.
export async function canvasOrigin(page) {
  const r = await page.evaluate(() => {
    const b = document.getElementById("canvas").getBoundingClientRect();
    return { x: b.left, y: b.top };
  });
  return { x: Math.round(r.x), y: Math.round(r.y) };
}

// The canvas's pixels as RGB rows.
export async function canvasRgb(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint8Array((d.length / 4) * 3);
    for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
      rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
    }
    let s = "";
    for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return { w: c.width, h: c.height, data: btoa(s) };
  });
  return { width: b64.w, height: b64.h, rgb: Buffer.from(b64.data, "base64") };
}
