// Debian's Chromium, headless, driven by puppeteer-core (which downloads no
// browser), and a static server for the page on 127.0.0.1.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
};

// Serves `folder` on 127.0.0.1 at a free port, noting the path of every
// request in `requests`. As a host might: `missing` names files answered with
// 404, `replaced` maps names to the text served instead, `headers` adds
// headers to every answer.
async function serve(folder, { missing = [], replaced = {}, headers = {} } = {}) {
  const sockets = new Set();
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    requests.push(name);
    const file = path.join(folder, name === "/" ? "index.html" : name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || missing.includes(path.basename(file))) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", ...headers });
    if (path.basename(file) in replaced) {
      response.end(replaced[path.basename(file)]);
      return;
    }
    fs.createReadStream(file).pipe(response);
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    // Stops at once, open connections included: the page is on its own after.
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(resolve);
      }),
  };
}

// Any request that leaves 127.0.0.1 goes through this proxy, which answers
// none of them and notes each: the browser has no other way out.
async function trapProxy() {
  const caught = [];
  const server = http.createServer((request, response) => {
    caught.push(request.url);
    response.writeHead(403).end();
  });
  server.on("connect", (request, socket) => {
    caught.push(request.url);
    socket.end("HTTP/1.1 403 Forbidden\r\n\r\n");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { port: server.address().port, caught, close: () => new Promise((r) => server.close(r)) };
}

// `jsFlags`: V8's own flags for every page of the browser (for measuring only).
async function launch(proxyPort, { jsFlags = "" } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "qelconv-chromium-"));
  const args = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  // Loopback is never proxied (Chromium's own rule), so the page's server is reached directly.
  if (proxyPort) args.push(`--proxy-server=http://127.0.0.1:${proxyPort}`);
  if (jsFlags) args.push(`--js-flags=${jsFlags}`);
  const browser = await puppeteer.launch({
    executablePath: process.env.QELCONV_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args,
    pipe: true,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Presses 変換 and waits for the run's outcome (完了です or an error, 変換
// offered again); returns the milliseconds from the press, and throws the
// page's error when the run failed, so that a failed run is never timed.
async function timedConversion(tab) {
  const start = process.hrtime.bigint();
  await tab.click("#convert");
  await tab.waitForFunction(
    () =>
      (!document.getElementById("done").hidden || !document.getElementById("error").hidden) &&
      !document.getElementById("convert").disabled,
    { polling: 5 },
  );
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (!(await tab.$eval("#error", (e) => e.hidden))) throw new Error(await tab.$eval("#error", (e) => e.textContent));
  return ms;
}

// Waits until the page's worker (puppeteer's, as "workercreated" gives it)
// has its module and offers conversions. The worker exists before its own
// scripts are loaded, so their names are asked for until they are there.
async function workerReady(worker) {
  while (!(await worker.evaluate(() => typeof ready !== "undefined"))) await new Promise((resolve) => setTimeout(resolve, 10));
  await worker.evaluate(() => ready.then(() => true));
}

module.exports = { serve, trapProxy, launch, timedConversion, workerReady };
