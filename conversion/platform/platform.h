#pragma once
// The few operating-system services the conversion needs. Paths are UTF-8;
// failures are thrown as the ConversionError the user should read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "../output_stream.h"

namespace qel::platform {

// The running program's own file, in full.
std::string program_path();
// The folder holding the running program, ending in the path separator.
std::string program_folder();
char path_separator();

// The whole file, or nullopt when it does not exist. Throws CannotReadFile
// when it exists but cannot be read, FileTooLarge past `limit` bytes.
std::optional<std::string> read_file(const std::string& path, std::uint64_t limit);

// A file the run owns for its whole life: created empty, readable and
// writable, and closed to every other run while open (no sharing).
class WorkFile final : public OutputStream {
  public:
    // Throws CannotCreateFile(path); never truncates a file another run holds.
    static WorkFile create(const std::string& path);

    WorkFile(WorkFile&& other) noexcept;
    WorkFile& operator=(WorkFile&& other) noexcept;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile() override;

    void write(std::string_view bytes) override;  // throws CannotWriteFile
    std::uint64_t position() const override;
    void seek(std::uint64_t offset) override;
    std::uint64_t size() const override;
    // Bytes read, 0 at the end.
    std::size_t read(char* buffer, std::size_t capacity);
    void flush_to_disk();  // throws CannotWriteFile
    // Appends all of `from` inside the kernel where the system can; false
    // when it cannot (the caller then copies through memory).
    bool append_from(WorkFile& from);
    void close() noexcept;
    const std::string& path() const { return path_; }

    // Test seam: writes fail as on a full disk once `bytes` bytes were written.
    void fail_writes_after(std::uint64_t bytes) { fail_after_ = bytes; }

  private:
    // -1 is both a closed POSIX descriptor and INVALID_HANDLE_VALUE.
    static constexpr std::intptr_t kClosedHandle = -1;

    WorkFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void write_failed(const std::string& reason) const;

    std::intptr_t handle_;
    std::string path_;
    std::uint64_t written_ = 0;
    std::optional<std::uint64_t> fail_after_;
};

// Deletes a file; a file that is not there or cannot be deleted is left alone.
void remove_file(const std::string& path) noexcept;
// Renames `from` over `to` as one step and makes the rename durable.
// Returns false when `to` cannot be replaced.
bool replace_file(const std::string& from, const std::string& to) noexcept;
// False when `path` exists and is read-only or held open by another program,
// so that renaming a new file over it would fail.
bool can_replace(const std::string& path);

// One code page 932 character (1 or 2 bytes) to UTF-16; nullopt when it is not one.
std::optional<std::u16string> cp932_char_to_utf16(std::string_view one_char);

}  // namespace qel::platform
