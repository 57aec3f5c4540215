// The runner's page in headless Chromium: the sample game under scripted
// input shows exactly the native run's pixels, a click reaches the program
// where it was made, leaving the page is the close request, and a page that
// cannot run says why.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { canvasOrigin, canvasRgb, env, launch, open, packagePage, serve } from "./browser.mjs";

let work, server, chromium;

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), "quorb-page-test-"));
  const samples = path.join(env.source, "host", "samples");
  packagePage(path.join(samples, "game", "game.qasm"), path.join(work, "game"));
  packagePage(path.join(samples, "mouse.qasm"), path.join(work, "mouse"));
  // A page whose program does not assemble, and one that lacks a file.
  fs.mkdirSync(path.join(work, "src-broken"));
  fs.writeFileSync(path.join(work, "src-broken", "broken.qasm"), "        CLS 0\n        FROBNICATE %x\n        END\n");
  packagePage(path.join(work, "src-broken", "broken.qasm"), path.join(work, "broken"));
  // One that draws a frame, then stops on something the runner cannot do.
  fs.writeFileSync(path.join(work, "src-broken", "stops.qasm"), "        CLS 0x204060\n        FRAME\n        RETURN\n");
  packagePage(path.join(work, "src-broken", "stops.qasm"), path.join(work, "stops"));
  packagePage(path.join(samples, "game", "game.qasm"), path.join(work, "missing"));
  fs.rmSync(path.join(work, "missing", "game", "gem.png"));
  server = await serve(work);
  chromium = await launch();
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) await server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// One frame's input: where the pointer goes on the canvas, the left button,
// the function keys held.
function gameScript(frames) {
  const script = [];
  for (let f = 0; f < frames; ++f) {
    script.push({
      x: Math.round(320 + 250 * Math.sin(f / 9)),
      y: Math.round(420 - 60 * Math.abs(Math.sin(f / 23))),
      left: f === 40 || f === 41 || f === 95,
      keys: f >= 60 && f < 64 ? 1 << 1 : 0,  // F2
    });
  }
  return script;
}

// Plays the script on the page, one frame per step, and writes the same
// input as the native run's script: moves relative to the last position
// (the program's mouse starts at the screen's centre).
async function play(page, script) {
  const o = await canvasOrigin(page);
  let last = { x: 320, y: 240 }, down = false, keys = 0;
  const lines = [];
  for (const s of script) {
    await page.mouse.move(o.x + s.x, o.y + s.y);
    if (s.left !== down) await (s.left ? page.mouse.down() : page.mouse.up());
    for (let k = 0; k < 12; ++k) {
      const bit = 1 << k;
      if ((s.keys & bit) !== (keys & bit)) await (s.keys & bit ? page.keyboard.down(`F${k + 1}`) : page.keyboard.up(`F${k + 1}`));
    }
    down = s.left;
    keys = s.keys;
    await page.evaluate(() => Module._quorb_page_step(1));
    lines.push(`${s.x - last.x} ${s.y - last.y} ${s.left ? 1 : 0} 0 ${s.keys} 0`);
    last = s;
  }
  return lines.join("\n") + "\n";
}

test("the sample game shows the native run's pixels after scripted frames", async () => {
  const frames = 150;
  const { page } = await open(chromium.browser, `${server.url}/game/?manual`);
  assert.equal(await page.evaluate(() => window.quorbError || ""), "");
  const lines = await play(page, gameScript(frames));
  const shown = await canvasRgb(page);

  const scriptFile = path.join(work, "game-input.txt"), expectedFile = path.join(work, "game-expected.rgb");
  fs.writeFileSync(scriptFile, lines);
  execFileSync(env.reference, [path.join(env.source, "host", "samples", "game", "game.qasm"), String(frames), scriptFile,
                               expectedFile], { stdio: "pipe" });
  const raw = fs.readFileSync(expectedFile);
  const header = raw.indexOf(10);
  const [w, h] = raw.subarray(0, header).toString().split(" ").map(Number);
  const expected = raw.subarray(header + 1);
  assert.deepEqual([shown.width, shown.height], [w, h]);
  let differing = 0, first = -1;
  for (let i = 0; i < expected.length; i += 3)
    if (expected[i] !== shown.rgb[i] || expected[i + 1] !== shown.rgb[i + 1] || expected[i + 2] !== shown.rgb[i + 2]) {
      if (first < 0) first = i / 3;
      ++differing;
    }
  assert.equal(differing, 0, `${differing} pixels differ, the first at (${first % w}, ${Math.floor(first / w)})`);
  // The run went on: the picture is not the first frame's.
  assert.equal(await page.evaluate(() => Module._quorb_page_step(0)), frames);
  await page.close();
});

test("a click reaches the program where it was made; leaving the page closes it", async () => {
  const { page, console } = await open(chromium.browser, `${server.url}/mouse/?manual`);
  const o = await canvasOrigin(page);
  const step = () => page.evaluate(() => Module._quorb_page_step(1));
  await step();
  for (const [x, y] of [[100, 80], [517, 302]]) {
    await page.mouse.move(o.x + x, o.y + y);
    await step();
    await page.mouse.down();
    await step();
    await page.mouse.up();
    await step();
  }
  const output = await page.evaluate(() => document.getElementById("quorb-output").textContent);
  assert.match(output, /^press 100 80\npress 517 302\n$/);
  // The dot is drawn where the program was told the click was.
  const { rgb, width } = await canvasRgb(page);
  const at = (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)];
  assert.deepEqual(at(100 + 3, 80), [0xf0, 0xc0, 0x40]);
  assert.notDeepEqual(at(300, 200), [0xf0, 0xc0, 0x40]);

  await page.goto("about:blank");
  assert.ok(console.includes("closed"), `console: ${JSON.stringify(console)}`);
  await page.close();
});

test("a program that does not assemble, one that stops and a missing file are said on the page", async () => {
  for (const [name, message] of [["broken", /broken\.qasm: line 2: unknown instruction: FROBNICATE/],
                                 ["stops", /^stopped: return with no return location on the stack at 4$/],
                                 ["missing", /cannot load game\/gem\.png: 404/]]) {
    const { page } = await open(chromium.browser, `${server.url}/${name}/`);
    await page.waitForFunction(() => window.quorbError, { timeout: 10000 }).catch(() => {});
    const error = await page.evaluate(() => window.quorbError || "");
    assert.match(error, message, name);
    const status = await page.evaluate(() => {
      const s = document.getElementById("quorb-status");
      return { text: s.textContent, error: s.className === "error", shown: s.offsetHeight > 0 };
    });
    assert.deepEqual(status, { text: error, error: true, shown: true }, name);
    // The canvas carries the message too: not a blank canvas.
    const { rgb, width, height } = await canvasRgb(page);
    let lit = 0;
    for (let i = 0; i < rgb.length; i += 3) if (rgb[i] > 0x60) ++lit;
    assert.ok(lit > 500 && lit < width * height / 2, `${name}: ${lit} lit pixels`);
    await page.close();
  }
});
