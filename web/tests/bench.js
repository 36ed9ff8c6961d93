// Figures for the page (scripts/bench-web): the module's size, and for each
// shape, side by side in one run: the console tool's convert (time and peak
// memory), the module alone under node, and the page in headless Chromium
// from pressing 変換 until 完了です (the first run of a fresh tab, and the
// median of all; 変換 pressed as soon as it is offered, or QELCONV_PAUSE_MS
// after the file is chosen), with the peak memory of the page's renderer process (its
// VmHWM: the page, its worker and the module) and of the browser process
// (which passes the chosen file's bytes to the worker, and holds qel.dat for
// the download where the page cannot write it to the site's storage). Then a page
// file whose run leaves out tens of thousands of values: how long the page's
// own thread is held at most while it shows the list (a PerformanceObserver
// of long tasks). Medians of ROUNDS rounds. Measures only; asserts nothing.
"use strict";

const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { serve, trapProxy, launch, timedConversion, workerReady } = require("./browser.js");

const root = path.resolve(__dirname, "../..");
// QELCONV_WEB_PAGE: another build of the page, to compare with.
const page = path.resolve(process.env.QELCONV_WEB_PAGE || path.join(root, "dist/web"));
const nativeBuild = path.join(root, "build/native");
const cli = path.join(nativeBuild, "cli/qelconv-cli");
const rounds = Number(process.argv[2] || 5);
const pause = Number(process.env.QELCONV_PAUSE_MS || 0);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => (bytes / 1024).toFixed(1) + " KB";
const mb = (bytes) => (bytes / 1024 / 1024).toFixed(1) + " MB";
const ms = (value) => value.toFixed(0) + " ms";

// Peak resident memory (VmHWM) of a process, in bytes.
function peakOf(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) * 1024;
}

// The browser's processes by type: its own, and every child's --type.
function browserProcesses(browser) {
  const top = browser.process().pid;
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const found = [{ pid: top, type: "browser" }];
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      try {
        const command = fs.readFileSync(`/proc/${child}/cmdline`, "utf8");
        found.push({ pid: child, type: (/--type=([a-z-]+)/.exec(command) || [, "other"])[1] });
      } catch {
        // gone meanwhile
      }
      walk(child);
    }
  };
  walk(top);
  return found;
}

// The page file of the list: every static button and every button of 50
// pages with 21 values cut at 2047 bytes, a line each.
function writeLongList(file) {
  const out = fs.openSync(file, "w");
  const value = "v".repeat(2048);
  const button = (name) => {
    let text = `[${name}]\r\n`;
    for (let key = 0; key < 21; ++key) text += `k${key}=${value}\r\n`;
    return text;
  };
  let text = "[Static]\r\nPageName=s\r\n";
  for (let b = 0; b < 51; ++b) text += button(`StaticButton${b}`);
  fs.writeSync(out, text);
  for (let p = 0; p < 50; ++p) {
    text = `[Page${p}]\r\nPageName=p\r\n`;
    for (let b = 0; b < 51; ++b) text += button(`Page${p}Button${b}`);
    fs.writeSync(out, text);
  }
  fs.closeSync(out);
}

// The page in a browser of its own (so that its processes' peaks are this
// shape's): ROUNDS runs from 変換 to 完了です, the first in a fresh tab.
async function inChromium(server, proxy, file, { longTasks = false } = {}) {
  const browser = await launch(proxy.port);
  try {
    const tab = await browser.newPage();
    const workerCreated = new Promise((resolve) => tab.once("workercreated", resolve));
    await tab.goto(server.url);
    // The page loaded, its worker started and its module compiled: the
    // renderer's peak so far is what the page costs before any file is
    // chosen (the worker reads a file as soon as it is chosen).
    await workerReady(await workerCreated);
    const peak = (type) => {
      const processes = browserProcesses(browser).filter((p) => p.type === type);
      return Math.max(0, ...processes.map((p) => peakOf(p.pid)));
    };
    const idle = peak("renderer");
    const times = [];
    let longest = 0;
    let findings = 0;
    for (let i = 0; i < rounds; ++i) {
      await (await tab.$("#page-file")).uploadFile(file);
      await tab.waitForSelector("#convert:not([disabled])");
      // QELCONV_PAUSE_MS: 変換 that long after the file is chosen, as a
      // person would press it (by default at once, while the worker still
      // reads the file).
      if (pause) await new Promise((resolve) => setTimeout(resolve, pause));
      if (longTasks) {
        await tab.evaluate(() => {
          window.longest = 0;
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) window.longest = Math.max(window.longest, entry.duration);
          }).observe({ type: "longtask" });
        });
      }
      times.push(await timedConversion(tab));
      if (longTasks) {
        // The rest of the list on demand, once, as a reader would ask for it.
        if (!(await tab.$eval("#show-more", (e) => e.hidden))) await tab.click("#show-more");
        await new Promise((resolve) => setTimeout(resolve, 200));
        longest = Math.max(longest, await tab.evaluate(() => window.longest));
        findings = await tab.evaluate(() => document.getElementById("status").textContent);
      }
    }
    return { first: times[0], median: median(times), idle, renderer: peak("renderer"), browser: peak("browser"), longest, findings };
  } finally {
    await browser.close();
  }
}

async function main() {
  for (const name of ["qelconv.wasm", "qelconv.js"]) {
    const bytes = fs.readFileSync(path.join(page, name));
    console.log(`${name}: ${kb(bytes.length)}, gzipped ${kb(zlib.gzipSync(bytes, { level: 9 }).length)}`);
  }
  console.log(`${rounds} rounds, medians; Chromium ${execFileSync(process.env.QELCONV_CHROMIUM || "/usr/bin/chromium", ["--version"], { stdio: ["ignore", "pipe", "ignore"] }).toString().trim()}`);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "qelconv-web-bench-"));
  const createQelConv = require(path.join(page, "qelconv.js"));
  const { convertWithModule } = require(path.join(page, "run_module.js"));
  const server = await serve(page);
  const proxy = await trapProxy();
  try {
    // QELCONV_BENCH_SHAPES: the shapes to measure (long-list: the list of findings).
    const shapes = (process.env.QELCONV_BENCH_SHAPES || "max huge huge-6.5x long-list").split(" ");
    for (const shape of shapes.filter((name) => name !== "long-list")) {
      const file = path.join(work, `${shape}.qpd`);
      execFileSync(path.join(nativeBuild, "bench/make-page-file"), [shape, file]);
      const size = fs.statSync(file).size;

      const nativeTimes = [];
      let nativePeak = 0;
      for (let i = 0; i < rounds; ++i) {
        const out = fs.mkdtempSync(path.join(work, "out-"));
        const start = process.hrtime.bigint();
        execFileSync(cli, ["convert", file, "-o", out], { stdio: "ignore" });
        nativeTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
        // The peak into a file of its own: the findings fill stderr.
        const peakFile = path.join(work, "peak");
        spawnSync("/usr/bin/time", ["-f", "%M", "-o", peakFile, cli, "convert", file, "-o", out], { stdio: "ignore" });
        nativePeak = Math.max(nativePeak, Number(fs.readFileSync(peakFile, "utf8").trim()) * 1024);
        fs.rmSync(out, { recursive: true, force: true });
      }
      const native = median(nativeTimes);

      // The module alone, a fresh one per shape: its memory after the runs is
      // their peak (a module's memory only grows).
      const nodeTimes = [];
      const bytes = fs.readFileSync(file);
      const qel = await createQelConv({ wasmBinary: fs.readFileSync(path.join(page, "qelconv.wasm")) });
      for (let i = 0; i < rounds; ++i) {
        const start = process.hrtime.bigint();
        const result = convertWithModule(qel, `${shape}.qpd`, bytes.length, (o, n) => bytes.subarray(o, o + n));
        nodeTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
        if (!result.ok) throw new Error(result.message);
      }
      const moduleMemory = qel.HEAPU8.length;

      const chromium = await inChromium(server, proxy, file, { longTasks: true });
      const ratio = (value) => `${(value / native).toFixed(2)}x`;
      console.log(
        `${shape} (${mb(size)}): console tool ${ms(native)}, peak ${mb(nativePeak)}; ` +
          `module under node ${ms(median(nodeTimes))} (${ratio(median(nodeTimes))}), its memory ${mb(moduleMemory)}; ` +
          `Chromium first ${ms(chromium.first)} (${ratio(chromium.first)}), median ${ms(chromium.median)} (${ratio(chromium.median)}), ` +
          `renderer peak ${mb(chromium.renderer)}, ${mb(chromium.renderer - chromium.idle)} over the ready page's ` +
          `${mb(chromium.idle)} (${((chromium.renderer - chromium.idle) / size).toFixed(2)}x the file), ` +
          `browser process peak ${mb(chromium.browser)}, longest task ${ms(chromium.longest)}`,
      );
      fs.rmSync(file, { force: true });
    }

    if (!shapes.includes("long-list")) return;
    const file = path.join(work, "long-list.qpd");
    writeLongList(file);
    const list = await inChromium(server, proxy, file, { longTasks: true });
    console.log(
      `long list (${mb(fs.statSync(file).size)}): "${list.findings}" ` +
        `Chromium median ${ms(list.median)}; the page's longest task after 変換 ${ms(list.longest)}`,
    );
  } finally {
    await server.close();
    await proxy.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
