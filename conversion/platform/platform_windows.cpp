/*
 * Implements the platform layer's file access, program path lookup and code page 932 decoding on
 * the Win32 API. Paths and error texts are UTF-8 outside and UTF-16 at each system call.
 * ScopedHandle closes handles used within one function, while WorkFile holds its own as an integer
 * from create() until close(). Failures become exceptions carrying system_text(), or an empty or
 * false result where the caller is meant to choose. NOMINMAX has to come before windows.h, whose
 * min and max macros would otherwise break std::min.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <vector>

#include "../conversion_error.h"
#include "../unicode.h"
#include "platform.h"
#include "wide_text.h"

namespace qel::platform {
namespace {

HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

constexpr auto& wide = to_wide;  // paths go to the system as UTF-16

std::string system_text(DWORD code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer, so it has
    // to go back through LocalFree. Inserts such as %1 stay as they are, because no arguments are
    // passed for them.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string s;
    if (n && text) s.assign(text, text + n);
    if (text) LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied", fit to stand inside a longer message. U+3002 is the full stop of Japanese and
    // Chinese texts.
    while (!s.empty() && (s.back() == u'\r' || s.back() == u'\n' || s.back() == u'.' ||
                          s.back() == u'\u3002' || s.back() == u' '))
        s.pop_back();
    return s.empty() ? "Windows error " + std::to_string(code) : utf16_to_utf8(s);
}

// Sole owner of a handle, closing it on every way out, exceptions included. Copying is deleted
// because two owners would close the same handle twice.
class ScopedHandle {
  public:
    explicit ScopedHandle(HANDLE h) : h_(h) {}
    ~ScopedHandle() {
        if (valid()) CloseHandle(h_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, other Win32 calls as null, so both
    // count as no handle.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

}  // namespace

std::string program_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut. Only a smaller one is
        // complete, so a buffer of 260 grows to 520, then 1040, until the path fits.
        if (n < buffer.size())
            return utf16_to_utf8(std::u16string(buffer.begin(), buffer.begin() + n));
        buffer.resize(buffer.size() * 2);
    }
}

char path_separator() { return '\\'; }

// Returns nullopt only when the path names no file; any other failure to open or read throws, so a
// locked file is not mistaken for a missing one.
std::optional<std::string> read_file(const std::string& path, std::uint64_t limit) {
    const ScopedHandle file(CreateFileW(wide(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // Fetched before any other system call can overwrite it.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME)
            return std::nullopt;
        throw CannotReadFile(path, system_text(error));
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) throw CannotReadFile(path, system_text(GetLastError()));
    // Checked before reserve(), so an oversized file is refused before memory is set aside for it.
    if (static_cast<std::uint64_t>(size.QuadPart) > limit) throw FileTooLarge(path, limit);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
            throw CannotReadFile(path, system_text(GetLastError()));
        // A successful read of zero bytes marks the end of the file.
        if (n == 0) break;
        // The file is shared for writing and may have grown since its size was taken, so the limit
        // is checked again before each append.
        if (bytes.size() + n > limit) throw FileTooLarge(path, limit);
        bytes.append(buffer.data(), n);
    }
    return bytes;
}

// An existing file at the path is emptied. The returned WorkFile owns the handle.
WorkFile WorkFile::create(const std::string& path) {
    // No sharing: a second run cannot open, truncate or delete the file while we hold it.
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw CannotCreateFile(path);
    return WorkFile(reinterpret_cast<std::intptr_t>(h), path);
}

// Marking the handle closed makes a second call harmless, as when the destructor follows an
// explicit close().
void WorkFile::close() noexcept {
    if (handle_ != kClosedHandle) CloseHandle(handle_of(handle_));
    handle_ = kClosedHandle;
}

void WorkFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB.
        std::size_t chunk = std::min<std::size_t>(bytes.size(), 1u << 30);
        // With fail_after_ set, writing fails as on a full disk once that many bytes are out. With
        // a limit of 10 and 8 written, a write of 5 bytes puts out 2, then throws on the next
        // round.
        if (fail_after_) {
            if (written_ >= *fail_after_) write_failed(system_text(ERROR_DISK_FULL));
            chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk, *fail_after_ - written_));
        }
        DWORD n = 0;
        if (!WriteFile(handle_of(handle_), bytes.data(), static_cast<DWORD>(chunk), &n, nullptr))
            write_failed(system_text(GetLastError()));
        // Success without progress would repeat this loop forever, so it is treated as a full
        // disk.
        if (n == 0) write_failed(system_text(ERROR_DISK_FULL));
        bytes.remove_prefix(n);
        // Counts bytes written in total, not the position in the file: seek() leaves it alone.
        written_ += n;
    }
}

std::uint64_t WorkFile::position() const {
    LARGE_INTEGER zero{};
    LARGE_INTEGER at{};
    // Moving by zero from the current place changes nothing and reports where the file pointer
    // stands.
    if (!SetFilePointerEx(handle_of(handle_), zero, &at, FILE_CURRENT))
        throw CannotWriteFile(path_, system_text(GetLastError()));
    return static_cast<std::uint64_t>(at.QuadPart);
}

void WorkFile::seek(std::uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_of(handle_), to, nullptr, FILE_BEGIN))
        write_failed(system_text(GetLastError()));
}

std::uint64_t WorkFile::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_of(handle_), &size))
        throw CannotWriteFile(path_, system_text(GetLastError()));
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t WorkFile::read(char* buffer, std::size_t capacity) {
    DWORD n = 0;
    // Capped to fit a DWORD, so a call may return less than the capacity asked for; callers go by
    // the returned count.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
    if (!ReadFile(handle_of(handle_), buffer, want, &n, nullptr))
        throw CannotReadFile(path_, system_text(GetLastError()));
    return n;
}

// Copies nothing and says so, leaving both files untouched.
bool WorkFile::append_from(WorkFile&) { return false; }

void WorkFile::flush_to_disk() {
    if (!FlushFileBuffers(handle_of(handle_))) write_failed(system_text(GetLastError()));
}

void remove_file(const std::string& path) noexcept { DeleteFileW(wide(path).c_str()); }

bool replace_file(const std::string& from, const std::string& to) noexcept {
    // Write-through returns only once the move has reached the disk. Copying is not allowed, so a
    // move to another volume fails and gives false.
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool can_replace(const std::string& path) {
    const std::wstring w = wide(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    // A missing target leaves nothing to replace, so the answer is yes. Any other error, a missing
    // folder included, means no.
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return false;
    // Replacing needs delete access, which any open without FILE_SHARE_DELETE refuses.
    const ScopedHandle probe(CreateFileW(w.c_str(), DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Opening with delete access removes nothing; the probe closes on return, so the answer holds
    // only for this moment.
    return probe.valid();
}

std::optional<std::u16string> cp932_char_to_utf16(std::string_view one_char) {
    wchar_t buffer[4];
    // Strict mode makes an invalid byte sequence fail instead of yielding a substitute character.
    // Empty input fails as well, and both give nullopt.
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, one_char.data(),
                                      static_cast<int>(one_char.size()), buffer, 4);
    if (n <= 0) return std::nullopt;
    return std::u16string(buffer, buffer + n);
}

}  // namespace qel::platform
