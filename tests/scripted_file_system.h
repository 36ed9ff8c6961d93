#pragma once
// A file system in front of the system's own that lets a test fail, delay or
// interleave any step of a run: every step calls `before` first, which may
// throw to fail the step or block to hold the run there.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "conversion_error.h"
#include "file_system.h"
#include "forwarding_input_file.h"

namespace qel::test {

enum class Step {
    OpenInput,
    Read,
    ReadBack,
    OpenFolder,
    Create,
    Write,
    Flush,
    Remove,
    Rename,
    FlushFolder
};

inline const char* step_name(Step step) {
    switch (step) {
        case Step::OpenInput:
            return "open input";
        case Step::Read:
            return "read";
        case Step::ReadBack:
            return "read back";
        case Step::OpenFolder:
            return "open folder";
        case Step::Create:
            return "create";
        case Step::Write:
            return "write";
        case Step::Flush:
            return "flush";
        case Step::Remove:
            return "remove";
        case Step::Rename:
            return "rename";
        case Step::FlushFolder:
            return "flush folder";
    }
    return "?";
}

class ScriptedFileSystem final : public FileSystem {
  public:
    // `name` is a run file's name in its folder, or the path of an input or folder.
    using Hook = std::function<void(Step step, const std::string& name)>;

    explicit ScriptedFileSystem(FileSystem& real = system_file_system()) : real_(real) {}

    Hook before = [](Step, const std::string&) {};

    // When set, every byte written is also kept in `captured`, by the name
    // the file was created with, as the file holds it.
    bool capture = false;
    std::map<std::string, std::string> captured;

    // Writes to the file called `name` fail as on a full disk once `bytes` were written.
    void fail_writes(const std::string& name, std::uint64_t bytes) {
        fault_name_ = name;
        fault_after_ = bytes;
    }

    std::unique_ptr<InputFile> open_input(const std::string& path) override;
    std::unique_ptr<RunFolder> open_folder(const std::string& path) override;

  private:
    friend class ScriptedFolder;
    friend class ScriptedRunFile;
    FileSystem& real_;
    std::string fault_name_;
    std::uint64_t fault_after_ = 0;
};

// Reads in order (Step::Read) and reads at an offset (Step::ReadBack) go
// through `before`, which may change the file between them.
class ScriptedInputFile final : public ForwardingInputFile {
  public:
    ScriptedInputFile(ScriptedFileSystem& files, std::unique_ptr<InputFile> real)
        : ForwardingInputFile(std::move(real)), files_(files) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
        files_.before(Step::Read, path());
        return ForwardingInputFile::read(buffer, capacity);
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        files_.before(Step::ReadBack, path());
        return ForwardingInputFile::read_at(offset, buffer, capacity);
    }

  private:
    ScriptedFileSystem& files_;
};

class ScriptedRunFile final : public RunFile {
  public:
    ScriptedRunFile(ScriptedFileSystem& files, std::unique_ptr<RunFile> real, std::string name)
        : files_(files), real_(std::move(real)), name_(std::move(name)) {}
    ScriptedRunFile(const ScriptedRunFile&) = delete;
    ScriptedRunFile& operator=(const ScriptedRunFile&) = delete;
    // The real file deletes its name as it goes, unless it was renamed.
    ~ScriptedRunFile() override {
        if (!renamed_) {
            try {
                files_.before(Step::Remove, name_);
            } catch (...) {
            }
        }
    }

    const std::string& path() const override { return real_->path(); }
    FileIdentity identity() const override { return real_->identity(); }
    void write(std::string_view bytes) override {
        files_.before(Step::Write, name_);
        if (name_ == files_.fault_name_) {
            const std::uint64_t room =
                files_.fault_after_ - std::min(written_, files_.fault_after_);
            if (bytes.size() > room) {
                real_->write(bytes.substr(0, static_cast<std::size_t>(room)));
                written_ += room;
                throw CannotWriteFile(path(), "no space left (injected)");
            }
        }
        const std::uint64_t at = files_.capture ? real_->size() : 0;
        real_->write(bytes);
        written_ += bytes.size();
        if (files_.capture) capture(at, bytes);
    }
    std::uint64_t size() const override { return real_->size(); }
    void flush_to_disk() override {
        files_.before(Step::Flush, name_);
        real_->flush_to_disk();
    }
    void start_flush() noexcept override { real_->start_flush(); }
    void rename_over(const std::string& name) override {
        files_.before(Step::Rename, name_);
        real_->rename_over(name);
        name_ = name;
        renamed_ = true;
    }

  private:
    // Keeps what the file holds under the name it was created with.
    std::uint64_t capture(std::uint64_t at, std::string_view bytes) {
        return write_into(files_.captured[created_as_], at, bytes);
    }

    ScriptedFileSystem& files_;
    std::unique_ptr<RunFile> real_;
    std::string name_;
    const std::string created_as_ = name_;
    std::uint64_t written_ = 0;
    bool renamed_ = false;
};

class ScriptedFolder final : public RunFolder {
  public:
    ScriptedFolder(ScriptedFileSystem& files, std::unique_ptr<RunFolder> real)
        : files_(files), real_(std::move(real)) {}
    std::string path_of(std::string_view name) const override { return real_->path_of(name); }
    std::unique_ptr<RunFile> create(const std::string& name) override {
        files_.before(Step::Create, name);
        return std::make_unique<ScriptedRunFile>(files_, real_->create(name), name);
    }
    std::optional<FileIdentity> identity_of(const std::string& name) const override {
        return real_->identity_of(name);
    }
    bool can_replace(const std::string& name) const override { return real_->can_replace(name); }
    void flush_to_disk() override {
        files_.before(Step::FlushFolder, std::string());
        real_->flush_to_disk();
    }

  private:
    ScriptedFileSystem& files_;
    std::unique_ptr<RunFolder> real_;
};

inline std::unique_ptr<InputFile> ScriptedFileSystem::open_input(const std::string& path) {
    before(Step::OpenInput, path);
    return std::make_unique<ScriptedInputFile>(*this, real_.open_input(path));
}

inline std::unique_ptr<RunFolder> ScriptedFileSystem::open_folder(const std::string& path) {
    before(Step::OpenFolder, path);
    auto folder = real_.open_folder(path);
    if (!folder) return nullptr;
    return std::make_unique<ScriptedFolder>(*this, std::move(folder));
}

}  // namespace qel::test
