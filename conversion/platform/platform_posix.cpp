/*
 * Provides file access, locking, renaming and character conversion through POSIX calls and iconv.
 * A WorkFile begins in create, which locks the file before emptying it, and the lock lasts as long
 * as the open descriptor. Bytes enter through write or append_from, which both add to written_,
 * the count the simulated full disk is measured against. For a result that survives a power loss
 * the order is write, flush_to_disk, then replace_file, which flushes the folder as well.
 */
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "../conversion_error.h"
#include "platform.h"

namespace qel::platform {
namespace {

int fd_of(std::intptr_t h) { return static_cast<int>(h); }

// The slash is kept, so "a/b.txt" gives "a/"; a bare name gives "./", which can be opened as a
// folder.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// A lock on a name that another run unlinked in the meantime guards nothing:
// the descriptor must still be the file the name points to.
bool still_named(int fd, const std::string& path) {
    struct stat by_fd {};
    struct stat by_name {};
    // Inode numbers repeat across file systems, so the device must match too.
    return fstat(fd, &by_fd) == 0 && stat(path.c_str(), &by_name) == 0 &&
           by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

// A rename changes the folder rather than the file, so the folder itself is flushed. Failure is
// ignored because the rename has already happened.
void sync_folder(const std::string& path) {
    const int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
}

// Owns one iconv descriptor. Copying is deleted because two owners would close it twice.
struct IconvHandle {
    explicit IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    // Converts all of `in`; false on the first byte that does not convert.
    bool convert(const char* in, std::size_t in_len, std::string& out) const {
        char buffer[64];
        auto* src = const_cast<char*>(in);
        while (in_len > 0) {
            char* dst = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t r = iconv(cd, &src, &in_len, &dst, &room);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            // E2BIG only means the 64-byte buffer filled up; iconv has advanced src and in_len, so
            // the next round continues from there.
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }
    iconv_t cd;
};

}  // namespace

std::string program_path() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the text is built from the returned length; a failure
    // gives an empty string.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

char path_separator() { return '/'; }

std::optional<std::string> read_file(const std::string& path, std::uint64_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means a parent in the path is a plain file, so nothing can exist under it.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw CannotReadFile(path, std::strerror(errno));
    }
    // Closes the descriptor on every way out, including the throws below.
    const std::unique_ptr<int, void (*)(int*)> guard(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    struct stat st {};
    if (fstat(fd, &st) != 0) throw CannotReadFile(path, std::strerror(errno));
    // Opening a folder for reading succeeds on POSIX, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) throw CannotReadFile(path, std::strerror(EISDIR));
    // Tested before reserve, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(st.st_size) > limit) throw FileTooLarge(path, limit);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw CannotReadFile(path, std::strerror(errno));
        }
        if (n == 0) break;
        // The file can grow after fstat, so the limit is enforced again on the bytes really read.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) throw FileTooLarge(path, limit);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

WorkFile WorkFile::create(const std::string& path) {
    // Never O_TRUNC before the lock is ours: the file may belong to a running run.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) break;
        // LOCK_NB makes a file held by another run fail at once instead of waiting for it.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            break;
        }
        if (!still_named(fd, path)) {
            ::close(fd);
            // The name now leads to another file or to none, so it is opened anew, at most three
            // times in all.
            continue;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
            ::close(fd);
            break;
        }
        // The descriptor stays open in the returned object, which keeps the lock held.
        return WorkFile(fd, path);
    }
    throw CannotCreateFile(path);
}

void WorkFile::close() noexcept {
    if (handle_ != kClosedHandle) ::close(fd_of(handle_));
    // Marking the handle closed makes a second call harmless; the number may by then belong to
    // another file.
    handle_ = kClosedHandle;
}

void WorkFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t chunk = bytes.size();
        if (fail_after_) {
            if (written_ >= *fail_after_) write_failed(std::strerror(ENOSPC));
            // With a limit of 10 and 8 bytes written, a request for 5 writes 2, and the next round
            // fails at exactly 10.
            chunk = std::min<std::uint64_t>(chunk, *fail_after_ - written_);
        }
        const ssize_t n = ::write(fd_of(handle_), bytes.data(), chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            write_failed(std::strerror(errno));
        }
        // No progress on a non-empty request would loop forever, so it counts as a full disk.
        if (n == 0) write_failed(std::strerror(ENOSPC));
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
}

std::uint64_t WorkFile::position() const {
    const off_t at = lseek(fd_of(handle_), 0, SEEK_CUR);
    if (at < 0) throw CannotWriteFile(path_, std::strerror(errno));
    return static_cast<std::uint64_t>(at);
}

// Leaves written_ alone: bytes rewritten after a seek count again, so it is not the file's length.
void WorkFile::seek(std::uint64_t offset) {
    if (lseek(fd_of(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
        write_failed(std::strerror(errno));
}

std::uint64_t WorkFile::size() const {
    struct stat st {};
    if (fstat(fd_of(handle_), &st) != 0) throw CannotWriteFile(path_, std::strerror(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

// May return fewer bytes than asked for; only 0 means the end.
std::size_t WorkFile::read(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd_of(handle_), buffer, capacity);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw CannotReadFile(path_, std::strerror(errno));
    }
}

bool WorkFile::append_from(WorkFile& from) {
    if (fail_after_) return false;  // the injected fault needs every byte to pass write()
    // Reading goes by this offset, so the position of `from` is neither used nor moved; the null
    // offset makes the output go to this file's current position and advance it.
    loff_t in = 0;
    const std::uint64_t total = from.size();
    while (static_cast<std::uint64_t>(in) < total) {
        const ssize_t n = copy_file_range(fd_of(from.handle_), &in, fd_of(handle_), nullptr,
                                          static_cast<std::size_t>(total - in), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Falling back is possible only before the first byte is copied; later, the caller's
            // own copy would repeat the beginning.
            if (in == 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                return false;
            write_failed(std::strerror(errno));
        }
        if (n == 0) write_failed(std::strerror(ENOSPC));
        written_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

void WorkFile::flush_to_disk() {
    if (fsync(fd_of(handle_)) != 0) write_failed(std::strerror(errno));
}

void remove_file(const std::string& path) noexcept { ::unlink(path.c_str()); }

// Does not flush the content of `from`; without an earlier flush_to_disk, the new name could
// outlast a crash while its data does not.
bool replace_file(const std::string& from, const std::string& to) noexcept {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    sync_folder(to);
    return true;
}

bool can_replace(const std::string& path) {
    struct stat st {};
    // A missing target is no obstacle, but any other failure to look it up counts as one.
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
    // Honour the user's read-only mark even where root could write anyway.
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

std::optional<std::u16string> cp932_char_to_utf16(std::string_view one_char) {
    // A descriptor carries conversion state, so each thread opens its own once and keeps it.
    // Naming the byte order keeps iconv from putting a mark before the output.
    static thread_local const IconvHandle from_cp932("UTF-16LE", "CP932");
    if (!from_cp932.ok()) return std::nullopt;
    // Returns the descriptor to its initial state, so nothing from an earlier, perhaps failed,
    // call affects this one.
    iconv(from_cp932.cd, nullptr, nullptr, nullptr, nullptr);
    std::string converted;
    // A lone lead byte such as 0x82 is incomplete input and fails; empty input converts to nothing
    // and is refused as well.
    if (!from_cp932.convert(one_char.data(), one_char.size(), converted) || converted.empty())
        return std::nullopt;
    std::u16string out;
    // The low byte comes first: 0x82 0xA0 converts to 0x42 0x30, which is joined to 0x3042.
    for (std::size_t i = 0; i + 1 < converted.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(converted[i]) |
                                            (static_cast<unsigned char>(converted[i + 1]) << 8)));
    return out;
}

}  // namespace qel::platform
