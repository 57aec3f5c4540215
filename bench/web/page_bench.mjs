// The sample game's page from a loopback server in headless Chromium: its
// size against the budget, the time to load it (navigation to the first
// frame on the canvas), and the frame rate and the work per frame when the
// browser's animation frames drive it. With QUORB_BENCH_PNG and
// QUORB_BENCH_CHROMIUM_OUT, web_bench's work in a Chromium page too, its
// lines written to that file.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { env, launch, open, packagePage, serve } from "../../tests/web/browser.mjs";

// What a visitor downloads: the runner's module and glue, the page and the
// game's files. The module is most of it: both libraries, the runner with
// its font and mixer, and the BASIC compiler (a page compiles its program).
const kBudgetBytes = 2048 * 1024;
const kBudgetLoadMs = 1500;

const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorb-page-bench-"));
const out = path.join(work, "game");
packagePage(path.join(env.source, "host", "samples", "game", "game.qasm"), out);
let bytes = 0;
const walk = (d) => fs.readdirSync(d, { withFileTypes: true }).forEach((e) => {
  const p = path.join(d, e.name);
  if (e.isDirectory()) walk(p); else bytes += fs.statSync(p).size;
});
walk(out);
const benchPng = process.env.QUORB_BENCH_PNG, benchOut = process.env.QUORB_BENCH_CHROMIUM_OUT;
if (benchPng) {
  const bin = path.join(env.page, "..");
  for (const f of ["web_bench_page.js", "web_bench_page.wasm"]) fs.copyFileSync(path.join(bin, f), path.join(work, f));
  fs.copyFileSync(benchPng, path.join(work, "bench.png"));
  fs.writeFileSync(path.join(work, "bench.html"), `<!doctype html><meta charset="utf-8"><script>
var Module = {
  print: (t) => { window.benchOut = (window.benchOut || "") + t + "\\n"; },
  onRuntimeInitialized: async () => {
    FS.writeFile("/bench.png", new Uint8Array(await (await fetch("bench.png")).arrayBuffer()));
    setTimeout(() => { Module.callMain(["/bench.png"]); window.benchDone = true; }, 0);
  },
};
</script><script src="web_bench_page.js"></script>`);
}
const wasm = fs.statSync(path.join(out, "quorb.wasm")).size, js = fs.statSync(path.join(out, "quorb.js")).size;

const server = await serve(work);
const chromium = await launch();
try {
  // Loads: from navigation to the runner up and its first frame shown.
  const loads = [];
  for (let i = 0; i < 7; ++i) {
    const page = await chromium.browser.newPage();
    const t0 = Date.now();
    await page.goto(`${server.url}/game/?manual`, { waitUntil: "load" });
    await page.waitForFunction(() => window.Module && Module.quorb && Module.quorb.ready, { timeout: 20000 });
    await page.evaluate(() => Module._quorb_page_step(1));
    loads.push(Date.now() - t0);
    await page.close();
  }
  loads.sort((a, b) => a - b);

  // Driven by the animation frames for three seconds: frames a second, and
  // the time each frame's work takes (the program's frame and the canvas).
  const { page } = await open(chromium.browser, `${server.url}/game/?manual`);
  const run = await page.evaluate(() => new Promise((resolve) => {
    const work = [];
    const t0 = performance.now();
    function frame() {
      const a = performance.now();
      Module._quorb_page_step(1);
      work.push(performance.now() - a);
      if (performance.now() - t0 < 3000) requestAnimationFrame(frame);
      else resolve({ frames: work.length, seconds: (performance.now() - t0) / 1000, work });
    }
    requestAnimationFrame(frame);
  }));
  run.work.sort((a, b) => a - b);
  const fps = run.frames / run.seconds;
  const median = run.work[Math.floor(run.work.length / 2)], p95 = run.work[Math.floor(run.work.length * 0.95)];

  if (benchPng) {
    const bench = await chromium.browser.newPage();
    await bench.goto(`${server.url}/bench.html`, { waitUntil: "load" });
    await bench.waitForFunction(() => window.benchDone, { timeout: 180000, polling: 500 });
    fs.writeFileSync(benchOut, await bench.evaluate(() => window.benchOut));
    await bench.close();
  }

  const kib = (n) => (n / 1024).toFixed(0) + " KiB";
  console.log(`page size           ${kib(bytes)} (quorb.wasm ${kib(wasm)}, quorb.js ${kib(js)}), budget ${kib(kBudgetBytes)}: ${bytes <= kBudgetBytes ? "within" : "OVER"}`);
  console.log(`load to first frame median ${loads[3]} ms (best ${loads[0]}, worst ${loads[6]}), budget ${kBudgetLoadMs} ms: ${loads[3] <= kBudgetLoadMs ? "within" : "OVER"}`);
  console.log(`animation frames    ${fps.toFixed(1)} a second over ${run.seconds.toFixed(1)} s`);
  console.log(`work per frame      median ${median.toFixed(2)} ms, 95th percentile ${p95.toFixed(2)} ms of the 16.7 ms a frame has (${(16.67 / median).toFixed(1)}x to spare)`);
} finally {
  await chromium.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
