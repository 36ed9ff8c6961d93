// What the page's script calls. The page file stays on the script's side and
// is read a block at a time through qel_page_file_read_at (see chosen_file.js), so
// the module holds no copy of it; qel.dat goes to the script block by block
// as the run writes it, so the module holds no copy of that either (its
// memory never shrinks once grown). The message and the findings stay here
// until qel_release.

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "conversion_error.h"
#include "finding_texts.h"
#include "web_conversion.h"

namespace {

// Copies up to `capacity` bytes from `offset` of the chosen file into
// `buffer`; the count, or -1 with the reason kept for qel_page_file_error.
// HEAPU8 is looked up at each call: growing the memory replaces it.
EM_JS(int, qel_page_file_read_at, (double offset, char* buffer, int capacity), {
    try {
        const bytes = Module.pageFileReadAt(offset, capacity).subarray(0, capacity);
        HEAPU8.set(bytes, buffer);
        return bytes.length;
    } catch (e) {
        Module.pageFileError = String(e && e.message ? e.message : e);
        return -1;
    }
});

// Asks the script whether the chosen file is still what it was when it was
// chosen: 0 when it is, else -1 with the reason kept for qel_page_file_error.
EM_JS(int, qel_page_file_check, (), {
    try {
        Module.pageFileCheck();
        return 0;
    } catch (e) {
        Module.pageFileError = String(e && e.message ? e.message : e);
        return -1;
    }
});

// The reason of the last failed read or check, UTF-8, allocated here, freed by the caller.
EM_JS(char*, qel_page_file_error, (), {
    const text = Module.pageFileError || "";
    const size = lengthBytesUTF8(text) + 1;
    const memory = _malloc(size);
    stringToUTF8(text, memory, size);
    return memory;
});

// The script's side of qel.dat: restarted when the file is (re)created, then
// each block, viewed in the module's memory only during the call.
EM_JS(void, qel_data_file_restart, (), { Module.dataFileRestart(); });
EM_JS(void, qel_data_file_block_out, (const char* bytes, int size),
      { Module.dataFileBlock(HEAPU8.subarray(bytes, bytes + size)); });

class ScriptBlockSink final : public qel::web::BlockSink {
  public:
    void restart() override { qel_data_file_restart(); }
    void block(std::string_view bytes) override {
        qel_data_file_block_out(bytes.data(), static_cast<int>(bytes.size()));
    }
};

class ScriptPageFile final : public qel::InputFile {
  public:
    ScriptPageFile(std::string path, std::uint64_t size, bool fixed)
        : path_(std::move(path)), size_(size), fixed_(fixed) {}
    const std::string& path() const override { return path_; }
    qel::FileIdentity identity() const override { return {}; }
    std::uint64_t size() const override { return size_; }
    // The run takes a stamp before it reads and compares it after; the script
    // compares the file with what it was when it was chosen (its size and
    // time of change), so a file changed, moved or deleted since is an error
    // at either end, never an empty or mixed result.
    qel::FileStamp stamp() const override {
        if (qel_page_file_check() < 0) throw_reason();
        return {size_, 0, 0};
    }

    // Bytes the worker holds in its own buffer for the whole run cannot
    // change under it: summing them to compare what is read back would
    // cost the run and protect nothing. Slices read from the file on disk
    // as the run asks are another matter.
    bool fixed_while_open() const override { return fixed_; }

    std::size_t read(char* buffer, std::size_t capacity) override {
        const std::size_t n = read_at(position_, buffer, capacity);
        position_ += n;
        return n;
    }

    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        if (offset >= size_) return 0;
        constexpr std::size_t kMaxRead = 1 << 30;
        const int n = qel_page_file_read_at(static_cast<double>(offset), buffer,
                                            static_cast<int>(std::min(capacity, kMaxRead)));
        if (n < 0) throw_reason();
        return static_cast<std::size_t>(n);
    }

  private:
    [[noreturn]] void throw_reason() const {
        const std::unique_ptr<char, decltype(&std::free)> reason(qel_page_file_error(), &std::free);
        throw qel::CannotReadFile(path_, reason ? reason.get() : "");
    }

    std::string path_;
    std::uint64_t size_;
    bool fixed_;
    std::uint64_t position_ = 0;
};

qel::web::WebConversion last;
// The findings of `last` in one piece, built when first asked for.
std::string last_findings_text;

}  // namespace

extern "C" {

// Converts the chosen file, `size` bytes named `name` (UTF-8); 1 when it
// succeeded. `fixed`: 1 when the script serves the file from bytes it holds
// and nothing writes during the run. What it left behind is read through
// the functions below.
EMSCRIPTEN_KEEPALIVE int qel_convert(const char* name, double size, int fixed) {
    ScriptBlockSink sink;
    last = qel::web::convert_in_memory(
        std::make_unique<ScriptPageFile>(name, static_cast<std::uint64_t>(size), fixed != 0),
        &sink);
    return last.succeeded ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* qel_message() { return last.message.c_str(); }
EMSCRIPTEN_KEEPALIVE int qel_finding_count() { return static_cast<int>(last.findings.size()); }

// Every finding line in one piece, apart by a zero byte (which no line
// holds), its size from qel_findings_text_size: the script decodes tens of
// thousands of lines at once. Asked for one by one, the 14 140 lines of
// huge took the script 13-46 ms after a conversion of 71-250 ms; at once, 8-15 ms.
EMSCRIPTEN_KEEPALIVE const char* qel_findings_text() {
    if (last_findings_text.empty() && !last.findings.empty()) {
        std::size_t size = 0;
        for (const std::string& line : last.findings) size += line.size() + 1;
        last_findings_text.reserve(size);
        for (std::size_t i = 0; i < last.findings.size(); ++i) {
            if (i > 0) last_findings_text.push_back('\0');
            last_findings_text += last.findings[i];
        }
    }
    return last_findings_text.data();
}
EMSCRIPTEN_KEEPALIVE int qel_findings_text_size() {
    return static_cast<int>(last_findings_text.size());
}

// The line above the findings: the window's own, so the page words it no
// differently.
EMSCRIPTEN_KEEPALIVE const char* qel_findings_heading() {
    return qel::text::findings::kLeftOutHeading.japanese.data();
}

// Frees the result once the script has copied it out.
EMSCRIPTEN_KEEPALIVE void qel_release() {
    last = {};
    last_findings_text = {};
}

}  // extern "C"
