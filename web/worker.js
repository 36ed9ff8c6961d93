// The conversion, off the page's thread. The module is loaded as soon as the
// worker starts, so that a page once loaded converts without the network.
"use strict";
importScripts("qelconv.js", "run_module.js");

const readWindowBytes = 8 * 1024 * 1024;
const ready = createQelConv();
ready.then(
  () => postMessage({ type: "ready" }),
  (error) => postMessage({ type: "broken", message: String(error) }),
);

onmessage = async (event) => {
  const { file, run } = event.data;
  const module = await ready;
  // Read from the chosen file through a window of a few megabytes: no copy
  // of the whole file is held, and the run's many small reads (each of which
  // costs the browser a round trip) become a few large ones.
  const reader = new FileReaderSync();
  let held = new Uint8Array(0);
  let heldAt = 0;
  const readAt = (offset, length) => {
    const heldEnd = heldAt + held.length;
    const inside = offset >= heldAt && (offset + length <= heldEnd || heldEnd >= file.size);
    if (!inside) {
      const end = Math.min(file.size, offset + Math.max(length, readWindowBytes));
      held = new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, end)));
      heldAt = offset;
    }
    return held.subarray(offset - heldAt, offset - heldAt + length);
  };
  let result;
  try {
    result = convertWithModule(module, file.name, file.size, readAt);
  } catch (error) {
    // The module itself broke (it aborts only on a fault of its own).
    result = { ok: false, message: String(error), findings: [] };
  }
  if (result.ok) {
    postMessage({ type: "done", run, ...result }, [result.data.buffer]);
  } else {
    postMessage({ type: "failed", run, ...result });
  }
};
