// A few conversions of a made-up page file while the worker starts, before
// the page offers 変換: the browser first runs the module as compiled in
// haste and optimises each function only once it has run a while, so the
// first real conversion would otherwise run mostly unoptimised (a run's
// long loops keep the code they started with). Loaded by the worker.
"use strict";

// About 0.7 MB: pages of buttons whose values mix numbers, Shift-JIS pairs
// and ASCII, a few too long to carry over (so the lines of what was left out
// are made too).
function warmUpPageFile() {
  let seed = 20261216;
  const next = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8;
  // Written straight into bytes: an array of numbers would cost the
  // renderer several times the file.
  let bytes = new Uint8Array(1024 * 1024);
  let length = 0;
  const put = (byte) => {
    if (length === bytes.length) {
      const grown = new Uint8Array(2 * bytes.length);
      grown.set(bytes);
      bytes = grown;
    }
    bytes[length++] = byte;
  };
  const ascii = (text) => {
    for (let i = 0; i < text.length; ++i) put(text.charCodeAt(i));
  };
  const text = (count) => {
    for (let i = 0; i < count; ++i) {
      if (next() % 3 === 0 && i + 1 < count) {
        put(0x83); // katakana
        put(0x40 + (next() % 0x3f));
        ++i;
      } else {
        put(0x61 + (next() % 26));
      }
    }
  };
  const button = (name) => {
    ascii(`[${name}]\r\n`);
    for (let key = 0; key < 21; ++key) {
      ascii(`Key${key}=`);
      if (key % 3 !== 2) ascii(String(next() % 100000));
      else text(next() % 64 === 0 ? 2100 : 20 + (next() % 400));
      ascii("\r\n");
    }
  };
  ascii("[Static]\r\nPageName=");
  text(12);
  ascii("\r\n");
  for (let b = 0; b < 51; ++b) button(`StaticButton${b}`);
  for (let page = 0; page < 8; ++page) {
    ascii(`[Page${page}]\r\nPageName=`);
    text(12);
    ascii("\r\n");
    for (let b = 0; b < 51; ++b) button(`Page${page}Button${b}`);
  }
  return bytes.subarray(0, length);
}

// Three runs of it (about 0.1 s here), their results dropped.
function warmUp(module) {
  const bytes = warmUpPageFile();
  for (let run = 0; run < 3; ++run) {
    convertWithModule(module, "warm-up.qpd", bytes.length, (offset, length) => bytes.subarray(offset, offset + length), {
      // As a chosen file's held bytes are run, so that the same code is warmed.
      bytesFixed: true,
      dataFile: () => memoryOutput(bytes.length),
    });
  }
}
