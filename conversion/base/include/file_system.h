#pragma once
// The files a run touches, behind an interface the run receives: the system's
// own implementation lives in platform/, and tests put one in front of it that
// fails, delays or interleaves any step.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output_stream.h"

namespace qel {

// Which file a name or handle stands for: two with the same identity are one file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a file's handle says of the version of its contents: any write to the
// file changes it (its size, or the times the system keeps of changes). So
// do harmless changes: a new time, new permission bits, a link more or less.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t change_time = 0;
    std::int64_t write_time = 0;
    std::uint32_t permissions = 0;  // POSIX: the mode's bits; Windows: the file's attributes
    std::uint64_t owner = 0;        // POSIX: user and group
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A file opened for reading and checked to be a regular file. It is read
// through its handle only, so a name swapped after the check changes nothing.
class InputFile {
  public:
    virtual ~InputFile() = default;
    virtual const std::string& path() const = 0;
    virtual FileIdentity identity() const = 0;
    // The size when the file was opened.
    virtual std::uint64_t size() const = 0;
    // The file's stamp now, asked of its handle. Throws CannotReadFile.
    virtual FileStamp stamp() const = 0;
    // True when the system vouches that nobody has opened the file for
    // writing since it was opened (Linux: an unbroken read lease): the bytes
    // read are then the file's, whatever its stamp says. False when it cannot
    // tell. Throws CannotReadFile (kFileOpenedForWriting) once somebody has.
    virtual bool vouched_unwritten() const { return false; }
    // True when nothing can change the bytes behind this file while it is
    // open (they are held in memory that only it reads): bytes read again
    // are then the bytes read the first time, and a reader need not sum
    // them to tell. False for anything a program or a person can write.
    virtual bool fixed_while_open() const { return false; }
    // Bytes read, 0 at the end. Throws CannotReadFile.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
    // Bytes read from `offset`, 0 at the end; where read() goes on afterwards
    // is unspecified. Throws CannotReadFile.
    virtual std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) = 0;
};

// Bytes in memory read as a file: a page file decoded from another encoding,
// and tests that need no disk.
class MemoryInputFile final : public InputFile {
  public:
    MemoryInputFile(std::string path, std::string bytes)
        : path_(std::move(path)), bytes_(std::move(bytes)) {}
    const std::string& path() const override { return path_; }
    FileIdentity identity() const override { return {}; }
    std::uint64_t size() const override { return bytes_.size(); }
    FileStamp stamp() const override { return {bytes_.size(), 0, 0}; }
    // Its bytes are its own copy, never written after it was made.
    bool fixed_while_open() const override { return true; }
    std::size_t read(char* buffer, std::size_t capacity) override;
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override;

  private:
    std::string path_;
    std::string bytes_;
    std::size_t position_ = 0;
};

// One of a run's own files, held (and closed to every other run) from its
// creation until its name is gone. It is its own guard: destroyed, it deletes
// its name while still holding the file (only if the name is still this
// file), and only then lets the file go. A successful rename_over is the one
// thing that disarms it; the file then keeps its new name.
class RunFile : public OutputStream {
  public:
    virtual const std::string& path() const = 0;
    virtual FileIdentity identity() const = 0;
    // Throws CannotWriteFile.
    virtual void flush_to_disk() = 0;
    // Starts writing what was written so far to disk without waiting for
    // it, so that flush_to_disk later has less to wait for. A hint only.
    virtual void start_flush() noexcept {}
    // Renames the file over `name` in the same folder, giving it the
    // permission bits of the file it replaces before the name changes. The
    // rename is durable only once the folder is flushed. Throws
    // CannotCreateFile naming `name` (the file then stays armed under its old
    // name), CannotWriteFile when the permission bits cannot be set.
    virtual void rename_over(const std::string& name) = 0;
};

// The folder a run works in, opened once: every name is looked up in the
// same folder even if its path is renamed meanwhile.
class RunFolder {
  public:
    virtual ~RunFolder() = default;
    // The full path of a name in this folder, as messages show it.
    virtual std::string path_of(std::string_view name) const = 0;
    // Creates `name`, or takes over a file of that name that no run holds
    // (one a killed run left), and empties it once it is held. Never through
    // a link, and only a regular file with a single name that the running
    // user owns. Throws CannotCreateFile naming the file.
    virtual std::unique_ptr<RunFile> create(const std::string& name) = 0;
    // The file the name itself stands for (a link is not followed);
    // nullopt when there is none.
    virtual std::optional<FileIdentity> identity_of(const std::string& name) const = 0;
    // False when `name` exists and renaming a file over it would fail or
    // override the user: a read-only file, a folder, a file held open elsewhere.
    virtual bool can_replace(const std::string& name) const = 0;
    // Makes the renames done in the folder durable. Throws CannotWriteFile
    // naming the folder.
    virtual void flush_to_disk() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens a file to read without blocking on it. Throws FileNotFound when
    // nothing is there (or the name cannot be a file), CannotReadFile when it
    // is there but is no regular file that can be read, or where the system
    // can tell, another program has it open for writing (kFileBeingWritten).
    virtual std::unique_ptr<InputFile> open_input(const std::string& path) = 0;
    // nullptr when the folder cannot be opened.
    virtual std::unique_ptr<RunFolder> open_folder(const std::string& path) = 0;
};

// The operating system's files.
FileSystem& system_file_system();

// All of a file, refused past `limit` bytes (FileTooLarge).
std::string read_whole_file(InputFile& file, std::uint64_t limit);

}  // namespace qel
