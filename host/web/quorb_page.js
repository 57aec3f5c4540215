// Loads a packaged program into the runner: the files listed in files.json
// go into the virtual file system under /game before the runner starts, and
// anything that keeps it from running is said on the page and on the canvas.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("quorb-status");
  const output = document.getElementById("quorb-output");
  const params = new URLSearchParams(location.search);
  let failed = false;

  function say(text, isError) {
    status.textContent = text;
    status.className = isError ? "error" : "";
  }

  // An error on the page and over the canvas, so that it is never blank.
  function fail(text) {
    if (failed) return;
    failed = true;
    say(text, true);
    const c = canvas.getContext("2d");
    c.fillStyle = "rgba(40, 0, 0, 0.85)";
    c.fillRect(0, canvas.height / 2 - 40, canvas.width, 80);
    c.fillStyle = "#ff8080";
    c.font = "bold 16px sans-serif";
    c.textAlign = "center";
    c.fillText("The program cannot run", canvas.width / 2, canvas.height / 2 - 10);
    c.font = "14px sans-serif";
    c.fillText(text.length > 80 ? text.slice(0, 77) + "…" : text, canvas.width / 2, canvas.height / 2 + 16);
    window.quorbError = text;
  }

  function print(text) {
    output.textContent += text + "\n";
    console.log(text);
  }

  const quorb = {
    program: "",
    // Tests step the frames themselves (?manual).
    manual: params.has("manual"),
    ready: false,
    stopped(how, text) {
      if (how === "error") fail(text);
      else say("The program has ended.", false);
      quorb.state = how;
    },
    state: "loading",
  };

  window.Module = {
    canvas: canvas,
    quorb: quorb,
    print: print,
    printErr: (text) => console.warn(text),
    onAbort: (what) => fail("the runner stopped: " + what),
    preRun: [function () {
      Module.addRunDependency("quorb-files");
      load().then(() => Module.removeRunDependency("quorb-files"), (e) => fail(String(e.message || e)));
    }],
    onRuntimeInitialized: function () {
      if (failed) return;
      quorb.ready = true;
      if (quorb.state === "loading") {
        quorb.state = "running";
        say(quorb.manual ? "Ready." : "Running " + quorb.program + ".", false);
      }
    },
  };

  async function fetchBytes(name) {
    let response;
    try {
      response = await fetch(name);
    } catch (e) {
      throw new Error("cannot load " + name + ": " + e.message);
    }
    if (!response.ok) throw new Error("cannot load " + name + ": " + response.status + " " + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function load() {
    const manifest = JSON.parse(new TextDecoder().decode(await fetchBytes("files.json")));
    quorb.program = manifest.program;
    document.title = manifest.program.replace(/\.[^.]*$/, "");
    // The program's folder in /game, the runner's own files (its font) in /runner.
    for (const [list, folder] of [[manifest.files, "game"], [manifest.runner || [], "runner"]]) {
      const files = await Promise.all(list.map((name) => fetchBytes(folder + "/" + name)));
      FS.mkdir("/" + folder);
      list.forEach((name, i) => {
        let dir = "/" + folder;
        for (const part of name.split("/").slice(0, -1)) {
          dir += "/" + part;
          if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
        }
        FS.writeFile("/" + folder + "/" + name, files[i]);
      });
    }
  }

  window.addEventListener("error", (e) => fail("the page failed: " + e.message));
  const script = document.createElement("script");
  script.src = "quorb.js";
  script.onerror = () => fail("cannot load quorb.js");
  document.body.appendChild(script);
})();
