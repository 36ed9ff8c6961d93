#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <utility>
#include <vector>

#include "conversion_error.h"
#include "platform.h"
#include "unicode.h"
#include "windows_text.h"

namespace qel::platform {

std::string system_text(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string s;
    if (n && text) s.assign(text, text + n);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == u'\r' || s.back() == u'\n' || s.back() == u'.' ||
                          s.back() == u'\u3002' || s.back() == u' '))
        s.pop_back();
    return s.empty() ? "Windows error " + std::to_string(code) : utf16_to_utf8(s);
}

std::string program_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size())
            return utf16_to_utf8(std::u16string(buffer.begin(), buffer.begin() + n));
        buffer.resize(buffer.size() * 2);
    }
}

char path_separator() { return '\\'; }

// Large pages on Windows need a privilege ordinary users lack.
void prefer_large_pages(void*, std::size_t) noexcept {}
std::size_t large_page_bytes() noexcept { return 0; }

// A console's stop comes as a call on a thread of the system's own, never as
// a signal to one of ours.
std::thread start_thread_without_signals(std::function<void()> body) {
    return std::thread(std::move(body));
}

}  // namespace qel::platform
