// One conversion through the compiled module, shared by the page's worker and
// the tests under node. `readAt(offset, length)` returns the page file's bytes
// from offset (a Uint8Array, shorter only at the end).
"use strict";

function convertWithModule(module, name, size, readAt) {
  module.pageFileReadAt = readAt;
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
    // qel.dat is joined from its blocks straight into one array of its size.
    const blocks = module._qel_data_file_blocks();
    let total = 0;
    for (let i = 0; i < blocks; ++i) total += module._qel_data_file_block_size(i);
    const data = new Uint8Array(total);
    for (let i = 0, at = 0; i < blocks; ++i) {
      const start = module._qel_data_file_block(i);
      const n = module._qel_data_file_block_size(i);
      data.set(module.HEAPU8.subarray(start, start + n), at);
      at += n;
    }
    return { ok: true, data, findings };
  } finally {
    module._free(namePointer);
    module._qel_release();
    module.pageFileReadAt = null;
  }
}

if (typeof module !== "undefined") module.exports = { convertWithModule };
