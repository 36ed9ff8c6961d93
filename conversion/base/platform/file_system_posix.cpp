// The run's files on POSIX. The folder is treated as hostile: a name is
// opened relative to the folder's descriptor without following a link, the
// file is checked through its descriptor, and an advisory lock (flock) keeps
// other runs away until the name is gone.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "conversion_error.h"
#include "file_system.h"
#include "platform.h"
#include "read_lease.h"
#include "stop_request.h"

namespace qel {
namespace {

std::string reason(int error) { return std::strerror(error); }

FileIdentity identity_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A system call interrupted by a signal is retried, unless the signal asked the run to stop.
bool retry_after(int error) {
    if (error != EINTR) return false;
    throw_if_stop_requested();
    return true;
}

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Read through a read lease where the system grants one: nobody else can
// then write the file unseen while it is read. Every read is followed by a
// look at the lease, so that bytes read after a writer appeared are never
// used.
class PosixInputFile final : public InputFile {
  public:
    PosixInputFile(Descriptor fd, std::string path, const struct stat& st)
        : fd_(std::move(fd)),
          path_(std::move(path)),
          identity_(qel::identity_of(st)),
          size_(static_cast<std::uint64_t>(st.st_size)),
          lease_(fd_.get()) {
        if (lease_.outcome() == platform::ReadLease::Outcome::Refused)
            throw CannotReadFile(path_, kFileBeingWritten);
    }

    const std::string& path() const override { return path_; }
    FileIdentity identity() const override { return identity_; }
    std::uint64_t size() const override { return size_; }
    FileStamp stamp() const override {
        struct stat st {};
        if (fstat(fd_.get(), &st) != 0) throw CannotReadFile(path_, reason(errno));
        const auto ns = [](const struct timespec& t) {
            return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        return {static_cast<std::uint64_t>(st.st_size), ns(st.st_ctim), ns(st.st_mtim),
                static_cast<std::uint32_t>(st.st_mode & 07777),
                (static_cast<std::uint64_t>(st.st_uid) << 32) | st.st_gid};
    }
    bool vouched_unwritten() const override {
        if (lease_.outcome() != platform::ReadLease::Outcome::Held) return false;
        if (!lease_.unbroken()) throw CannotReadFile(path_, kFileOpenedForWriting);
        return true;
    }
    std::size_t read(char* buffer, std::size_t capacity) override {
        throw_if_stop_requested();  // a long read is where a stop request waits longest
        for (;;) {
            const ssize_t n = ::read(fd_.get(), buffer, capacity);
            if (n >= 0) return read_unwritten(n);
            if (!retry_after(errno)) throw CannotReadFile(path_, reason(errno));
        }
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        throw_if_stop_requested();
        for (;;) {
            const ssize_t n = ::pread(fd_.get(), buffer, capacity, static_cast<off_t>(offset));
            if (n >= 0) return read_unwritten(n);
            if (!retry_after(errno)) throw CannotReadFile(path_, reason(errno));
        }
    }

  private:
    // A writer is refused its open until the lease is broken, so a break
    // seen after a read comes before any byte that read could have seen
    // change.
    std::size_t read_unwritten(ssize_t n) const {
        vouched_unwritten();
        return static_cast<std::size_t>(n);
    }

    Descriptor fd_;
    std::string path_;
    FileIdentity identity_;
    std::uint64_t size_;
    platform::ReadLease lease_;
};

class PosixRunFile final : public RunFile {
  public:
    PosixRunFile(std::shared_ptr<const Descriptor> folder, std::string folder_path,
                 std::string name, Descriptor fd, FileIdentity identity)
        : folder_(std::move(folder)),
          folder_path_(std::move(folder_path)),
          name_(std::move(name)),
          path_(platform::join_path(folder_path_, name_)),
          fd_(std::move(fd)),
          identity_(identity) {}
    PosixRunFile(const PosixRunFile&) = delete;
    PosixRunFile& operator=(const PosixRunFile&) = delete;
    // The name goes while the lock is still ours: a run waiting for the lock
    // finds the name already gone, never a name it could take in between.
    ~PosixRunFile() override {
        if (armed_ && still_named()) unlinkat(folder_->get(), name_.c_str(), 0);
        fd_.reset();
    }

    const std::string& path() const override { return path_; }
    FileIdentity identity() const override { return identity_; }

    void write(std::string_view bytes) override {
        throw_if_stop_requested();
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
            if (n < 0) {
                if (retry_after(errno)) continue;
                throw CannotWriteFile(path_, reason(errno));
            }
            if (n == 0) throw CannotWriteFile(path_, reason(ENOSPC));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    std::uint64_t size() const override {
        struct stat st {};
        if (fstat(fd_.get(), &st) != 0) throw CannotWriteFile(path_, reason(errno));
        return static_cast<std::uint64_t>(st.st_size);
    }
#ifdef __linux__
    void start_flush() noexcept override {
        const off_t end = lseek(fd_.get(), 0, SEEK_CUR);
        if (end <= started_) return;
        if (sync_file_range(fd_.get(), started_, end - started_, SYNC_FILE_RANGE_WRITE) == 0)
            started_ = end;
    }
#endif
    void flush_to_disk() override {
        while (fsync(fd_.get()) != 0)
            if (!retry_after(errno)) throw CannotWriteFile(path_, reason(errno));
    }

    void rename_over(const std::string& name) override {
        const std::string target = platform::join_path(folder_path_, name);
        // Renaming a name that no longer holds this file would move someone else's file.
        if (!still_named()) throw CannotCreateFile(target);
        // The replaced file's bits are set before the rename, so that a kill
        // at any moment leaves "qel.dat" with the bits it had.
        struct stat replaced {};
        if (fstatat(folder_->get(), name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(replaced.st_mode)) {
            while (fchmod(fd_.get(), replaced.st_mode & 0777) != 0) {
                if (retry_after(errno)) continue;
                // A file system that holds no permission bits (FAT, exFAT,
                // NTFS, through FUSE or the kernel) answers so: the new file
                // has the bits it gives every file, as the earlier one had.
                if (errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM) break;
                throw CannotWriteFile(path_, reason(errno));
            }
        }
        if (renameat(folder_->get(), name_.c_str(), folder_->get(), name.c_str()) != 0)
            throw CannotCreateFile(target);
        armed_ = false;
        name_ = name;
        path_ = target;
    }

  private:
    // Our lock guards the file, not the name: the name must still be this file.
    bool still_named() const {
        struct stat by_name {};
        return fstatat(folder_->get(), name_.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
               qel::identity_of(by_name) == identity_;
    }

    std::shared_ptr<const Descriptor> folder_;
    std::string folder_path_;
    std::string name_;
    std::string path_;
    Descriptor fd_;
    FileIdentity identity_;
    bool armed_ = true;  // until renamed over "qel.dat"
    off_t started_ = 0;  // bytes before this offset are on their way to disk
};

class PosixRunFolder final : public RunFolder {
  public:
    PosixRunFolder(Descriptor fd, std::string path)
        : fd_(std::make_shared<const Descriptor>(std::move(fd))), path_(std::move(path)) {}

    std::string path_of(std::string_view name) const override {
        return platform::join_path(path_, name);
    }

    std::unique_ptr<RunFile> create(const std::string& name) override {
        // A run that deletes its file between our open and our lock leaves us
        // holding a nameless file: look again, a few times.
        for (int attempt = 0; attempt < 3; ++attempt) {
            struct stat before {};
            const bool exists =
                fstatat(fd_->get(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && !acceptable(before))
                break;  // never open a device, a FIFO or a link planted under our name
            Descriptor file(openat(fd_->get(), name.c_str(),
                                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
            if (!file.valid()) {
                // A run killed after giving its new data file the bits of the
                // file it was to replace can leave one its owner may not open.
                // No run holds it: only that file's bits change, and a run
                // asks for its name only while it holds BTN.STATIC.BIN.
                if (errno == EACCES && exists && owner_locked_out(before) &&
                    fchmodat(fd_->get(), name.c_str(), (before.st_mode & 0777) | S_IRUSR | S_IWUSR,
                             AT_SYMLINK_NOFOLLOW) == 0)
                    continue;
                break;
            }
            if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) break;  // another run holds it
            struct stat held {};
            struct stat named {};
            if (fstat(file.get(), &held) != 0) break;
            if (fstatat(fd_->get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                qel::identity_of(named) != qel::identity_of(held))
                continue;
            if (!acceptable(held)) break;
            // Emptying an empty file costs a write-out at close on some file systems.
            if (held.st_size != 0 && ftruncate(file.get(), 0) != 0) break;
            return std::make_unique<PosixRunFile>(fd_, path_, name, std::move(file),
                                                  qel::identity_of(held));
        }
        throw CannotCreateFile(path_of(name));
    }

    std::optional<FileIdentity> identity_of(const std::string& name) const override {
        struct stat st {};
        if (fstatat(fd_->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return qel::identity_of(st);
    }

    bool can_replace(const std::string& name) const override {
        struct stat st {};
        if (fstatat(fd_->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (S_ISDIR(st.st_mode)) return false;
        // Honour the user's read-only mark even where root could write anyway.
        return !S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    }

    void flush_to_disk() override {
        while (fsync(fd_->get()) != 0) {
            if (retry_after(errno)) continue;
            const int error = errno;
            const bool slash = path_.size() > 1 && path_.back() == '/';
            throw CannotWriteFile(slash ? path_.substr(0, path_.size() - 1) : path_, reason(error));
        }
    }

  private:
    // Only a plain file of ours: a second name (a hard link) could be anyone's file.
    static bool acceptable(const struct stat& st) {
        return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid();
    }
    static bool owner_locked_out(const struct stat& st) {
        return (st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR);
    }

    std::shared_ptr<const Descriptor> fd_;
    std::string path_;
};

class PosixFileSystem final : public FileSystem {
  public:
    std::unique_ptr<InputFile> open_input(const std::string& path) override {
        // Without O_NONBLOCK a FIFO would block the run until someone writes to it.
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.valid()) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) throw FileNotFound(path, reason(error));
            throw CannotReadFile(path, reason(error));
        }
        struct stat st {};
        if (fstat(fd.get(), &st) != 0) throw CannotReadFile(path, reason(errno));
        if (S_ISDIR(st.st_mode)) throw CannotReadFile(path, reason(EISDIR));
        if (!S_ISREG(st.st_mode)) throw CannotReadFile(path, text::errors::kNotARegularFile);
        return std::make_unique<PosixInputFile>(std::move(fd), path, st);
    }

    std::unique_ptr<RunFolder> open_folder(const std::string& path) override {
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) return nullptr;
        return std::make_unique<PosixRunFolder>(std::move(fd), path);
    }
};

}  // namespace

FileSystem& system_file_system() {
    static PosixFileSystem files;
    return files;
}

}  // namespace qel
