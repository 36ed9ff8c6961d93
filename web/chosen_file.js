// The chosen page file: read whole into one buffer in the background from
// the moment it is chosen (`read`), so that 変換 converts bytes already held,
// and checked at 変換 against what the file was when it was chosen
// (`reader`: `readAt`, `check`, `bytesFixed`; see run_module.js). Chromium looks at a
// chosen file again only when it is read or asked: a file deleted since then
// reads as empty, one rewritten fails, so a short read or a changed stamp is
// the file gone or changed, never its end. Loaded by the worker after
// page_text.js.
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
  return { readAt: fail, check: fail };
}

// The buffer of the file chosen before, kept for the next when it is large
// enough: a buffer let go is freed only when the browser collects it, which
// it may put off for several runs, so that the renderer's peak would grow by
// the file's size each run until then. Kept, it holds the largest file
// chosen since the page opened.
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
const abandonedRead = Symbol("abandoned");

// Reads the file from `at` into `bytes` until its end, the end of a short
// stream, a stall, or until `abandoned` settles. Returns where it stopped
// and why.
async function streamInto(file, bytes, at, abandoned) {
  const reader = file.slice(at, bytes.length).stream().getReader({ mode: "byob" });
  let piece = new ArrayBuffer(Math.min(pieceBytes, bytes.length - at));
  let timer;
  try {
    while (at < bytes.length) {
      const stall = new Promise((resolve) => (timer = setTimeout(() => resolve(stalled), readStallMs)));
      const view = new Uint8Array(piece, 0, Math.min(piece.byteLength, bytes.length - at));
      const read = await Promise.race([reader.read(view), stall, abandoned]);
      clearTimeout(timer);
      if (read === stalled) return { at, stalled: true };
      if (read === abandonedRead) return { at, abandoned: true };
      if (read.done) break;
      bytes.set(read.value, at);
      at += read.value.length;
      piece = read.value.buffer;
    }
    return { at };
  } finally {
    clearTimeout(timer);
    reader.cancel().catch(() => {});
  }
}

// Chromium keeps a chosen file's size and time as it first saw them, but a
// read of a file changed, moved or deleted since fails or comes back short:
// so the last byte read again at 変換, and compared, tells whether the bytes
// held are still the file's. A file of no bytes has nothing to read.
function checkStillAsRead(file, bytes) {
  if (bytes.length === 0) return;
  let last;
  try {
    last = new FileReaderSync().readAsArrayBuffer(file.slice(bytes.length - 1, bytes.length));
  } catch {
    throw new Error(pageText.fileUnreadable);
  }
  if (last.byteLength !== 1 || new Uint8Array(last)[0] !== bytes[bytes.length - 1]) throw new Error(pageText.fileChanged);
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
  return { readAt, check };
}

// A file as chosen. `read()` reads it whole into one buffer of its size (the
// run's two passes then read memory); it is to be called once the file chosen
// before has given its buffer back (`release()`), and settles at once after
// `abandon()` (the file chosen again or another chosen). `reader()` waits for
// the read and gives what a run reads through: the bytes held once the file
// is seen unchanged, slices read as the run asks when the browser had no room
// for the file or cannot stream it into a buffer of the page's own, or a
// reader whose every call fails with the reason the file cannot be read.
function chosenFile(file, size, lastModified) {
  const check = stampCheck(file, size, lastModified);
  let isAbandoned = false;
  let abandon;
  const abandoned = new Promise((resolve) => (abandon = () => resolve(abandonedRead)));
  let buffer = null;
  let reading = null;

  // The bytes, null for slices, or the reason the file cannot be read.
  const readWhole = async () => {
    // Abandoned before its turn came: nothing to read, and no buffer to take.
    if (isAbandoned) return { reason: pageText.fileChanged };
    try {
      check();
    } catch (error) {
      return { reason: error.message }; // changed before any byte was read
    }
    try {
      file.slice(0, 0).stream().getReader({ mode: "byob" }).cancel().catch(() => {});
    } catch {
      return null; // a browser without byte streams (Firefox before 102)
    }
    buffer = spareBuffer;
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
    let at = 0;
    try {
      for (let restarts = 0; ; ++restarts) {
        const read = await streamInto(file, bytes, at, abandoned);
        at = read.at;
        if (read.abandoned) return { reason: pageText.fileChanged };
        if (!read.stalled) break;
        if (restarts === readRestarts) return { reason: pageText.fileUnreadable };
        console.warn(`qelconv: the read of the chosen file stalled at byte ${at}; reading on with a fresh stream`);
      }
    } catch {
      return { reason: pageText.fileUnreadable };
    }
    if (at !== size) return { reason: pageText.fileChanged };
    return { bytes };
  };

  const read = () => (reading ||= readWhole());

  return {
    file,
    size,
    read,
    abandon: () => {
      isAbandoned = true;
      abandon();
    },
    release: () => {
      if (buffer) spareBuffer = buffer;
      buffer = null;
    },
    async reader() {
      const held = await read();
      if (!held) {
        try {
          check();
        } catch (error) {
          return failingReader(error.message);
        }
        return sliceReader(file, size, lastModified);
      }
      if (held.reason) return failingReader(held.reason);
      const { bytes } = held;
      try {
        check();
        checkStillAsRead(file, bytes);
      } catch (error) {
        return failingReader(error.message);
      }
      // The buffer is the worker's alone until the run ends: its bytes are fixed.
      return { readAt: (offset, length) => bytes.subarray(offset, offset + length), check, bytesFixed: true };
    },
  };
}
