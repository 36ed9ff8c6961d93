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
function failingReader(reason) {
  const fail = () => {
    throw new Error(reason);
  };
  return { readAt: fail, check: fail, release: () => {} };
}

// The buffer of the last file read whole, kept for the next run when it is
// large enough: a buffer let go is freed only when the browser collects it,
// which it may put off for several runs, so that the renderer's peak would
// grow by the file's size each run until then. Kept, it holds the largest
// file converted since the page opened.
let spareBuffer = null;

// The file read whole before the run, streamed into one buffer of its size:
// the run's two passes then read memory. The bytes come while nothing waits
// on each piece, straight into their place, where reading on demand waits on
// a round trip per slice and reads the file twice. Null when the browser has
// no room for the file or cannot stream it into a buffer of the page's own.
async function wholeFileReader(file, size, lastModified) {
  const check = stampCheck(file, size, lastModified);
  let reader;
  try {
    reader = file.stream().getReader({ mode: "byob" });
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
      reader.cancel().catch(() => {});
      return null;
    }
  }
  let at = 0;
  try {
    // Each read takes the buffer over and hands it back with the bytes in place.
    while (at < size) {
      const { done, value } = await reader.read(new Uint8Array(buffer, at, size - at));
      if (value) buffer = value.buffer;
      if (done) break;
      at += value.length;
    }
    reader.cancel().catch(() => {});
  } catch {
    return failingReader(pageText.fileUnreadable);
  }
  if (at !== size) return failingReader(pageText.fileChanged);
  const bytes = new Uint8Array(buffer, 0, size);
  return {
    readAt: (offset, length) => bytes.subarray(offset, offset + length),
    check,
    release: () => (spareBuffer = buffer),
  };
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
