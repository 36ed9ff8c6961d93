// Where qel.dat goes as the run writes it (the dataFile of run_module.js):
// a file of the site's private storage when the browser offers one, else one
// buffer in memory. Both end as one Blob for the download. Loaded by the
// worker.
//
// In the private storage, qel.dat costs the renderer nothing (the bytes are
// written to the disk as they come and the download reads them from there),
// where in memory it is held once as it is written and once more while it
// becomes a Blob. Each worker writes a file of its own, removes it when its
// next run starts, and holds a lock named after it while it lives, so that
// any page starting later removes the files of pages closed since (their
// locks are gone) and never those of a page still open.
"use strict";

const outputFolderName = "qelconv-output";
// The most bytes given to the memory buffer at first (as many as the page
// file, which most runs never outgrow): it doubles when it must.
const firstMemoryBytes = 64 * 1024 * 1024;

function memoryOutput(expectedBytes) {
  let bytes = new Uint8Array(0);
  let length = 0;
  return {
    restart: () => (length = 0),
    block: (view) => {
      if (length + view.length > bytes.length) {
        const grown = new Uint8Array(Math.max(length + view.length, 2 * bytes.length, expectedBytes));
        grown.set(bytes.subarray(0, length));
        bytes = grown;
      }
      bytes.set(view, length);
      length += view.length;
    },
    finish: () => Promise.resolve(new Blob([bytes.subarray(0, length)], { type: "application/octet-stream" })),
    discard: () => {},
  };
}

// This worker's output file, named once the folder is open.
let outputName = null;

// The folder of the output files, with what pages closed since left in it
// removed; null when the browser offers no private storage to a worker (or
// not the synchronous writes the run needs).
async function openOutputFolder() {
  try {
    if (typeof FileSystemSyncAccessHandle === "undefined" || !navigator.locks) return null;
    outputName = `qel-${crypto.randomUUID()}.dat`;
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(outputFolderName, { create: true });
    const lock = (name) => `${outputFolderName}/${name}`;
    await new Promise((resolve, reject) => {
      navigator.locks
        .request(lock(outputName), () => {
          resolve();
          return new Promise(() => {}); // held while the worker lives
        })
        .catch(reject);
    });
    const live = new Set((await navigator.locks.query()).held.map((held) => held.name));
    for await (const name of folder.keys()) {
      if (!live.has(lock(name))) await folder.removeEntry(name).catch(() => {});
    }
    return folder;
  } catch {
    return null;
  }
}

const outputFolder = openOutputFolder();

// A file of the private storage that falls back to memory if a write fails
// (the storage full): what was written goes along.
function storedOutput(handle, access, expectedBytes) {
  let at = 0;
  let memory = null;
  const close = () => {
    try {
      access.close();
    } catch {
      // closed already
    }
  };
  return {
    restart: () => {
      if (memory) return memory.restart();
      access.truncate(0);
      at = 0;
    },
    block: (view) => {
      if (!memory) {
        try {
          if (access.write(view, { at }) === view.length) {
            at += view.length;
            return;
          }
        } catch {
          // to memory below
        }
        memory = memoryOutput(expectedBytes);
        const written = new Uint8Array(at);
        access.read(written, { at: 0 });
        memory.block(written);
        close();
      }
      memory.block(view);
    },
    finish: () => {
      if (memory) return memory.finish();
      access.flush();
      close();
      return handle.getFile();
    },
    discard: close,
  };
}

let lastOutput = null;

// Removes the last run's qel.dat, once the page let go of its download (it
// does when a file is chosen and when 変換 is pressed). Removing, or cutting
// down, a file of tens of megabytes takes the storage tens of milliseconds:
// done when a file is chosen, it is not part of the run.
async function dropLastOutput() {
  if (!lastOutput) return;
  const name = lastOutput;
  lastOutput = null;
  await (await outputFolder).removeEntry(name).catch(() => {});
}

// Where the next run's qel.dat goes; `expectedBytes` is the page file's size.
async function dataFileOutput(expectedBytes) {
  const firstBytes = Math.min(expectedBytes + 1, firstMemoryBytes);
  const folder = await outputFolder;
  if (!folder) return memoryOutput(firstBytes);
  await dropLastOutput();
  try {
    const handle = await folder.getFileHandle(outputName, { create: true });
    const access = await handle.createSyncAccessHandle();
    lastOutput = outputName;
    // Chromium before 108 answers truncate (and flush, close) with a promise,
    // done later: a write meanwhile could be cut off. Such a handle is not used.
    const truncated = access.truncate(0);
    if (truncated && typeof truncated.then === "function") {
      await truncated;
      await access.close();
      return memoryOutput(firstBytes);
    }
    return storedOutput(handle, access, firstBytes);
  } catch {
    return memoryOutput(firstBytes);
  }
}
