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
  packagePage(path.join(samples, "paint.bas"), path.join(work, "paint"));
  packagePage(path.join(samples, "mouse.qasm"), path.join(work, "mouse"));
  // Pages whose program does not assemble or compile (written over a
  // packaged one: quorb web refuses such a program), one that draws a frame
  // and then stops on something the runner cannot do, and one that lacks a
  // file.
  fs.mkdirSync(path.join(work, "src-broken"));
  for (const name of ["broken.qasm", "broken.bas"]) {
    fs.writeFileSync(path.join(work, "src-broken", name), name.endsWith(".bas") ? "Print 1\n" : "        END\n");
    packagePage(path.join(work, "src-broken", name), path.join(work, name.replace(".", "-")));
  }
  fs.writeFileSync(path.join(work, "broken-qasm", "game", "broken.qasm"), "        CLS 0\n        FROBNICATE %x\n        END\n");
  fs.writeFileSync(path.join(work, "broken-bas", "game", "broken.bas"), "Print 1\nx = (2 +\n");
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
// the keys held (DOM key names) and the text typed in the frame.
function gameScript(frames) {
  const script = [];
  for (let f = 0; f < frames; ++f) {
    const keys = [];
    if (f >= 60 && f < 72) keys.push("ArrowRight");
    if (f >= 66 && f < 70) keys.push("ArrowUp");
    if (f >= 100 && f < 104) keys.push("ArrowLeft", "ArrowDown");
    script.push({
      // The pointer rests while the keys steer (a move takes the ship back).
      x: f >= 60 && f < 110 ? 300 : Math.round(320 + 250 * Math.sin(f / 9)),
      y: f >= 60 && f < 110 ? 400 : Math.round(420 - 60 * Math.abs(Math.sin(f / 23))),
      left: f === 40 || f === 41 || f === 130,
      keys,
      type: f === 80 ? "a" : f === 90 ? " " : "",
    });
  }
  return script;
}

// Plays the script on the page, one frame per step; the page's input of
// each frame as the native run's script line.
async function play(page, script) {
  const o = await canvasOrigin(page);
  let down = false, held = [];
  const lines = [];
  for (const s of script) {
    await page.mouse.move(o.x + s.x, o.y + s.y);
    if (s.left !== down) await (s.left ? page.mouse.down() : page.mouse.up());
    for (const k of held) if (!s.keys.includes(k)) await page.keyboard.up(k);
    for (const k of s.keys) if (!held.includes(k)) await page.keyboard.down(k);
    if (s.type) await page.keyboard.type(s.type);
    down = s.left;
    held = s.keys;
    lines.push(await page.evaluate(() => {
      Module._quorb_page_step(1);
      return Module.UTF8ToString(Module._quorb_page_last_input());
    }));
  }
  return lines;
}

// The native headless run of program on the same input: its screen.
function nativeRun(program, lines) {
  const scriptFile = path.join(work, "input.txt"), expectedFile = path.join(work, "expected.rgb");
  fs.writeFileSync(scriptFile, lines.join("\n") + "\n");
  execFileSync(env.reference, [program, String(lines.length), scriptFile, expectedFile], { stdio: "pipe" });
  const raw = fs.readFileSync(expectedFile);
  const header = raw.indexOf(10);
  const [width, height] = raw.subarray(0, header).toString().split(" ").map(Number);
  return { width, height, rgb: raw.subarray(header + 1) };
}

function samePixels(shown, expected) {
  assert.deepEqual([shown.width, shown.height], [expected.width, expected.height]);
  let differing = 0, first = -1;
  for (let i = 0; i < expected.rgb.length; i += 3)
    if (expected.rgb[i] !== shown.rgb[i] || expected.rgb[i + 1] !== shown.rgb[i + 1] ||
        expected.rgb[i + 2] !== shown.rgb[i + 2]) {
      if (first < 0) first = i / 3;
      ++differing;
    }
  const w = expected.width;
  assert.equal(differing, 0, `${differing} pixels differ, the first at (${first % w}, ${Math.floor(first / w)})`);
}

for (const [name, file] of [["game", "game/game.qasm"], ["paint", "paint.bas"]])
  test(`${file} shows the native run's pixels after scripted mouse and keys`, async () => {
    const frames = 150;
    const { page } = await open(chromium.browser, `${server.url}/${name}/?manual`);
    assert.equal(await page.evaluate(() => window.quorbError || ""), "");
    const lines = await play(page, gameScript(frames));
    const shown = await canvasRgb(page);
    // The keys reached the program as the keyboard's key codes, the typed
    // text as characters: right (205) down at frame 61, up (200) at 67, both
    // up together with left (203) and down (208) at 101; "a" (30) typed at 81.
    const keys = (f) => lines[f - 1].split(" ")[7];
    assert.equal(keys(61), "205+");
    assert.equal(keys(67), "200+");
    assert.equal(keys(71), "200-");
    assert.equal(keys(73), "205-");
    assert.equal(keys(101), "203+,208+");
    assert.deepEqual(lines[80].split(" ").slice(6), ["61", "30+,30-"]);
    assert.deepEqual(lines[90].split(" ").slice(6), ["20", "57+,57-"]);
    assert.equal(lines[40].split(" ")[3], "1", "the button down at frame 41");
    samePixels(shown, nativeRun(path.join(env.source, "host", "samples", file), lines));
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

test("a program that does not assemble or compile, one that stops and a missing file are said on the page", async () => {
  for (const [name, message] of [["broken-qasm", /broken\.qasm: line 2: unknown instruction: FROBNICATE/],
                                 ["broken-bas", /broken\.bas:2/],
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
