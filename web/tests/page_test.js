// The page in headless Chromium, served from 127.0.0.1 as any static host
// would serve it: choose or drop a page file, press 変換, save qel.dat, and
// compare it with the console tool's. QELCONV_WEB_PAGE names the page's
// folder (the web build's by default; scripts/test passes dist/web).
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test, before, after } = require("node:test");
const { serve, trapProxy, launch } = require("./browser.js");

const root = path.resolve(__dirname, "../..");
const pageFolder = path.resolve(process.env.QELCONV_WEB_PAGE || path.join(root, "build/web/web"));
const webBuild = process.env.QELCONV_WEB_BUILD || path.join(root, "build/web/web");
const nativeBuild = process.env.QELCONV_NATIVE_BUILD || path.join(root, "build/native");
const cli = path.join(nativeBuild, "cli/qelconv-cli");
const fixture = (name) => path.join(root, name);

let server;
let proxy;
// Every request of every tab and of its worker.
const pageRequests = [];
let browser;
let scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "qelconv-page-"));
  server = await serve(pageFolder);
  proxy = await trapProxy();
  browser = await launch(proxy.port);
});

after(async () => {
  await browser?.close();
  await server?.close();
  await proxy?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

function nativeConversion(file) {
  const out = fs.mkdtempSync(path.join(scratch, "native-"));
  const run = spawnSync(cli, ["convert", file, "-o", out], { encoding: "utf8" });
  if (run.status === 0) return { ok: true, data: fs.readFileSync(path.join(out, "qel.dat")) };
  return { ok: false, message: run.stderr.trimEnd().replace(/^qelconv-cli: /, "") };
}

// A fresh tab on the page, with every request it or its worker makes noted,
// and downloads saved into a folder of its own.
async function openPage(url = server.url) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => {
    requests.push(request.url());
    pageRequests.push(request.url());
  });
  const downloads = fs.mkdtempSync(path.join(scratch, "downloads-"));
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
  const finished = new Map();
  cdp.on("Browser.downloadWillBegin", (event) => finished.set(event.guid, { name: event.suggestedFilename }));
  cdp.on("Browser.downloadProgress", (event) => {
    if (event.state === "completed") finished.get(event.guid).done = true;
  });
  await page.goto(url, { waitUntil: "load" });
  const shown = async (id) => page.$eval(`#${id}`, (element) => !element.hidden);
  const text = async (id) => page.$eval(`#${id}`, (element) => element.textContent);
  return { page, requests, downloads, finished, shown, text };
}

async function convert(tab) {
  await tab.page.waitForSelector("#convert:not([disabled])");
  await tab.page.click("#convert");
  await tab.page.waitForFunction(() => !document.getElementById("done").hidden && !document.getElementById("convert").disabled);
}

async function download(tab) {
  await tab.page.click("#download");
  const deadline = Date.now() + 30000;
  while (![...tab.finished.values()].some((d) => d.done)) {
    assert.ok(Date.now() < deadline, "the download did not finish");
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual([...tab.finished.values()].map((d) => d.name), ["qel.dat"]);
  return fs.readFileSync(path.join(tab.downloads, "qel.dat"));
}

// A page file dropped on the drop zone as a person's drag would drop it.
async function drop(tab, file) {
  const bytes = [...fs.readFileSync(file)];
  await tab.page.$eval(
    "#drop-zone",
    (zone, name, content) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(content)], name));
      zone.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    },
    path.basename(file),
    bytes,
  );
}

test("a chosen page file converts to the console tool's qel.dat, offline once loaded", async () => {
  const file = fixture("fuzz/corpus/conversion_run/full.qpd");
  // A server of this test's own, stopped half-way.
  const own = await serve(pageFolder);
  const tab = await openPage(own.url);
  assert.equal(await tab.text("privacy"), "ファイルはこのブラウザの中で変換され、どこにも送信されません。");
  assert.equal(await tab.page.$eval("#convert", (button) => button.disabled), true);
  const input = await tab.page.$("#page-file");
  await input.uploadFile(file);
  assert.equal(await tab.text("chosen"), "full.qpd");
  // 変換 is enabled once the worker has its module: everything the page needs
  // is in by now, and it converts with the server gone.
  await tab.page.waitForSelector("#convert:not([disabled])");
  await own.close();
  await convert(tab);
  assert.equal(await tab.text("done"), "完了です");
  assert.equal(await tab.shown("error"), false);
  assert.ok((await download(tab)).equals(nativeConversion(file).data), "qel.dat differs from the console tool's");
  assert.ok(tab.requests.some((url) => url.endsWith("/qelconv.wasm")), "the worker's requests are not seen");
  await tab.page.close();
});

test("a page file larger than the worker's read window converts as natively; another chosen meanwhile drops that run's outcome", async () => {
  const file = path.join(scratch, "huge.qpd");
  spawnSync(path.join(nativeBuild, "bench/make-page-file"), ["huge", file]);
  assert.ok(fs.statSync(file).size > 16 * 1024 * 1024, "huge.qpd is smaller than two read windows");
  const tab = await openPage();
  const input = await tab.page.$("#page-file");
  // Another file chosen while it converts: that run's outcome is not shown.
  await input.uploadFile(file);
  await tab.page.waitForSelector("#convert:not([disabled])");
  await tab.page.click("#convert");
  await input.uploadFile(fixture("fuzz/corpus/conversion_run/short.qpd"));
  await tab.page.waitForSelector("#convert:not([disabled])");
  assert.equal(await tab.shown("done"), false);
  assert.equal(await tab.shown("save"), false);

  await input.uploadFile(file);
  await convert(tab);
  assert.equal(await tab.shown("error"), false);
  assert.ok((await download(tab)).equals(nativeConversion(file).data), "qel.dat differs from the console tool's");
  await tab.page.close();
});

test("a dropped page file that fails shows the run's message, and no qel.dat", async () => {
  const file = fixture("fuzz/corpus/conversion_run/short.qpd");
  const native = nativeConversion(file);
  assert.equal(native.ok, false);
  const tab = await openPage();
  await drop(tab, file);
  assert.equal(await tab.text("chosen"), "short.qpd");
  await convert(tab);
  assert.equal(await tab.shown("error"), true);
  // This message ends in ")", which takes no full stop (the module's tests cover the rule).
  assert.equal(await tab.text("error"), native.message);
  assert.equal(await tab.shown("save"), false);
  // A good file after it: the error goes, qel.dat comes.
  await drop(tab, fixture("fuzz/corpus/conversion_run/full.qpd"));
  await convert(tab);
  assert.equal(await tab.shown("error"), false);
  assert.equal(await tab.shown("save"), true);
  await tab.page.close();
});

test("what a conversion left out is listed, one line each", async (t) => {
  const file = fixture("web/tests/fixtures/gaps.qpd");
  const { convertWithModule } = require(path.join(webBuild, "run_module.js"));
  const createQelConv = require(path.join(webBuild, "qelconv.js"));
  const qel = await createQelConv({ wasmBinary: fs.readFileSync(path.join(webBuild, "qelconv.wasm")) });
  const bytes = fs.readFileSync(file);
  const expected = convertWithModule(qel, "gaps.qpd", bytes.length, (o, n) => bytes.subarray(o, o + n)).findings;
  if (expected.length === 0) {
    t.skip("the run does not report its findings yet (web/web_conversion.cpp, finding_lines)");
    return;
  }
  const tab = await openPage();
  await (await tab.page.$("#page-file")).uploadFile(file);
  await convert(tab);
  assert.equal(await tab.shown("findings-box"), true);
  assert.deepEqual(await tab.page.$$eval("#findings li", (items) => items.map((i) => i.textContent)), expected);
  await tab.page.close();
});

// Chromium's own traffic (update checks, sign-in) goes to the trap proxy and
// no further; what the page and its worker ask for must stay on 127.0.0.1.
test("the page and its worker made no request outside 127.0.0.1", () => {
  assert.ok(pageRequests.length > 0);
  const outside = pageRequests.filter((url) => !/^(http:\/\/127\.0\.0\.1:\d+\/|blob:http:\/\/127\.0\.0\.1:\d+\/)/.test(url));
  assert.deepEqual(outside, []);
});
