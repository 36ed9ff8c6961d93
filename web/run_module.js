// One conversion through the compiled module, shared by the page's worker and
// the tests under node. `readAt(offset, length)` returns the page file's bytes
// from offset (a Uint8Array, shorter only at the end); it throws, with the
// reason to show, when the file cannot be read. Options:
// - checkFile(): throws, with the reason, when the file is no longer what it
//   was; the run calls it before and after it reads.
// - takeData(blocks): makes the result of qel.dat's blocks, views into the
//   module's memory that are valid only during the call (by default one
//   Uint8Array joined from them).
"use strict";

function joinBlocks(blocks) {
  let total = 0;
  for (const block of blocks) total += block.length;
  const data = new Uint8Array(total);
  let at = 0;
  for (const block of blocks) {
    data.set(block, at);
    at += block.length;
  }
  return data;
}

function convertWithModule(module, name, size, readAt, options = {}) {
  module.pageFileReadAt = readAt;
  module.pageFileCheck = options.checkFile || (() => {});
  const takeData = options.takeData || joinBlocks;
  const nameBytes = new TextEncoder().encode(name + "\0");
  const namePointer = module._malloc(nameBytes.length);
  module.HEAPU8.set(nameBytes, namePointer);
  try {
    const succeeded = module._qel_convert(namePointer, size) === 1;
    // Read the heap only now: the run may have grown the memory, which
    // replaces the views taken before it.
    const findings = [];
    const count = module._qel_finding_count();
    for (let i = 0; i < count; ++i) findings.push(module.UTF8ToString(module._qel_finding(i)));
    if (!succeeded) return { ok: false, message: module.UTF8ToString(module._qel_message()), findings };
    const blocks = [];
    for (let i = 0, n = module._qel_data_file_blocks(); i < n; ++i) {
      const start = module._qel_data_file_block(i);
      blocks.push(module.HEAPU8.subarray(start, start + module._qel_data_file_block_size(i)));
    }
    return { ok: true, data: takeData(blocks), findings };
  } finally {
    module._free(namePointer);
    module._qel_release();
    module.pageFileReadAt = null;
    module.pageFileCheck = null;
  }
}

if (typeof module !== "undefined") module.exports = { convertWithModule };
