// The run's files on Windows. A run's file is opened without sharing and
// without following a reparse point, checked through its handle (a single
// name, and the handle's final path is the name we asked for, which also
// catches links that Wine does not report as reparse points), and its name is
// deleted or renamed through the handle, so no other program can slip in
// between.

#include "windows_text.h"
// windows.h first
#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "conversion_error.h"
#include "file_system.h"
#include "platform.h"
#include "stop_request.h"

namespace qel {
namespace {

using platform::system_text;

class Handle {
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = other.h_;
            other.h_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() noexcept {
        if (valid()) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<BY_HANDLE_FILE_INFORMATION> information(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
    return info;
}

std::wstring final_path(HANDLE h) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
}

// The name goes when the handle closes; nobody else has the file open.
void delete_on_close(HANDLE h) noexcept {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

class WindowsInputFile final : public InputFile {
  public:
    WindowsInputFile(Handle h, std::string path, const BY_HANDLE_FILE_INFORMATION& info)
        : h_(std::move(h)),
          path_(std::move(path)),
          identity_(identity_of(info)),
          size_((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) {}

    const std::string& path() const override { return path_; }
    FileIdentity identity() const override { return identity_; }
    std::uint64_t size() const override { return size_; }
    FileStamp stamp() const override {
        FILE_BASIC_INFO basic{};
        LARGE_INTEGER size{};
        if (!GetFileInformationByHandleEx(h_.get(), FileBasicInfo, &basic, sizeof basic) ||
            !GetFileSizeEx(h_.get(), &size))
            throw CannotReadFile(path_, system_text(GetLastError()));
        return {static_cast<std::uint64_t>(size.QuadPart), basic.ChangeTime.QuadPart,
                basic.LastWriteTime.QuadPart, basic.FileAttributes, 0};
    }
    std::size_t read(char* buffer, std::size_t capacity) override {
        throw_if_stop_requested();
        DWORD n = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
        if (!ReadFile(h_.get(), buffer, want, &n, nullptr))
            throw CannotReadFile(path_, system_text(GetLastError()));
        return n;
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        throw_if_stop_requested();
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD n = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
        if (!ReadFile(h_.get(), buffer, want, &n, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) return 0;  // an offset at or past the end
            throw CannotReadFile(path_, system_text(error));
        }
        return n;
    }

  private:
    Handle h_;
    std::string path_;
    FileIdentity identity_;
    std::uint64_t size_;
};

class WindowsRunFile final : public RunFile {
  public:
    WindowsRunFile(Handle h, std::string folder_path, std::string name, FileIdentity identity)
        : h_(std::move(h)),
          folder_path_(std::move(folder_path)),
          path_(platform::join_path(folder_path_, name)),
          identity_(identity) {}
    WindowsRunFile(const WindowsRunFile&) = delete;
    WindowsRunFile& operator=(const WindowsRunFile&) = delete;
    // The name goes when the handle closes, and the handle is the only one:
    // no other program can open the file in between.
    ~WindowsRunFile() override {
        if (armed_) delete_on_close(h_.get());
    }

    const std::string& path() const override { return path_; }
    FileIdentity identity() const override { return identity_; }

    void write(std::string_view bytes) override {
        throw_if_stop_requested();
        while (!bytes.empty()) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD n = 0;
            if (!WriteFile(h_.get(), bytes.data(), chunk, &n, nullptr))
                throw CannotWriteFile(path_, system_text(GetLastError()));
            if (n == 0) throw CannotWriteFile(path_, system_text(ERROR_DISK_FULL));
            bytes.remove_prefix(n);
        }
    }
    std::uint64_t size() const override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(h_.get(), &size))
            throw CannotWriteFile(path_, system_text(GetLastError()));
        return static_cast<std::uint64_t>(size.QuadPart);
    }
    void flush_to_disk() override {
        if (!FlushFileBuffers(h_.get())) throw CannotWriteFile(path_, system_text(GetLastError()));
    }

    void rename_over(const std::string& name) override {
        const std::string target = platform::join_path(folder_path_, name);
        const std::wstring to = to_wide(target);
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
        std::wmemcpy(rename->FileName, to.c_str(), to.size());
        if (!SetFileInformationByHandle(h_.get(), FileRenameInfo, rename,
                                        static_cast<DWORD>(buffer.size())))
            throw CannotCreateFile(target);
        armed_ = false;
        path_ = target;
    }

  private:
    Handle h_;
    std::string folder_path_;
    std::string path_;
    FileIdentity identity_;
    bool armed_ = true;  // until renamed over "qel.dat"
};

class WindowsRunFolder final : public RunFolder {
  public:
    WindowsRunFolder(Handle h, std::string path) : h_(std::move(h)), path_(std::move(path)) {
        final_ = final_path(h_.get());
        if (!final_.empty() && final_.back() != L'\\') final_.push_back(L'\\');
    }

    std::string path_of(std::string_view name) const override {
        return platform::join_path(path_, name);
    }

    std::unique_ptr<RunFile> create(const std::string& name) override {
        const std::wstring path = to_wide(path_of(name));
        // Never created through a link: a new file only where no name is, and
        // a name that is there is opened as it stands, then checked.
        for (int attempt = 0; attempt < 3; ++attempt) {
            Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                    CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            const bool created = file.valid();
            if (!created) {
                const DWORD error = GetLastError();
                if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
                file = Handle(CreateFileW(
                    path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
                // Gone in between (a run deleting its file): look again.
                if (!file.valid() && GetLastError() == ERROR_FILE_NOT_FOUND) continue;
            }
            if (!file.valid()) break;
            if (auto taken = checked(file, name))
                return std::make_unique<WindowsRunFile>(std::move(file), path_, name, *taken);
            if (created) delete_on_close(file.get());
            break;
        }
        throw CannotCreateFile(path_of(name));
    }

    std::optional<FileIdentity> identity_of(const std::string& name) const override {
        const Handle file(CreateFileW(
            to_wide(path_of(name)).c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file.valid()) return std::nullopt;
        const auto info = information(file.get());
        if (!info) return std::nullopt;
        return qel::identity_of(*info);
    }

    bool can_replace(const std::string& name) const override {
        const std::wstring w = to_wide(path_of(name));
        const DWORD attributes = GetFileAttributesW(w.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return false;
        // Replacing needs delete access, which any open without FILE_SHARE_DELETE refuses.
        const Handle probe(
            CreateFileW(w.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        return probe.valid();
    }

    // The folder is opened to read attributes only and is not flushed: the
    // rename is as durable as the file system's own journal makes it.
    void flush_to_disk() override {}

  private:
    // Only a plain file with one name, where it was asked for, is taken, and
    // emptied once it is held; nullopt when it is not taken.
    std::optional<FileIdentity> checked(const Handle& file, const std::string& name) const {
        const auto info = information(file.get());
        if (!info ||
            (info->dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
                0 ||
            info->nNumberOfLinks != 1 || !where_asked(file.get(), name))
            return std::nullopt;
        if ((info->nFileSizeHigh | info->nFileSizeLow) != 0) {
            LARGE_INTEGER zero{};
            if (!SetFilePointerEx(file.get(), zero, nullptr, FILE_BEGIN) ||
                !SetEndOfFile(file.get()))
                return std::nullopt;
        }
        return qel::identity_of(*info);
    }

    // The handle's final path is the name we asked for: no link led elsewhere.
    // A file system that cannot say (the folder's path was not found either)
    // is judged by the reparse and link checks alone.
    bool where_asked(HANDLE file, const std::string& name) const {
        if (final_.empty()) return true;
        return same_path(final_path(file), final_ + to_wide(name));
    }

    Handle h_;  // held so that the folder stays the one we checked
    std::string path_;
    std::wstring final_;
};

class WindowsFileSystem final : public FileSystem {
  public:
    std::unique_ptr<InputFile> open_input(const std::string& path) override {
        // Other readers are welcome; a writer is refused while the run reads,
        // so that the file cannot change between the run's two passes.
        Handle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                error == ERROR_INVALID_NAME)
                throw FileNotFound(path, system_text(error));
            throw CannotReadFile(path, system_text(error));
        }
        // A console, a pipe or a device such as NUL is no page file.
        if (GetFileType(file.get()) != FILE_TYPE_DISK)
            throw CannotReadFile(path, text::errors::kNotARegularFile);
        const auto info = information(file.get());
        if (!info) throw CannotReadFile(path, system_text(GetLastError()));
        if (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            throw CannotReadFile(path, system_text(ERROR_DIRECTORY));
        return std::make_unique<WindowsInputFile>(std::move(file), path, *info);
    }

    std::unique_ptr<RunFolder> open_folder(const std::string& path) override {
        Handle folder(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder.valid()) return nullptr;
        const auto info = information(folder.get());
        if (!info || !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
        return std::make_unique<WindowsRunFolder>(std::move(folder), path);
    }
};

}  // namespace

FileSystem& system_file_system() {
    static WindowsFileSystem files;
    return files;
}

}  // namespace qel
