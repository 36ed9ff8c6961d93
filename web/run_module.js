// One conversion through the compiled module, shared by the page's worker and
// the tests under node. `readAt(offset, length)` returns the page file's bytes
// from offset (a Uint8Array, shorter only at the end); it throws, with the
// reason to show, when the file cannot be read. Options:
// - bytesFixed: true when readAt serves bytes held in a buffer that nothing
//   writes while the run lasts; the run then reads them back unchecked.
//   Leave it false for anything read from the file itself as the run goes.
// - checkFile(): throws, with the reason, when the file is no longer what it
//   was; the run calls it before and after it reads.
// - dataFile(): where qel.dat goes as the run writes it, an object with
//   restart(), block(view) (a view into the module's memory, valid only
//   during the call) and finish() (the result, asked only when the run
//   succeeded). By default one Uint8Array.
// Returns ok with data (what finish() gave) or the run's message, and what the
// run left out: `findings`, a line each, `findingsText`, the same lines apart
// by NUL, and `findingCount`.
"use strict";

function joinedDataFile() {
  let blocks = [];
  return {
    restart: () => (blocks = []),
    block: (view) => blocks.push(view.slice()),
    finish: () => {
      let total = 0;
      for (const block of blocks) total += block.length;
      const data = new Uint8Array(total);
      let at = 0;
      for (const block of blocks) {
        data.set(block, at);
        at += block.length;
      }
      return data;
    },
  };
}

const utf8 = new TextDecoder();

function convertWithModule(module, name, size, readAt, options = {}) {
  const dataFile = (options.dataFile || joinedDataFile)();
  module.pageFileReadAt = readAt;
  module.pageFileCheck = options.checkFile || (() => {});
  module.dataFileRestart = () => dataFile.restart();
  module.dataFileBlock = (view) => dataFile.block(view);
  const nameBytes = new TextEncoder().encode(name + "\0");
  const namePointer = module._malloc(nameBytes.length);
  module.HEAPU8.set(nameBytes, namePointer);
  try {
    const succeeded = module._qel_convert(namePointer, size, options.bytesFixed ? 1 : 0) === 1;
    // Read the heap only now: the run may have grown the memory, which
    // replaces the views taken before it.
    const count = module._qel_finding_count();
    const textAt = module._qel_findings_text();
    const findingsText = count ? utf8.decode(module.HEAPU8.subarray(textAt, textAt + module._qel_findings_text_size())) : "";
    const left = {
      findingsText,
      findingCount: count,
      // Taken apart only when asked for: the page's worker hands on the text.
      get findings() {
        return count ? findingsText.split("\0") : [];
      },
      heading: module.UTF8ToString(module._qel_findings_heading()),
    };
    if (!succeeded) return Object.assign(left, { ok: false, message: module.UTF8ToString(module._qel_message()) });
    return Object.assign(left, { ok: true, data: dataFile.finish() });
  } finally {
    module._free(namePointer);
    module._qel_release();
    module.pageFileReadAt = null;
    module.pageFileCheck = null;
    module.dataFileRestart = null;
    module.dataFileBlock = null;
  }
}

if (typeof module !== "undefined") module.exports = { convertWithModule };
