// The page in headless Chromium, served from 127.0.0.1 as any static host
// would serve it: choose or drop a page file, press 変換, save qel.dat, and
// compare it with the console tool's; by keyboard alone and through the
// accessibility tree; with files that change after they were chosen, hosts
// that break the page, long lists, and a worker that must send nothing out.
// QELCONV_WEB_PAGE names the page's folder (the web build's by default;
// scripts/test passes dist/web).
"use strict";

const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test, before, after } = require("node:test");
const { serve, trapProxy, launch, workerReady } = require("./browser.js");

const root = path.resolve(__dirname, "../..");
const pageFolder = path.resolve(process.env.QELCONV_WEB_PAGE || path.join(root, "build/web/web"));
const nativeBuild = process.env.QELCONV_NATIVE_BUILD || path.join(root, "build/native");
const cli = path.join(nativeBuild, "cli/qelconv-cli");
const fixture = (name) => path.join(root, name);
const { pageText } = require(path.join(pageFolder, "page_text.js"));
// The window's line above its box of findings, which the page must show too.
const windowHeading = "一部の項目が変換されませんでした。";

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
  // The page speaks Japanese: so must the console tool it is compared with.
  const run = spawnSync(cli, ["convert", file, "-o", out], { encoding: "utf8", env: { ...process.env, LC_ALL: "ja_JP.UTF-8" } });
  if (run.status === 0) return { ok: true, data: fs.readFileSync(path.join(out, "qel.dat")) };
  return { ok: false, message: run.stderr.trimEnd().replace(/^qelconv-cli: /, "") };
}

// What the module makes of a page file under node: the lines the page lists.
async function moduleFindings(file) {
  const { convertWithModule } = require(path.join(pageFolder, "run_module.js"));
  const createQelConv = require(path.join(pageFolder, "qelconv.js"));
  const qel = await createQelConv({ wasmBinary: fs.readFileSync(path.join(pageFolder, "qelconv.wasm")) });
  const bytes = fs.readFileSync(file);
  return convertWithModule(qel, path.basename(file), bytes.length, (o, n) => bytes.subarray(o, o + n)).findings;
}

// A fresh tab on the page, with every request it or its worker makes noted
// (in pageRequests too, unless the test itself makes some on purpose), and
// downloads saved into a folder of its own.
async function openPage(url = server.url, { ownRequestsOnly = true } = {}) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => {
    requests.push(request.url());
    if (ownRequestsOnly) pageRequests.push(request.url());
  });
  const downloads = fs.mkdtempSync(path.join(scratch, "downloads-"));
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
  const finished = new Map();
  cdp.on("Browser.downloadWillBegin", (event) => finished.set(event.guid, { name: event.suggestedFilename }));
  cdp.on("Browser.downloadProgress", (event) => {
    if (event.state === "completed") finished.get(event.guid).done = true;
  });
  const worker = new Promise((resolve) => page.once("workercreated", resolve));
  await page.goto(url, { waitUntil: "load" });
  const shown = async (id) => page.$eval(`#${id}`, (element) => !element.hidden);
  const text = async (id) => page.$eval(`#${id}`, (element) => element.textContent);
  const focused = async () => page.evaluate(() => document.activeElement.id);
  return { page, requests, downloads, finished, shown, text, focused, worker };
}

// Waits for the end of the run just started: 完了です or an error shows.
async function outcome(tab) {
  await tab.page.waitForFunction(
    () =>
      (!document.getElementById("done").hidden || !document.getElementById("error").hidden) &&
      !document.getElementById("convert").disabled,
  );
}

async function convert(tab) {
  await tab.page.waitForSelector("#convert:not([disabled])");
  await tab.page.click("#convert");
  await outcome(tab);
}

// The outcome of a run that failed: its message alone, nothing to save, and
// the focus on the message.
async function assertFailed(tab) {
  assert.equal(await tab.shown("error"), true);
  assert.equal(await tab.shown("done"), false, "a failed run shows 完了です");
  assert.equal(await tab.shown("save"), false);
  assert.equal(await tab.text("status"), pageText.statusFailed);
  assert.equal(await tab.focused(), "error");
  return tab.text("error");
}

async function download(tab, press = () => tab.page.click("#download")) {
  await press();
  const deadline = Date.now() + 30000;
  while (![...tab.finished.values()].some((d) => d.done)) {
    assert.ok(Date.now() < deadline, "the download did not finish");
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual([...tab.finished.values()].map((d) => d.name), ["qel.dat"]);
  return fs.readFileSync(path.join(tab.downloads, "qel.dat"));
}

// A page file chosen through the browser's own file chooser, as a person
// picks it (`open` presses what opens the chooser). The chooser is caught on
// a session of the test's own, enabled before the press (puppeteer's
// waitForFileChooser enables it on another session, which a key press can
// overtake).
async function chooseFile(tab, file, open = () => tab.page.click("#browse")) {
  const cdp = await tab.page.createCDPSession();
  try {
    await cdp.send("Page.enable");
    await cdp.send("Page.setInterceptFileChooserDialog", { enabled: true });
    const opened = new Promise((resolve, reject) => {
      cdp.once("Page.fileChooserOpened", resolve);
      setTimeout(() => reject(new Error("the file chooser did not open")), 30000);
    });
    await open();
    const { backendNodeId } = await opened;
    await cdp.send("DOM.setFileInputFiles", { files: [file], backendNodeId });
  } finally {
    await cdp.detach();
  }
  await tab.page.waitForFunction((name) => document.getElementById("chosen").textContent === name, {}, path.basename(file));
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

// Files and folders from the disk dragged onto the drop zone by the browser's
// own input (a folder can be dropped only so).
async function dragFromDisk(tab, files) {
  const cdp = await tab.page.createCDPSession();
  const box = await (await tab.page.$("#drop-zone")).boundingBox();
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const data = { items: [], files, dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) await cdp.send("Input.dispatchDragEvent", { type, ...at, data });
  await cdp.detach();
}

// The tab's worker once it has its module, before any file is chosen: what a
// test puts into it is then in place before the chosen file is read.
async function readyWorker(tab) {
  const worker = await tab.worker;
  await workerReady(worker);
  return worker;
}

// Chooses a file through `take` and waits until the worker holds its bytes
// (the read it starts when a file is chosen has ended).
async function takeAndRead(tab, take) {
  const worker = await tab.worker;
  await worker.evaluate(() => (self.chosenBefore = chosenNow));
  await take();
  await worker.evaluate(async () => {
    while (chosenNow === self.chosenBefore) await new Promise((resolve) => setTimeout(resolve, 10));
    await chosenNow.read();
  });
}

// Every node of the accessibility tree, flattened.
async function accessibilityNodes(tab) {
  const nodes = [];
  const walk = (node) => {
    nodes.push(node);
    for (const child of node.children || []) walk(child);
  };
  walk(await tab.page.accessibility.snapshot());
  return nodes;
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
  assert.equal(await tab.text("status"), pageText.statusDone);
  assert.equal(await tab.shown("error"), false);
  assert.equal(await tab.focused(), "download");
  assert.ok((await download(tab)).equals(nativeConversion(file).data), "qel.dat differs from the console tool's");
  assert.ok(tab.requests.some((url) => url.endsWith("/qelconv.wasm")), "the worker's requests are not seen");
  await tab.page.close();
});

// A page file of tens of megabytes (the bench's shape huge), made once.
function hugePageFile() {
  const file = path.join(scratch, "huge.qpd");
  if (!fs.existsSync(file)) spawnSync(path.join(nativeBuild, "bench/make-page-file"), ["huge", file]);
  assert.ok(fs.statSync(file).size > 16 * 1024 * 1024, "huge.qpd is smaller than two read slices");
  return file;
}

test("a page file of tens of megabytes converts as natively; another chosen meanwhile drops that run's outcome", async () => {
  const file = hugePageFile();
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

// What a browser may lack, put into the worker before the file is chosen: each returns
// how often it stood in the way, so that the case is seen to take the other road.
const lacking = [
  [
    "no room for the page file whole: it is read in slices",
    () => {
      const Real = ArrayBuffer;
      let refused = 0;
      self.ArrayBuffer = new Proxy(Real, {
        construct(target, args) {
          if (args[0] > 1 << 20) {
            ++refused;
            throw new RangeError("Array buffer allocation failed");
          }
          return new Real(...args);
        },
      });
      self.stoodInTheWay = () => refused;
    },
  ],
  [
    "no byte streams (Firefox before 102): the page file is read in slices",
    () => {
      const getReader = ReadableStream.prototype.getReader;
      let refused = 0;
      ReadableStream.prototype.getReader = function (options) {
        if (options && options.mode === "byob") {
          ++refused;
          throw new TypeError("no byte stream");
        }
        return getReader.call(this, options);
      };
      self.stoodInTheWay = () => refused;
    },
  ],
  [
    "no private storage: qel.dat is gathered in memory",
    () => {
      let refused = 0;
      FileSystemFileHandle.prototype.createSyncAccessHandle = async () => {
        ++refused;
        throw new DOMException("no access", "NoModificationAllowedError");
      };
      self.stoodInTheWay = () => refused;
    },
  ],
  [
    "the private storage full part-way: qel.dat goes on in memory",
    () => {
      const write = FileSystemSyncAccessHandle.prototype.write;
      let refused = 0;
      FileSystemSyncAccessHandle.prototype.write = function (view, options) {
        if (options.at + view.length > 5 * 1024 * 1024) {
          ++refused;
          throw new DOMException("full", "QuotaExceededError");
        }
        return write.call(this, view, options);
      };
      self.stoodInTheWay = () => refused;
    },
  ],
  [
    "an older browser's storage, which truncates, flushes and closes later: qel.dat is gathered in memory",
    () => {
      let refused = 0;
      for (const name of ["truncate", "flush", "close"]) {
        const now = FileSystemSyncAccessHandle.prototype[name];
        FileSystemSyncAccessHandle.prototype[name] = function (...args) {
          if (name === "truncate") ++refused;
          return new Promise((resolve, reject) =>
            setTimeout(() => {
              try {
                resolve(now.apply(this, args));
              } catch (error) {
                reject(error);
              }
            }),
          );
        };
      }
      self.stoodInTheWay = () => refused;
    },
  ],
];

test("a browser without room for the page file or storage for qel.dat converts as natively all the same", async () => {
  const file = hugePageFile();
  const expected = nativeConversion(file).data;
  for (const [what, lack] of lacking) {
    const tab = await openPage();
    const worker = await readyWorker(tab);
    await worker.evaluate(lack);
    await (await tab.page.$("#page-file")).uploadFile(file);
    await convert(tab);
    assert.equal(await tab.shown("error"), false, `${what}: ${await tab.text("error")}`);
    assert.ok(await worker.evaluate(() => self.stoodInTheWay() > 0), `${what}: the run did not meet it`);
    assert.ok((await download(tab)).equals(expected), `${what}: qel.dat differs from the console tool's`);
    await tab.page.close();
  }
});

test("a read that comes back short fails the run, though the file's size and time still match", async () => {
  const file = hugePageFile();
  const [, noRoom] = lacking[0];
  const cases = [
    [
      "read whole",
      () => {
        const stream = Blob.prototype.stream;
        Blob.prototype.stream = function () {
          return stream.call(this.slice(0, this.size - 100));
        };
      },
    ],
    [
      "read in slices",
      () => {
        const read = FileReaderSync.prototype.readAsArrayBuffer;
        FileReaderSync.prototype.readAsArrayBuffer = function (blob) {
          return read.call(this, blob.size > 100 ? blob.slice(0, blob.size - 100) : blob);
        };
      },
      noRoom,
    ],
  ];
  for (const [how, ...faults] of cases) {
    const tab = await openPage();
    const worker = await readyWorker(tab);
    for (const fault of faults) await worker.evaluate(fault);
    await (await tab.page.$("#page-file")).uploadFile(file);
    await convert(tab);
    assert.equal(await assertFailed(tab), `ファイル huge.qpd を読み込めません (${pageText.fileChanged})`, how);
    await tab.page.close();
  }
});

// The names of the output files in the site's private storage, as a page sees them.
async function storedOutputs(tab) {
  return tab.page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle("qelconv-output", { create: true });
    const found = {};
    for await (const [name, handle] of folder.entries()) found[name] = (await handle.getFile()).size;
    return found;
  });
}

test("qel.dat waits in the site's storage while its page is open, and goes once the page is closed", async () => {
  const file = fixture("fuzz/corpus/conversion_run/full.qpd");
  const expected = nativeConversion(file).data;
  const opened = async () => {
    const tab = await openPage();
    await (await tab.page.$("#page-file")).uploadFile(file);
    await convert(tab);
    assert.equal(await tab.shown("save"), true);
    return { tab, name: await (await tab.worker).evaluate(() => outputName) };
  };
  const first = await opened();
  const second = await opened();
  // A page started later leaves the first page's qel.dat, which its link still offers.
  assert.equal((await storedOutputs(second.tab))[first.name], expected.length);
  assert.equal((await storedOutputs(second.tab))[second.name], expected.length);

  await first.tab.page.close();
  // The first page's worker is gone once its lock is.
  await second.tab.page.waitForFunction(
    async (name) => !(await navigator.locks.query()).held.some((lock) => lock.name.endsWith(name)),
    {},
    first.name,
  );
  const third = await opened();
  const stored = await storedOutputs(third.tab);
  assert.equal(stored[first.name], undefined, "the closed page's qel.dat was left");
  assert.equal(stored[second.name], expected.length, "the open page's qel.dat was removed");
  await second.tab.page.close();
  await third.tab.page.close();
});

test("a dropped page file that fails shows the run's message alone, and no qel.dat", async () => {
  const file = fixture("fuzz/corpus/conversion_run/short.qpd");
  const native = nativeConversion(file);
  assert.equal(native.ok, false);
  const tab = await openPage();
  await drop(tab, file);
  assert.equal(await tab.text("chosen"), "short.qpd");
  await convert(tab);
  // This message ends in ")", which takes no full stop (the module's tests cover the rule).
  assert.equal(await assertFailed(tab), native.message);
  // A good file after it: the error goes, qel.dat comes.
  await drop(tab, fixture("fuzz/corpus/conversion_run/full.qpd"));
  await convert(tab);
  assert.equal(await tab.shown("error"), false);
  assert.equal(await tab.shown("save"), true);
  await tab.page.close();
});

test("a page file changed, moved or deleted after it was chosen fails with the run's message and a Japanese reason", async () => {
  const good = fs.readFileSync(fixture("fuzz/corpus/conversion_run/full.qpd"));
  const later = new Date(Date.now() + 60000);
  const cases = [
    ["deleted", (file) => fs.unlinkSync(file)],
    ["moved", (file) => fs.renameSync(file, file + ".moved")],
    ["cut short", (file) => fs.truncateSync(file, good.length >> 1)],
    ["grown", (file) => fs.appendFileSync(file, "[Settings]\r\nx=1\r\n")],
    [
      "rewritten with as many bytes",
      (file) => {
        fs.writeFileSync(file, Buffer.from(good.toString("latin1").replace("PageName", "PAGENAME"), "latin1"));
        fs.utimesSync(file, later, later);
      },
    ],
  ];
  // Chosen through the chooser, or dragged from the disk: Chromium knows the
  // file's size and time at once in the one case, only when first asked in the other.
  const ways = [
    ["chosen", (tab, file) => chooseFile(tab, file)],
    [
      "dropped",
      async (tab, file) => {
        await dragFromDisk(tab, [file]);
        await tab.page.waitForFunction(() => document.getElementById("chosen").textContent === "pages.qpd");
      },
    ],
  ];
  const tab = await openPage();
  await readyWorker(tab);
  for (const [how, take] of ways) {
    for (const [what, change] of cases) {
      const folder = fs.mkdtempSync(path.join(scratch, "changed-"));
      const file = path.join(folder, "pages.qpd");
      fs.writeFileSync(file, good);
      await tab.page.evaluate(() => (document.getElementById("chosen").textContent = ""));
      // The worker reads a file as soon as it is chosen: the change comes
      // once it holds the bytes, which only the look at 変換 can then refuse.
      await takeAndRead(tab, () => take(tab, file));
      change(file);
      await convert(tab);
      const message = await assertFailed(tab);
      const reasons = [pageText.fileChanged, pageText.fileUnreadable];
      assert.ok(
        reasons.some((reason) => message === `ファイル pages.qpd を読み込めません (${reason})`),
        `${how}, then ${what}: ${message}`,
      );
    }
  }
  await tab.page.close();
});

test("a read of the chosen file that stops for good is read on afresh, or fails with the page's words", async () => {
  const file = fixture("fuzz/corpus/conversion_run/full.qpd");
  const source = fs.readFileSync(path.join(pageFolder, "chosen_file.js"), "utf8");
  const quick = source.replace(/const readStallMs = \d+;/, "const readStallMs = 300;");
  assert.ok(quick !== source, "the stall's wait is not where this test shortens it");
  // The first `stalls` streams of the file bring a few bytes, then nothing
  // ever again, as Chromium's stream of a chosen file now and then does.
  const stalling = (stalls) => `"use strict";
    let stallsLeft = ${stalls};
    const realStream = Blob.prototype.stream;
    Blob.prototype.stream = function () {
      if (this.size === 0 || stallsLeft === 0) return realStream.call(this);
      --stallsLeft;
      const real = realStream.call(this).getReader();
      let given = false;
      return new ReadableStream({
        type: "bytes",
        async pull(controller) {
          if (given) return new Promise(() => {});
          given = true;
          const { value } = await real.read();
          controller.enqueue(value.slice(0, 100));
        },
      });
    };
    ${quick}`;
  const cases = [
    ["stalls once", 1, null],
    ["stalls on every fresh stream", 100, pageText.fileUnreadable],
  ];
  for (const [what, stalls, reason] of cases) {
    const own = await serve(pageFolder, { replaced: { "chosen_file.js": stalling(stalls) } });
    const tab = await openPage(own.url);
    try {
      await chooseFile(tab, file);
      await convert(tab);
      if (reason) {
        assert.equal(await assertFailed(tab), `ファイル full.qpd を読み込めません (${reason})`, what);
      } else {
        assert.equal(await tab.shown("error"), false, `${what}: ${await tab.text("error")}`);
        assert.ok((await download(tab)).equals(nativeConversion(file).data), `${what}: qel.dat is not the file's`);
      }
    } finally {
      // The server first: its connections go before the tab can drop them.
      await own.close();
      await tab.page.close();
    }
  }
});

test("a file chosen while the one before is still being read is read at once, and converts", async () => {
  // Streams of files over 1 MB bring nothing, ever, and a stall is given up
  // only after an hour: a run that waited for the read of the file chosen
  // before would never end.
  const source = fs.readFileSync(path.join(pageFolder, "chosen_file.js"), "utf8");
  const patient = source.replace(/const readStallMs = \d+;/, "const readStallMs = 3600000;");
  assert.ok(patient !== source, "the stall's wait is not where this test lengthens it");
  const never = `"use strict";
    const realStream = Blob.prototype.stream;
    Blob.prototype.stream = function () {
      if (this.size <= 1024 * 1024) return realStream.call(this);
      return new ReadableStream({ type: "bytes", pull: () => new Promise(() => {}) });
    };
    ${patient}`;
  const own = await serve(pageFolder, { replaced: { "chosen_file.js": never } });
  const tab = await openPage(own.url);
  try {
    const small = fixture("fuzz/corpus/conversion_run/full.qpd");
    await readyWorker(tab);
    await chooseFile(tab, hugePageFile());
    await chooseFile(tab, small);
    await convert(tab);
    assert.equal(await tab.shown("error"), false, await tab.text("error"));
    assert.ok((await download(tab)).equals(nativeConversion(small).data), "qel.dat is not that of the file chosen last");
  } finally {
    await own.close();
    await tab.page.close();
  }
});

test("the same path chosen again after an edit is taken anew", async () => {
  const folder = fs.mkdtempSync(path.join(scratch, "again-"));
  const file = path.join(folder, "pages.qpd");
  fs.copyFileSync(fixture("fuzz/corpus/conversion_run/full.qpd"), file);
  const tab = await openPage();
  await chooseFile(tab, file);
  await convert(tab);
  assert.equal(await tab.shown("save"), true);
  // Edited and chosen again, by the same path.
  fs.copyFileSync(fixture("fuzz/corpus/conversion_run/tricky.qpd"), file);
  await chooseFile(tab, file);
  await convert(tab);
  assert.equal(await tab.shown("error"), false, await tab.text("error"));
  assert.ok((await download(tab)).equals(nativeConversion(file).data), "qel.dat is not that of the edited file");
  await tab.page.close();
});

test("a dropped folder or several files choose nothing and say why", async () => {
  const tab = await openPage();
  const file = fixture("fuzz/corpus/conversion_run/full.qpd");
  await dragFromDisk(tab, [file]);
  await tab.page.waitForFunction(() => document.getElementById("chosen").textContent === "full.qpd");
  const folder = fs.mkdtempSync(path.join(scratch, "folder-"));
  const cases = [
    ["a folder", [folder], pageText.droppedFolder],
    ["two files", [file, fixture("fuzz/corpus/conversion_run/short.qpd")], pageText.droppedSeveral(2)],
  ];
  for (const [what, files, note] of cases) {
    await dragFromDisk(tab, files);
    await tab.page.waitForFunction(() => !document.getElementById("drop-note").hidden);
    assert.equal(await tab.text("drop-note"), note, what);
    assert.equal(await tab.text("chosen"), "full.qpd", `${what} was chosen`);
  }
  // The earlier choice stands and converts; a file chosen after clears the note.
  await convert(tab);
  assert.equal(await tab.shown("save"), true);
  await dragFromDisk(tab, [file]);
  await tab.page.waitForFunction(() => document.getElementById("drop-note").hidden);
  await tab.page.close();
});

test("by keyboard alone: Tab and Enter, Alt+B and Alt+C, the focus on the outcome", async () => {
  const file = fixture("fuzz/corpus/conversion_run/full.qpd");
  const tab = await openPage();
  const { page } = tab;
  // 参照(B)... is the first stop of Tab, and Enter opens the chooser.
  await page.keyboard.press("Tab");
  assert.equal(await tab.focused(), "browse");
  await chooseFile(tab, file, () => page.keyboard.press("Enter"));
  await page.waitForSelector("#convert:not([disabled])");
  await page.keyboard.press("Tab");
  assert.equal(await tab.focused(), "convert");
  await page.keyboard.press("Enter");
  await outcome(tab);
  assert.equal(await tab.focused(), "download");
  assert.ok((await download(tab, () => page.keyboard.press("Enter"))).equals(nativeConversion(file).data));

  // The access keys: Alt+B opens the chooser, Alt+C converts. Sent as the
  // keyboard sends them (puppeteer's own key presses carry no character
  // with Alt held, which access keys need).
  const cdp = await page.createCDPSession();
  const alt = (letter) => async () => {
    const key = { modifiers: 1, key: letter, code: `Key${letter.toUpperCase()}`, windowsVirtualKeyCode: letter.toUpperCase().charCodeAt(0) };
    await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...key });
    await cdp.send("Input.dispatchKeyEvent", { type: "char", ...key, text: letter, unmodifiedText: letter });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
  };
  await chooseFile(tab, fixture("fuzz/corpus/conversion_run/short.qpd"), alt("b"));
  await page.waitForSelector("#convert:not([disabled])");
  await alt("c")();
  await outcome(tab);
  assert.equal(await tab.text("error"), nativeConversion(fixture("fuzz/corpus/conversion_run/short.qpd")).message);
  assert.equal(await tab.focused(), "error");
  await page.close();
});

test("the accessibility tree names every control by its role", async () => {
  const tab = await openPage();
  const find = (nodes, role, name) => nodes.find((node) => node.role === role && node.name === name);
  let nodes = await accessibilityNodes(tab);
  assert.ok(find(nodes, "button", "参照(B)..."), "参照(B)... is not a button");
  assert.ok(!nodes.some((node) => node.role === "StaticText" && node.name === "参照(B)..."));
  assert.equal(find(nodes, "button", "変換(C)")?.disabled, true);
  assert.equal(nodes.filter((node) => /file|upload/i.test(node.role)).length, 0, "the hidden input is in the tree");

  await (await tab.page.$("#page-file")).uploadFile(fixture("fuzz/corpus/conversion_run/full.qpd"));
  await convert(tab);
  nodes = await accessibilityNodes(tab);
  assert.ok(find(nodes, "button", "変換(C)") && !find(nodes, "button", "変換(C)").disabled);
  assert.equal(find(nodes, "link", "qel.dat を保存")?.focused, true, "the save link is not focused");
  assert.ok(find(nodes, "status", pageText.statusDone) || nodes.some((node) => node.name === pageText.statusDone));
  await tab.page.close();
});

test("start-up and hosting failures are told in Japanese and stay when a file is chosen", async () => {
  const cases = [
    ["no worker.js", { missing: ["worker.js"] }, pageText.workerMissing],
    ["no qelconv.js", { missing: ["qelconv.js"] }, pageText.moduleMissing("qelconv.js")],
    ["no qelconv.wasm", { missing: ["qelconv.wasm"] }, pageText.moduleMissing("qelconv.wasm")],
    ["a qelconv.wasm that is no module", { replaced: { "qelconv.wasm": "<html>Not here</html>" } }, pageText.moduleBroken],
    [
      "a host that allows no WebAssembly",
      { headers: { "Content-Security-Policy": "script-src 'self' blob:" } },
      pageText.moduleRefused,
    ],
    ["a host that allows no fetch", { headers: { "Content-Security-Policy": "connect-src 'none'" } }, pageText.moduleRefused],
    ["a host that allows no worker", { headers: { "Content-Security-Policy": "worker-src 'self'" } }, pageText.noWorkers],
  ];
  const file = fixture("fuzz/corpus/conversion_run/full.qpd");
  const hosts = [];
  try {
    for (const [what, host, message] of cases) {
      const own = await serve(pageFolder, host);
      hosts.push(own);
      const tab = await openPage(own.url);
      await tab.page.waitForFunction(() => !document.getElementById("startup").hidden);
      assert.equal(await tab.text("startup"), message, what);
      await (await tab.page.$("#page-file")).uploadFile(file);
      assert.equal(await tab.text("chosen"), "full.qpd");
      assert.equal(await tab.shown("startup"), true, `${what}: choosing a file hid the message`);
      assert.equal(await tab.page.$eval("#convert", (button) => button.disabled), true);
      await tab.page.close();
    }
  } finally {
    for (const own of hosts) await own.close();
  }

  // Opened from the disk: the page says it must be served, and how.
  const tab = await openPage(`file://${path.join(pageFolder, "index.html")}`);
  await tab.page.waitForFunction(() => !document.getElementById("startup").hidden);
  assert.equal(await tab.text("startup"), pageText.servedFromDisk);
  assert.match(await tab.text("startup"), /python3 -m http\.server/);
  await tab.page.close();
});

test("nothing leaves the worker: its network functions are gone and the page's policy binds it", async () => {
  const own = await serve(pageFolder);
  try {
    const tab = await openPage(own.url, { ownRequestsOnly: false });
    const worker = await tab.worker;
    // Once 変換 is enabled, the worker has its module and sealed itself.
    await (await tab.page.$("#page-file")).uploadFile(fixture("fuzz/corpus/conversion_run/full.qpd"));
    await tab.page.waitForSelector("#convert:not([disabled])");
    const seenBefore = own.requests.length;
    const outside = "http://qelconv-test.invalid/leak";
    const ownOrigin = `${own.url}leak`;
    // Code run inside the worker, as a script the module carried would run.
    const attempts = await worker.evaluate(
      async (outside, ownOrigin) => {
        const tryIt = async (send) => {
          try {
            await send();
            return "sent";
          } catch (error) {
            return `refused (${error.name})`;
          }
        };
        const xhr = (url) => () =>
          new Promise((resolve, reject) => {
            const request = new XMLHttpRequest();
            request.onload = resolve;
            request.onerror = () => reject(new Error("failed"));
            request.open("GET", url);
            request.send();
          });
        return {
          "fetch, another host": await tryIt(() => fetch(outside)),
          "fetch, the page's own": await tryIt(() => fetch(ownOrigin)),
          "XMLHttpRequest, the page's own": await tryIt(xhr(ownOrigin)),
          "importScripts, the page's own": await tryIt(() => importScripts(`${ownOrigin}.js`)),
          "import(), another host": await tryIt(() => import(`${outside}.js`)),
          "WebSocket, another host": await tryIt(
            () =>
              new Promise((resolve, reject) => {
                const socket = new WebSocket("ws://qelconv-test.invalid/leak");
                socket.onopen = resolve;
                socket.onerror = () => reject(new Error("failed"));
              }),
          ),
          "EventSource, the page's own": await tryIt(
            () =>
              new Promise((resolve, reject) => {
                const source = new EventSource(ownOrigin);
                source.onopen = resolve;
                source.onerror = () => reject(new Error("failed"));
              }),
          ),
        };
      },
      outside,
      ownOrigin,
    );
    for (const [what, result] of Object.entries(attempts)) assert.match(result, /^refused/, what);
    // And none of it reached a server: neither the page's own nor, through
    // the trap proxy, any other.
    assert.deepEqual(own.requests.slice(seenBefore), []);
    assert.deepEqual(proxy.caught.filter((url) => url.includes("qelconv-test.invalid")), []);
    await tab.page.close();
  } finally {
    await own.close();
  }
});

// The expected lines are written beside the page file, not computed by the
// module under test: keys named where code page 932 tables part and a byte
// that is no character, named as Windows decodes them (the same lines the
// window and the console tool in Japanese give; tests/cli_test.cmake).
test("what a conversion left out is listed under the window's heading, one line each", async () => {
  const file = fixture("web/tests/fixtures/japanese-keys.qpd");
  const expected = fs.readFileSync(fixture("web/tests/fixtures/japanese-keys.lines"), "utf8").split("\n").filter((line) => line !== "");
  assert.ok(expected.length > 0 && expected.length <= 100);
  const tab = await openPage();
  await (await tab.page.$("#page-file")).uploadFile(file);
  await convert(tab);
  assert.equal(await tab.shown("findings-box"), true);
  assert.equal(await tab.text("findings-heading"), windowHeading);
  assert.deepEqual(await tab.page.$$eval("#findings li", (items) => items.map((i) => i.textContent)), expected);
  assert.equal(await tab.shown("findings-more"), false);
  assert.equal(await tab.text("status"), pageText.statusDoneWithFindings(windowHeading, expected.length));
  await tab.page.close();
});

test("a long list shows its first lines, the rest on demand, a count, and copies whole", async () => {
  // 50 buttons of 21 values each cut at 2047 bytes: a line each (as many as
  // the run keeps).
  let text = "[Static]\r\nPageName=s\r\n";
  for (let button = 0; button < 50; ++button) {
    text += `[StaticButton${button}]\r\n`;
    for (let key = 0; key < 21; ++key) text += `k${key}=${"v".repeat(2048)}\r\n`;
  }
  const file = path.join(scratch, "long-list.qpd");
  fs.writeFileSync(file, text);
  const expected = await moduleFindings(file);
  const count = expected.length;
  assert.ok(count > 300, `${count} lines`);

  const tab = await openPage();
  await browser.defaultBrowserContext().overridePermissions(server.url.replace(/\/$/, ""), ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  await (await tab.page.$("#page-file")).uploadFile(file);
  await convert(tab);
  const lines = () => tab.page.$$eval("#findings li", (items) => items.map((i) => i.textContent));
  assert.deepEqual(await lines(), expected.slice(0, 100));
  assert.equal(await tab.text("findings-more"), pageText.moreFindings(count - 100));
  // The live region says one line; the list is in none.
  assert.equal(await tab.text("status"), pageText.statusDoneWithFindings(windowHeading, count));
  assert.equal(
    await tab.page.$eval("#findings", (list) => list.closest("[aria-live], [role=status], [role=alert], [role=log]")),
    null,
  );
  await tab.page.click("#show-more");
  assert.deepEqual(await lines(), expected.slice(0, 300));
  assert.equal(await tab.text("findings-more"), pageText.moreFindings(count - 300));

  await tab.page.click("#copy-findings");
  await tab.page.waitForFunction(() => document.getElementById("copied").textContent !== "");
  assert.equal(await tab.text("copied"), pageText.copied);
  assert.equal(await tab.page.evaluate(() => navigator.clipboard.readText()), expected.join("\n") + "\n");
  await tab.page.close();
});

// Chromium's own traffic (update checks, sign-in) goes to the trap proxy and
// no further; what the page and its worker ask for must stay on 127.0.0.1.
test("the page and its worker made no request outside 127.0.0.1", () => {
  assert.ok(pageRequests.length > 0);
  const outside = pageRequests.filter(
    (url) => !/^(http:\/\/127\.0\.0\.1:\d+\/|blob:http:\/\/127\.0\.0\.1:\d+\/|file:\/\/|blob:null\/)/.test(url),
  );
  assert.deepEqual(outside, []);
});
