/*
 * Sends console bytes to a standard handle: each LF becomes CR LF in a buffer kept between calls,
 * then WriteFile is repeated until it has taken everything or fails.
 */
#include <windows.h>

#include <string>

#include "console_writer.h"

namespace qel::cli {
namespace {

class StandardHandleSink final : public ConsoleSink {
  public:
    explicit StandardHandleSink(DWORD which) : which_(which) {}

    bool write_all(std::string_view bytes) override {
        // Line ends as a Windows console program writes them (the C runtime's
        // text mode did this before): CR LF.
        text_.clear();
        // Room for one line end in 16 bytes; with more, the string grows.
        text_.reserve(bytes.size() + bytes.size() / 16);
        for (const char c : bytes) {
            if (c == '\n') text_ += '\r';
            text_ += c;
        }
        const HANDLE handle = GetStdHandle(which_);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
        for (std::string_view rest = text_; !rest.empty();) {
            // WriteFile takes a DWORD length, so longer text goes out in pieces of at most 1 GiB.
            const DWORD chunk =
                rest.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(rest.size());
            DWORD written = 0;
            // Zero bytes written counts as failure, or the loop might never end.
            if (!WriteFile(handle, rest.data(), chunk, &written, nullptr) || written == 0)
                return false;
            rest.remove_prefix(written);
        }
        return true;
    }

  private:
    DWORD which_;
    std::string text_;
};

}  // namespace

std::unique_ptr<ConsoleSink> standard_stream_sink(int stream) {
    return std::make_unique<StandardHandleSink>(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

}  // namespace qel::cli
