#pragma once
// A file system in front of the system's own that can simulate a crash before
// any step of a run, after leveldb's FaultInjectionTestEnv: beside the real
// files it keeps a model of what a disk would still hold after a power cut.
// A file's bytes survive only as far as its last flush_to_disk; a name
// (created, renamed or deleted) survives only once its folder was flushed.
// From the crash on, the run goes on against the real files (its closing
// steps still run) but nothing it does reaches the model any more.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "file_system.h"
#include "forwarding_input_file.h"
#include "test_support.h"

namespace qel::test {

// Thrown at the step the crash was set before; no ConversionError, so that
// nothing in the run mistakes it for a failure it handles.
struct InjectedCrash {};

class FaultInjectionFileSystem final : public FileSystem {
  public:
    // The files already in `folder` are on disk, names and bytes.
    explicit FaultInjectionFileSystem(const std::string& folder,
                                      FileSystem& real = system_file_system())
        : real_(real) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = read_bytes(entry.path().string());
            names_[entry.path().filename().string()] = std::make_shared<File>(File{bytes, bytes});
        }
        durable_names_ = names_;
    }

    // The run crashes before its step number `crash_before` (from 0); never when unset.
    std::optional<long> crash_before;
    bool crashed() const { return crashed_; }
    long steps() const { return steps_; }

    // What the run folder holds after a crash now: every name that was made
    // durable, with the bytes of its file that were flushed.
    std::map<std::string, std::string> after_crash() const {
        std::map<std::string, std::string> files;
        for (const auto& [name, file] : durable_names_) files[name] = file->durable;
        return files;
    }

    std::unique_ptr<InputFile> open_input(const std::string& path) override;
    std::unique_ptr<RunFolder> open_folder(const std::string& path) override;

  private:
    friend class FaultInjectionFolder;
    friend class FaultInjectionRunFile;
    friend class FaultInjectionInputFile;

    struct File {
        std::string current;
        std::string durable;
    };
    using Names = std::map<std::string, std::shared_ptr<File>>;

    // False once the crash happened: the step no longer reaches the model.
    bool survives() {
        if (crashed_) return false;
        if (crash_before && steps_ == *crash_before) {
            crashed_ = true;
            return false;
        }
        ++steps_;
        return true;
    }
    void step() {
        if (!survives()) throw InjectedCrash();
    }

    FileSystem& real_;
    long steps_ = 0;
    bool crashed_ = false;
    Names names_;          // the folder as the run sees it
    Names durable_names_;  // the folder as the disk holds it
};

class FaultInjectionInputFile final : public ForwardingInputFile {
  public:
    FaultInjectionInputFile(FaultInjectionFileSystem& files, std::unique_ptr<InputFile> real)
        : ForwardingInputFile(std::move(real)), files_(files) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
        files_.step();
        return ForwardingInputFile::read(buffer, capacity);
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t capacity) override {
        files_.step();
        return ForwardingInputFile::read_at(offset, buffer, capacity);
    }

  private:
    FaultInjectionFileSystem& files_;
};

class FaultInjectionRunFile final : public RunFile {
  public:
    FaultInjectionRunFile(FaultInjectionFileSystem& files, std::unique_ptr<RunFile> real,
                          std::string name, std::shared_ptr<FaultInjectionFileSystem::File> file)
        : files_(files), real_(std::move(real)), name_(std::move(name)), file_(std::move(file)) {}
    FaultInjectionRunFile(const FaultInjectionRunFile&) = delete;
    FaultInjectionRunFile& operator=(const FaultInjectionRunFile&) = delete;
    // The real file deletes its name as it goes, unless it was renamed.
    ~FaultInjectionRunFile() override {
        if (renamed_ || !files_.survives()) return;
        const auto named = files_.names_.find(name_);
        if (named != files_.names_.end() && named->second == file_) files_.names_.erase(named);
    }

    const std::string& path() const override { return real_->path(); }
    FileIdentity identity() const override { return real_->identity(); }
    void write(std::string_view bytes) override {
        files_.step();
        const std::uint64_t at = real_->size();
        real_->write(bytes);
        keep(at, bytes);
    }
    std::uint64_t size() const override { return real_->size(); }
    // A hint to start writing makes nothing durable.
    void start_flush() noexcept override { real_->start_flush(); }
    void flush_to_disk() override {
        files_.step();
        real_->flush_to_disk();
        file_->durable = file_->current;
    }
    void rename_over(const std::string& name) override {
        files_.step();
        real_->rename_over(name);
        files_.names_.erase(name_);
        files_.names_[name] = file_;
        name_ = name;
        renamed_ = true;
    }

  private:
    std::uint64_t keep(std::uint64_t at, std::string_view bytes) {
        return write_into(file_->current, at, bytes);
    }

    FaultInjectionFileSystem& files_;
    std::unique_ptr<RunFile> real_;
    std::string name_;
    std::shared_ptr<FaultInjectionFileSystem::File> file_;
    bool renamed_ = false;
};

class FaultInjectionFolder final : public RunFolder {
  public:
    FaultInjectionFolder(FaultInjectionFileSystem& files, std::unique_ptr<RunFolder> real)
        : files_(files), real_(std::move(real)) {}
    std::string path_of(std::string_view name) const override { return real_->path_of(name); }
    std::unique_ptr<RunFile> create(const std::string& name) override {
        files_.step();
        auto real = real_->create(name);
        // A file taken over is emptied; its flushed bytes stay until the next flush.
        auto& file = files_.names_[name];
        if (!file) file = std::make_shared<FaultInjectionFileSystem::File>();
        file->current.clear();
        return std::make_unique<FaultInjectionRunFile>(files_, std::move(real), name, file);
    }
    std::optional<FileIdentity> identity_of(const std::string& name) const override {
        return real_->identity_of(name);
    }
    bool can_replace(const std::string& name) const override { return real_->can_replace(name); }
    void flush_to_disk() override {
        files_.step();
        real_->flush_to_disk();
        files_.durable_names_ = files_.names_;
    }

  private:
    FaultInjectionFileSystem& files_;
    std::unique_ptr<RunFolder> real_;
};

inline std::unique_ptr<InputFile> FaultInjectionFileSystem::open_input(const std::string& path) {
    step();
    return std::make_unique<FaultInjectionInputFile>(*this, real_.open_input(path));
}

inline std::unique_ptr<RunFolder> FaultInjectionFileSystem::open_folder(const std::string& path) {
    step();
    auto folder = real_.open_folder(path);
    if (!folder) return nullptr;
    return std::make_unique<FaultInjectionFolder>(*this, std::move(folder));
}

}  // namespace qel::test
