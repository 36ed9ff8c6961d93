// Figures for the page (scripts/bench-web): the module's size, and the time
// and memory to convert the shapes max and huge under node and in Chromium,
// beside the native run (convert-run, the run as the window runs it, in a
// process of its own: with its start, flush to disk and rename, which the
// page has none of). Medians of ROUNDS rounds. Measures only; asserts nothing.
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { serve, trapProxy, launch } = require("./browser.js");

const root = path.resolve(__dirname, "../..");
const page = path.join(root, "dist/web");
const native = path.join(root, "build/native/bench");
const rounds = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => (bytes / 1024).toFixed(1) + " KB";
const mb = (bytes) => (bytes / 1024 / 1024).toFixed(1) + " MB";

async function main() {
  for (const name of ["qelconv.wasm", "qelconv.js"]) {
    const bytes = fs.readFileSync(path.join(page, name));
    console.log(`${name}: ${kb(bytes.length)}, gzipped ${kb(zlib.gzipSync(bytes, { level: 9 }).length)}`);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "qelconv-web-bench-"));
  const createQelConv = require(path.join(page, "qelconv.js"));
  const { convertWithModule } = require(path.join(page, "run_module.js"));
  const server = await serve(page);
  const proxy = await trapProxy();
  const browser = await launch(proxy.port);
  try {
    for (const shape of ["max", "huge"]) {
      const file = path.join(work, `${shape}.qpd`);
      execFileSync(path.join(native, "make-page-file"), [shape, file]);
      const bytes = fs.readFileSync(file);

      const nativeTimes = [];
      for (let i = 0; i < rounds; ++i) {
        const out = fs.mkdtempSync(path.join(work, "out-"));
        const start = process.hrtime.bigint();
        execFileSync(path.join(native, "convert-run"), [file, out]);
        nativeTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
      }

      // A fresh module for each shape: its memory after the runs is their
      // peak (a module's memory only grows).
      const nodeTimes = [];
      let memory = 0;
      const qel = await createQelConv({ wasmBinary: fs.readFileSync(path.join(page, "qelconv.wasm")) });
      for (let i = 0; i < rounds; ++i) {
        const start = process.hrtime.bigint();
        const result = convertWithModule(qel, `${shape}.qpd`, bytes.length, (o, n) => bytes.subarray(o, o + n));
        nodeTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
        if (!result.ok) throw new Error(result.message);
        memory = Math.max(memory, qel.HEAPU8.length);
      }

      // Pressing 変換 until 完了です shows, the file read by the worker in slices.
      const tab = await browser.newPage();
      await tab.goto(server.url);
      const chromiumTimes = [];
      for (let i = 0; i < rounds; ++i) {
        await (await tab.$("#page-file")).uploadFile(file);
        await tab.waitForSelector("#convert:not([disabled])");
        const start = process.hrtime.bigint();
        await tab.click("#convert");
        await tab.waitForFunction(
          () => !document.getElementById("done").hidden && !document.getElementById("convert").disabled,
          { polling: 5 },
        );
        chromiumTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
        if (!(await tab.$eval("#error", (e) => e.hidden))) throw new Error("the page failed");
      }
      await tab.close();
      const n = median(nativeTimes);
      console.log(
        `${shape} (${mb(bytes.length)}): native ${n.toFixed(1)} ms, ` +
          `node ${median(nodeTimes).toFixed(1)} ms (${(median(nodeTimes) / n).toFixed(2)}x), ` +
          `Chromium ${median(chromiumTimes).toFixed(1)} ms (${(median(chromiumTimes) / n).toFixed(2)}x), ` +
          `module memory after the run ${mb(memory)}`,
      );
    }
    // The page files themselves are held here, so this is an upper bound.
    console.log(`node process peak RSS: ${mb(process.resourceUsage().maxRSS * 1024)}`);
  } finally {
    await browser.close();
    await server.close();
    await proxy.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
