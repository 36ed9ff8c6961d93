// The chosen page file as the run reads it (`readAt`, `check`; see
// run_module.js; `release` once the run is done), checked against what the file was when it was chosen
// (`size`, `lastModified`). Chromium looks at a chosen file again only when
// it is read or asked: a file deleted since then reads as empty, one
// rewritten fails, so a short read or a changed stamp is the file gone or
// changed, never its end. Loaded by the worker after page_text.js.
"use strict";

// Slices read at once when the file cannot be held whole: each read is a
// round trip to the browser, and each slice a fresh buffer the worker drops
// after it, which the renderer holds until it collects it (16 MB slices cost
// about 50 MB more of the renderer's peak for huge and were no faster).
const sliceBytes = 8 * 1024 * 1024;

function stampCheck(file, size, lastModified) {
  return () => {
    if (file.size !== size || file.lastModified !== lastModified) throw new Error(pageText.fileChanged);
  };
}

// A reader whose every call fails with `reason`: the run then fails with its
// own message about the file, as when a read fails part-way.
function failingReader(reason, release = () => {}) {
  const fail = () => {
    throw new Error(reason);
  };
  return { readAt: fail, check: fail, release };
}

// The buffer of the last file read whole, kept for the next run when it is
// large enough: a buffer let go is freed only when the browser collects it,
// which it may put off for several runs, so that the renderer's peak would
// grow by the file's size each run until then. Kept, it holds the largest
// file converted since the page opened.
let spareBuffer = null;

// The most bytes one read of the stream asks for, into a buffer of the
// read's own, then copied into place. Offered the whole rest of the file's
// buffer at each read instead, Chromium's stream of a file of hundreds of MB
// chosen again and again in one tab stopped for good part-way in a few runs
// in a hundred; read through this piece it has not. A read also takes its
// buffer over until it comes back: one that never came back would take the
// file's buffer with it.
const pieceBytes = 1024 * 1024;
// How long a read may bring nothing before its stream is given up and the
// rest of the file read with a fresh one: a read that moves at all brings a
// piece in well under a second.
const readStallMs = 10000;
// Fresh streams tried after stalls before the run fails as unreadable.
const readRestarts = 3;

const stalled = Symbol("stalled");

// Reads the file from `at` into `bytes` until its end, the end of a short
// stream, or a stall. Returns where it stopped and whether it stalled.
async function streamInto(file, bytes, at) {
  const reader = file.slice(at, bytes.length).stream().getReader({ mode: "byob" });
  let piece = new ArrayBuffer(Math.min(pieceBytes, bytes.length - at));
  let timer;
  try {
    while (at < bytes.length) {
      const stall = new Promise((resolve) => (timer = setTimeout(() => resolve(stalled), readStallMs)));
      const view = new Uint8Array(piece, 0, Math.min(piece.byteLength, bytes.length - at));
      const read = await Promise.race([reader.read(view), stall]);
      clearTimeout(timer);
      if (read === stalled) return { at, stalled: true };
      if (read.done) break;
      bytes.set(read.value, at);
      at += read.value.length;
      piece = read.value.buffer;
    }
    return { at, stalled: false };
  } finally {
    clearTimeout(timer);
    reader.cancel().catch(() => {});
  }
}

// The file read whole before the run, streamed into one buffer of its size:
// the run's two passes then read memory. The bytes come while nothing waits
// on each piece, where reading on demand waits on a round trip per slice and
// reads the file twice. Null when the browser has no room for the file or
// cannot stream it into a buffer of the page's own.
async function wholeFileReader(file, size, lastModified) {
  const check = stampCheck(file, size, lastModified);
  try {
    file.slice(0, 0).stream().getReader({ mode: "byob" }).cancel().catch(() => {});
  } catch {
    return null; // a browser without byte streams (Firefox before 102)
  }
  let buffer = spareBuffer;
  spareBuffer = null;
  if (!buffer || buffer.byteLength < size) {
    buffer = null; // the old one goes before the new one comes
    try {
      buffer = new ArrayBuffer(size);
    } catch {
      return null;
    }
  }
  const bytes = new Uint8Array(buffer, 0, size);
  const keep = () => (spareBuffer = buffer);
  let at = 0;
  try {
    for (let restarts = 0; ; ++restarts) {
      const read = await streamInto(file, bytes, at);
      at = read.at;
      if (!read.stalled) break;
      if (restarts === readRestarts) return failingReader(pageText.fileUnreadable, keep);
      console.warn(`qelconv: the read of the chosen file stalled at byte ${at}; reading on with a fresh stream`);
    }
  } catch {
    return failingReader(pageText.fileUnreadable, keep);
  }
  if (at !== size) return failingReader(pageText.fileChanged, keep);
  return { readAt: (offset, length) => bytes.subarray(offset, offset + length), check, release: keep };
}

// The file read in slices of sliceBytes as the run asks, each slice once per pass.
function sliceReader(file, size, lastModified) {
  const reader = new FileReaderSync();
  let held = new Uint8Array(0);
  let heldAt = 0;
  const check = stampCheck(file, size, lastModified);
  const readAt = (offset, length) => {
    const want = Math.min(length, size - offset);
    if (want <= 0) return held.subarray(0, 0);
    if (offset < heldAt || offset + want > heldAt + held.length) {
      const end = Math.min(size, offset + Math.max(want, sliceBytes));
      held = new Uint8Array(0); // the old slice goes before the new one comes
      let bytes;
      try {
        bytes = reader.readAsArrayBuffer(file.slice(offset, end));
      } catch {
        throw new Error(pageText.fileUnreadable);
      }
      if (bytes.byteLength !== end - offset) throw new Error(pageText.fileChanged);
      check();
      held = new Uint8Array(bytes);
      heldAt = offset;
    }
    return held.subarray(offset - heldAt, offset - heldAt + want);
  };
  return { readAt, check, release: () => {} };
}

// Whole when the browser has room for it, else in slices. A file already
// changed is refused before any byte is read.
async function chosenFileReader(file, size, lastModified) {
  try {
    stampCheck(file, size, lastModified)();
  } catch (error) {
    return failingReader(error.message);
  }
  return (await wholeFileReader(file, size, lastModified)) || sliceReader(file, size, lastModified);
}
