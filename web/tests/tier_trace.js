// When the browser optimises the module's functions (scripts/tier-trace):
// the page in headless Chromium under a trace of V8's WebAssembly compiler,
// converting FILE ROUNDS times in one tab. For the start-up (the module
// compiled and warmed up before 変換 is offered) and for each run, how many
// functions the optimising compiler took up in that span, and the run's time
// from 変換 to 完了です. The counts hang on what the module ran, not on the
// machine's load: a function first optimised during a run ran unoptimised
// until then. QELCONV_JS_FLAGS passes V8 flags (e.g. "--no-liftoff
// --no-wasm-lazy-compilation": every function optimised before it first
// runs); QELCONV_PAUSE_MS waits that long between the page being ready and
// the first 変換, as a person choosing a file would. Measures only; asserts
// nothing.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { serve, trapProxy, launch, timedConversion } = require("./browser.js");

const root = path.resolve(__dirname, "../..");
const [file, roundsArgument] = process.argv.slice(2);
const rounds = Number(roundsArgument || 3);
const pause = Number(process.env.QELCONV_PAUSE_MS || 0);

// The optimising compiler's events for WebAssembly functions, each placed in
// the span (start-up, run 1, run 2, ...) it began in.
function optimisedPerSpan(events, runStarts) {
  const counts = new Array(runStarts.length + 1).fill(0);
  for (const event of events) {
    if (event.name !== "V8.WasmOptimization") continue;
    let span = 0;
    while (span < runStarts.length && event.ts >= runStarts[span]) ++span;
    ++counts[span];
  }
  return counts;
}

async function main() {
  if (!file) throw new Error("usage: node web/tests/tier_trace.js PAGE_FILE [ROUNDS]");
  const server = await serve(path.join(root, "dist/web"));
  const proxy = await trapProxy();
  const browser = await launch(proxy.port, { jsFlags: process.env.QELCONV_JS_FLAGS || "" });
  const traceFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "qelconv-tier-")), "trace.json");
  try {
    const tab = await browser.newPage();
    await tab.tracing.start({
      path: traceFile,
      categories: ["v8.wasm", "disabled-by-default-v8.wasm.turbofan", "devtools.timeline"],
    });
    await tab.goto(server.url);
    const times = [];
    for (let i = 0; i < rounds; ++i) {
      await (await tab.$("#page-file")).uploadFile(path.resolve(file));
      await tab.waitForSelector("#convert:not([disabled])");
      if (i === 0 && pause) await new Promise((resolve) => setTimeout(resolve, pause));
      // A mark in the trace where this run begins.
      await tab.evaluate((run) => console.timeStamp(`qelconv-run-${run}`), i);
      times.push(await timedConversion(tab));
    }
    await tab.tracing.stop();
    const { traceEvents } = JSON.parse(fs.readFileSync(traceFile, "utf8"));
    const runStarts = [];
    for (const event of traceEvents) {
      const mark = event.name === "TimeStamp" && /^qelconv-run-(\d+)$/.exec(event.args.data.message);
      if (mark) runStarts[Number(mark[1])] = event.ts;
    }
    if (runStarts.length !== rounds) throw new Error("the trace lacks the marks of the runs");
    const counts = optimisedPerSpan(traceEvents, runStarts);
    console.log(`start-up: ${counts[0]} functions optimised`);
    times.forEach((time, i) => console.log(`run ${i + 1}: ${time.toFixed(0)} ms, ${counts[i + 1]} functions optimised during it`));
  } finally {
    await browser.close();
    await server.close();
    await proxy.close();
    fs.rmSync(path.dirname(traceFile), { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
