// The conversion, off the page's thread. The module is loaded as soon as the
// worker starts, so that a page once loaded converts without the network.
"use strict";
importScripts("qelconv.js", "run_module.js");

const ready = createQelConv();
ready.then(
  () => postMessage({ type: "ready" }),
  (error) => postMessage({ type: "broken", message: String(error) }),
);

onmessage = async (event) => {
  const file = event.data.file;
  const module = await ready;
  // Read in slices straight from the chosen file: no copy of it is held.
  const reader = new FileReaderSync();
  const readAt = (offset, length) =>
    new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + length)));
  let result;
  try {
    result = convertWithModule(module, file.name, file.size, readAt);
  } catch (error) {
    // The module itself broke (it aborts only on a fault of its own).
    result = { ok: false, message: String(error), findings: [] };
  }
  if (result.ok) {
    postMessage({ type: "done", ...result }, [result.data.buffer]);
  } else {
    postMessage({ type: "failed", ...result });
  }
};
