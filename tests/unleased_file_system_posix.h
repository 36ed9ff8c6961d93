/*
 * Opens a page file with a plain open() and hands it out as an InputFile that owns the descriptor
 * until it is destroyed; folders are left to the system's own file system. The size is fixed at
 * opening, while stamp() asks the descriptor afresh, so stamps taken before and after reading can
 * differ.
 */
#pragma once
// The system's files, with page files read as on a file system that grants
// no read lease (a network one, another owner's file): only the file's stamp
// and the checksums can then tell that it changed while it was read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "conversion_error.h"
#include "file_system.h"

namespace qel::test {

class UnleasedInputFile final : public InputFile {
  public:
    UnleasedInputFile(int fd, std::string path, std::uint64_t size)
        : fd_(fd), path_(std::move(path)), size_(size) {}
    ~UnleasedInputFile() override { close(fd_); }
    // A copy would close the same descriptor a second time.
    UnleasedInputFile(const UnleasedInputFile&) = delete;
    UnleasedInputFile& operator=(const UnleasedInputFile&) = delete;

    const std::string& path() const override { return path_; }
    // Device and inode name the file itself, so two hard links to it give the same pair.
    FileIdentity identity() const override {
        struct stat st {};
        fstat(fd_, &st);
        return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    std::uint64_t size() const override { return size_; }
    FileStamp stamp() const override {
        struct stat st {};
        if (fstat(fd_, &st) != 0) throw CannotReadFile(path_, std::strerror(errno));
        // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2000000005.
        const auto ns = [](const timespec& t) {
            return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        // The change time moves even when a writer puts the modification time back. Owner and
        // group share one number, the owner in the upper 32 bits.
        return {static_cast<std::uint64_t>(st.st_size), ns(st.st_ctim), ns(st.st_mtim),
                static_cast<std::uint32_t>(st.st_mode & 07777),
                (static_cast<std::uint64_t>(st.st_uid) << 32) | st.st_gid};
    }
    // May return less than `capacity`; 0 means the end of the file.
    std::size_t read(char* buffer, std::size_t capacity) override {
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n < 0) throw CannotReadFile(path_, std::strerror(errno));
        return static_cast<std::size_t>(n);
    }
    // pread leaves the position of read() where it was, so the two can be mixed.
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        const ssize_t n = ::pread(fd_, buffer, capacity, static_cast<off_t>(offset));
        if (n < 0) throw CannotReadFile(path_, std::strerror(errno));
        return static_cast<std::size_t>(n);
    }

  private:
    int fd_;
    std::string path_;
    std::uint64_t size_;
};

class UnleasedFileSystem final : public FileSystem {
  public:
    std::unique_ptr<InputFile> open_input(const std::string& path) override {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // Any failure to open ends here, a refused permission too; the errno text tells which.
        if (fd < 0) throw FileNotFound(path, std::strerror(errno));
        struct stat st {};
        fstat(fd, &st);
        return std::make_unique<UnleasedInputFile>(fd, path,
                                                   static_cast<std::uint64_t>(st.st_size));
    }
    std::unique_ptr<RunFolder> open_folder(const std::string& path) override {
        return system_file_system().open_folder(path);
    }
};

}  // namespace qel::test
