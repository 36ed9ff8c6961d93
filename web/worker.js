// The conversion, off the page's thread. The page starts this worker from a
// blob: URL (see page.js), so that the page's Content-Security-Policy binds it,
// and hands it the page's folder as `self.qelPageBase`. The module is loaded as
// soon as the worker starts, so that a page once loaded converts without the
// network; then every way out of the worker is cut before the module runs.
"use strict";

const base = self.qelPageBase;

// A start-up failure, told to the page as what failed (the page says it in
// Japanese).
class StartFailure extends Error {
  constructor(what, name) {
    super(what);
    this.what = what;
    this.name = name;
  }
}

// A request the page's policy refused (the module's fetch under a host's
// stricter connect-src, its compilation under a script-src without
// 'wasm-unsafe-eval'): the refusal, not a missing file, is what to tell.
// Chromium reports the refusal in a task of its own, which may come after
// the failure it caused: a failure waits a little for it.
let refused = false;
let onRefusal = () => {};
self.addEventListener("securitypolicyviolation", () => {
  refused = true;
  onRefusal();
});
const refusal = () =>
  refused
    ? Promise.resolve("refused")
    : new Promise((resolve) => {
        onRefusal = () => resolve("refused");
        setTimeout(() => resolve("missing"), 500);
      });

function load(name) {
  try {
    importScripts(base + name);
  } catch {
    throw new StartFailure(refused ? "refused" : "missing", name);
  }
}

async function fetchModule(name) {
  let response;
  try {
    response = await fetch(base + name, { credentials: "same-origin" });
  } catch {
    throw new StartFailure(await refusal(), name);
  }
  if (!response.ok) throw new StartFailure("missing", name);
  return response.arrayBuffer();
}

async function compile(binary, name) {
  try {
    return await WebAssembly.compile(binary);
  } catch (error) {
    // Chromium words a refusal by the policy as a CompileError too; any
    // other is a file that is no module, or a browser too old for this one.
    const refusedByPolicy = /Content Security Policy/i.test(String(error)) || (await refusal()) === "refused";
    throw new StartFailure(refusedByPolicy ? "refused" : "broken", name);
  }
}

// Every function that could send a byte out of the worker, gone from the
// worker's global object and its prototypes, before the module sees the page
// file. The page's policy already refuses other hosts; this also closes the
// page's own.
function seal() {
  const ways = [
    "fetch", "XMLHttpRequest", "WebSocket", "WebSocketStream", "EventSource", "WebTransport",
    "importScripts", "Worker", "SharedWorker", "caches", "CacheStorage", "Cache", "FontFace",
    "fonts", "BroadcastChannel", "Request",
  ];
  for (let scope = self; scope; scope = Object.getPrototypeOf(scope)) {
    for (const name of ways) {
      if (Object.prototype.hasOwnProperty.call(scope, name)) delete scope[name];
    }
  }
  for (const name of ways) {
    Object.defineProperty(self, name, { value: undefined, writable: false, configurable: false });
  }
}

async function start() {
  load("chosen_file.js");
  load("data_file_output.js");
  load("run_module.js");
  load("warm_up.js");
  load("qelconv.js");
  const binary = await fetchModule("qelconv.wasm");
  const compiled = await compile(binary, "qelconv.wasm");
  seal();
  // Ready once the output files of pages closed since are gone too.
  await outputFolder;
  const module = await createQelConv({
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
  });
  try {
    warmUp(module);
  } catch (error) {
    // A module that cannot convert a small page file cannot convert the user's.
    console.error(error);
    throw new StartFailure("broken", "qelconv.wasm");
  }
  return module;
}

const ready = start();
ready.then(
  () => postMessage({ type: "ready" }),
  (error) =>
    postMessage({
      type: "broken",
      what: error instanceof StartFailure ? error.what : "missing",
      name: error instanceof StartFailure ? error.name : "qelconv.wasm",
    }),
);

async function convertChosen(chosen, run) {
  const module = await ready;
  const reader = await chosen.reader();
  const output = await dataFileOutput(chosen.size);
  let result;
  try {
    result = convertWithModule(module, chosen.file.name, chosen.size, reader.readAt, {
      checkFile: reader.check,
      bytesFixed: reader.bytesFixed === true,
      dataFile: () => output,
    });
    // What finish() gave: the Blob to come.
    if (result.ok) result.data = await result.data;
  } catch (error) {
    // The module itself broke (it aborts only on a fault of its own): its
    // own text, in English, goes to the console, the page says it in Japanese.
    console.error(error);
    result = { ok: false, message: pageText.moduleFault, findingsText: "", findingCount: 0 };
  } finally {
    if (!result || !result.ok) output.discard();
  }
  // The lines as one text (see page.js): tens of thousands of strings would
  // hold the page's thread while they are taken apart on its side.
  postMessage({
    type: result.ok ? "done" : "failed",
    run,
    data: result.data,
    message: result.message,
    heading: result.heading,
    findings: result.findingsText,
    findingCount: result.findingCount,
  });
}

// Reads and runs one at a time, in the order asked: a run waits for its
// file's bytes, and a file's read for the run before it to give its buffer back.
let work = Promise.resolve();
// The file chosen last; its bytes are read as soon as it is chosen.
let chosenNow = null;

// A file chosen, or the same chosen again: always taken anew, and the read
// of the one before abandoned.
function take({ file, size, lastModified, choice }) {
  const before = chosenNow;
  if (before) before.abandon();
  const chosen = chosenFile(file, size, lastModified);
  chosen.choice = choice;
  chosenNow = chosen;
  work = work
    .then(() => {
      if (before) before.release();
      return Promise.all([chosen.read(), dropLastOutput()]);
    })
    .catch((error) => console.error(error)); // told when a run asks for the file
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === "choose") return take(message);
  // 変換 for a choice this worker has not been told of (none is the page's
  // way): the file is taken as the message carries it.
  if (!chosenNow || chosenNow.choice !== message.choice) take(message);
  const chosen = chosenNow;
  const { run } = message;
  work = work
    .then(() => convertChosen(chosen, run))
    .catch((error) => {
      // A fault of the worker's own: the page is answered all the same.
      console.error(error);
      postMessage({ type: "failed", run, ok: false, message: pageText.moduleFault, findings: "", findingCount: 0 });
    });
};
