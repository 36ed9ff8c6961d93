// The module under node against the native console tool, byte for byte: the
// same page files, the same qel.dat, the same failures (with the window's
// full stop). Run by scripts/test-web; QELCONV_WEB_BUILD and
// QELCONV_NATIVE_BUILD name the two builds.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test, before, after } = require("node:test");

const root = path.resolve(__dirname, "../..");
const webBuild = process.env.QELCONV_WEB_BUILD || path.join(root, "build/web/web");
const nativeBuild = process.env.QELCONV_NATIVE_BUILD || path.join(root, "build/native");
const cli = path.join(nativeBuild, "cli/qelconv-cli");
const makePageFile = path.join(nativeBuild, "bench/make-page-file");

const createQelConv = require(path.join(webBuild, "qelconv.js"));
const { convertWithModule } = require(path.join(webBuild, "run_module.js"));

let qel;
let scratch;

before(async () => {
  // Node's own fetch cannot load a file path: the module gets its bytes.
  qel = await createQelConv({ wasmBinary: fs.readFileSync(path.join(webBuild, "qelconv.wasm")) });
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "qelconv-web-"));
});

after(() => fs.rmSync(scratch, { recursive: true, force: true }));

function convertInModule(file) {
  const bytes = fs.readFileSync(file);
  // As the page runs a file it holds: its bytes read back unchecked.
  return convertWithModule(qel, path.basename(file), bytes.length, (offset, length) => bytes.subarray(offset, offset + length), {
    bytesFixed: true,
  });
}

// What the console tool makes of the page file: qel.dat, or its message.
function convertNatively(file) {
  const out = fs.mkdtempSync(path.join(scratch, "out-"));
  // The page speaks Japanese: so must the console tool it is compared with.
  const run = spawnSync(cli, ["convert", file, "-o", out], { encoding: "buffer", env: { ...process.env, LC_ALL: "ja_JP.UTF-8" } });
  if (run.status === 0) return { ok: true, data: fs.readFileSync(path.join(out, "qel.dat")) };
  const stderr = run.stderr.toString("utf8").trimEnd();
  assert.equal(run.status, 1, stderr);
  return { ok: false, message: stderr.replace(/^qelconv-cli: /, "") };
}

// The page adds the window's full stop (the text module's rule, tested natively
// in tests/text_test.cpp); apart from it, the message is the console tool's.
const withoutFullStop = (message) => message.replace(/\.$/, "");

function assertSameAsNative(file) {
  const native = convertNatively(file);
  const web = convertInModule(file);
  if (native.ok) {
    assert.ok(web.ok, `the module failed where the console tool succeeded: ${web.message}`);
    assert.ok(Buffer.from(web.data).equals(native.data), `${path.basename(file)}: qel.dat differs`);
  } else {
    assert.ok(!web.ok, `the module succeeded where the console tool failed: ${native.message}`);
    // The page names the file as chosen, without the folders the console tool shows.
    assert.equal(withoutFullStop(web.message), native.message.replaceAll(file, path.basename(file)));
  }
  return native;
}

const fixtureFolders = ["fuzz/corpus/conversion_run", "fuzz/corpus/page_file_reader", "web/tests/fixtures"];
const fixtures = fixtureFolders.flatMap((folder) =>
  fs.readdirSync(path.join(root, folder)).map((name) => path.join(root, folder, name)),
);

test("the reference page files convert as natively, failures included", () => {
  let failures = 0;
  for (const file of fixtures) if (!assertSameAsNative(file).ok) ++failures;
  // The set must hold a failing run, or the message path above is never compared.
  assert.ok(failures > 0, "no fixture fails natively");
});

test("the generated shapes max and huge convert as natively", () => {
  for (const shape of ["max", "huge"]) {
    const file = path.join(scratch, `${shape}.qpd`);
    execFileSync(makePageFile, [shape, file]);
    assert.ok(assertSameAsNative(file).ok, `${shape} did not convert`);
    fs.rmSync(file);
  }
});

// One past each limit a conversion has: 52 static buttons, 52 named pages of
// 52 buttons (all past the 51st left out), 22 keys a button, a value of 2048 bytes.
function pastEveryLimit() {
  const button = (name) =>
    [`[${name}]`, ...Array.from({ length: 22 }, (_, k) => `k${k}=${k === 2 ? "v".repeat(2048) : k}`)].join("\r\n");
  const sections = ["[Static]\r\nPageName=s"];
  for (let b = 0; b < 52; ++b) sections.push(button(`StaticButton${b}`));
  for (let p = 0; p < 52; ++p) {
    sections.push(`[Page${p}]\r\nPageName=p${p}`);
    for (let b = 0; b < 52; ++b) sections.push(button(`Page${p}Button${b}`));
  }
  return sections.join("\r\n") + "\r\n";
}

test("a page file past every limit converts as natively", () => {
  const file = path.join(scratch, "past-every-limit.qpd");
  fs.writeFileSync(file, pastEveryLimit());
  assert.ok(assertSameAsNative(file).ok);
});

// The module searches lines sixteen and sixty-four bytes at a time: a key's
// '=' and a line's end at every offset across those steps, behind names padded
// with blanks (trimmed away) and before captions of every length, ended by
// CR LF, LF or CR.
function marksEverywhere() {
  const ends = ["\r\n", "\n", "\r"];
  const sections = ["[Static]\r\nPageName=s"];
  let i = 0;
  for (let p = 0; p < 3; ++p) {
    sections.push(`[Page${p}]\r\nPageName=p${p}`);
    for (let b = 0; b < 51; ++b, ++i) {
      const lines = [`[Page${p}Button${b}]\r\n`];
      for (let k = 0; k < 21; ++k) {
        if (k === 2) lines.push(`k2${" ".repeat(i)}=${"c".repeat((i * 37) % 200)}${ends[i % 3]}`);
        else lines.push(`k${k}${" ".repeat((i + k) % 90)}=${k === 3 ? "xx-other" : i * 100 + k}\r\n`);
      }
      sections.push(lines.join(""));
    }
  }
  return sections.join("\r\n") + "\r\n";
}

test("keys and line ends at every offset of the wide searches convert as natively", () => {
  const file = path.join(scratch, "marks-everywhere.qpd");
  fs.writeFileSync(file, marksEverywhere());
  assert.ok(assertSameAsNative(file).ok);
});

test("a page file over 1 GiB is refused as natively, before it is read", () => {
  // Sparse: a gigabyte that takes no disk.
  const file = path.join(scratch, "big.qpd");
  fs.closeSync(fs.openSync(file, "w"));
  fs.truncateSync(file, 1024 * 1024 * 1024 + 1);
  const native = convertNatively(file);
  assert.ok(!native.ok);
  const web = convertWithModule(qel, "big.qpd", 1024 * 1024 * 1024 + 1, () => {
    throw new Error("read past the size check");
  });
  assert.equal(withoutFullStop(web.message), native.message.replaceAll(file, "big.qpd"));
  fs.rmSync(file);
});

test("a page file the browser cannot read fails with the run's message", () => {
  const bytes = fs.readFileSync(path.join(root, "fuzz/corpus/conversion_run/full.qpd"));
  const cases = [
    {
      what: "a read that fails",
      readAt: () => {
        throw new Error("NotReadableError");
      },
      message: "ファイル pages.qpd を読み込めません (NotReadableError)",
    },
    {
      // Large enough to be read back (over the 2 MiB a run holds whole from
      // the first pass); a read that goes back to an offset starts the
      // second pass.
      what: "a file rewritten between the two passes",
      bytes: Buffer.concat([bytes, Buffer.from("[Pad]\r\n" + "x=1\r\n".repeat(1000000))]),
      readAt: (() => {
        let last = -1;
        let rewritten = false;
        return function (offset, length) {
          rewritten ||= offset <= last;
          last = offset;
          const slice = Buffer.from(this.bytes.subarray(offset, offset + length));
          return rewritten ? slice.fill(0x20) : slice;
        };
      })(),
      message: "ファイル pages.qpd を読み込めません (読み込み中にファイルが変更されました)",
    },
  ];
  for (const c of cases) {
    const size = (c.bytes || bytes).length;
    const web = convertWithModule(qel, "pages.qpd", size, c.readAt.bind(c));
    assert.equal(web.ok, false, c.what);
    assert.equal(web.message, c.message, c.what);
  }
  // The module is whole after a failure: the next run succeeds.
  assert.ok(convertInModule(path.join(root, "fuzz/corpus/conversion_run/full.qpd")).ok);
});
