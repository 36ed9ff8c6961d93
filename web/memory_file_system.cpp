/*
 * Backs a conversion run with a map from names to shared entries instead of a disk. Opening the
 * folder gives a handle that creates run files, and each run file marks its entry as held, writes
 * into it and either renames it into place or removes its name when destroyed. Folder handles, run
 * files and the file system share the one folder state, so names and sizes written through a
 * handle are visible to the take functions. The result is taken after the last write, because
 * taking empties the entry's blocks. Nothing here locks, so callers keep to one thread at a time.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <utility>

#include "conversion_error.h"

namespace qel::web {

struct MemoryFileSystem::Entry {
    std::uint64_t id = 0;
    // Set when the entry is created and carried through a rename, so the bytes written under the
    // temporary name are still there under the final one.
    bool kept = false;
    bool held = false;
    // Borrowed, not owned: it has to outlive the writes and the take.
    BlockSink* sink = nullptr;        // the kept file only, when it streams
    std::vector<std::string> blocks;  // the kept file only
    std::uint64_t size = 0;

    // Fills the last block before it starts another, so no block is ever
    // copied here; with a sink, a full block goes there and is filled again.
    void append(std::string_view bytes) {
        while (!bytes.empty()) {
            if (blocks.empty() || blocks.back().size() == kBlockBytes) {
                blocks.emplace_back();
                blocks.back().reserve(kBlockBytes);
            }
            std::string& block = blocks.back();
            // With 2 bytes left in the block, writing "bcde" puts "bc" here, and the next pass
            // opens a block for "de".
            const std::size_t n = std::min(bytes.size(), kBlockBytes - block.size());
            block.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (sink && block.size() == kBlockBytes) {
                sink->block(block);
                // The cleared block stays in the list, so the size test above finds room in it and
                // a streamed file never has more than one block.
                block.clear();
            }
        }
    }
};

struct MemoryFileSystem::Folder {
    std::string path;
    std::string kept_name;
    BlockSink* sink = nullptr;
    std::map<std::string, std::shared_ptr<Entry>> names;
    std::uint64_t next_id = 1;

    // An empty folder path gives the bare name, "out" gives "out/qel.dat", and a path already
    // ending in a slash gets no second one.
    std::string path_of(std::string_view name) const {
        if (path.empty()) return std::string(name);
        std::string full = path;
        if (full.back() != '/') full.push_back('/');
        return full.append(name);
    }

    std::shared_ptr<Entry> find(const std::string& name) const {
        const auto it = names.find(name);
        return it == names.end() ? nullptr : it->second;
    }
};

namespace {

// The files of one folder are told apart from any page file by their device.
constexpr std::uint64_t kFolderDevice = 1;

class MemoryRunFile final : public RunFile {
  public:
    // The path is built from the members, not the moved-from parameters, which relies on folder_
    // and name_ being declared before path_.
    MemoryRunFile(std::shared_ptr<MemoryFileSystem::Folder> folder, std::string name,
                  std::shared_ptr<MemoryFileSystem::Entry> entry)
        : folder_(std::move(folder)),
          name_(std::move(name)),
          entry_(std::move(entry)),
          path_(folder_->path_of(name_)) {
        entry_->held = true;
    }
    // Its own guard, as every run file is: its name goes with it unless a
    // rename into place disarmed it.
    ~MemoryRunFile() override {
        // The name is erased only while it still leads to this entry, so an entry that has taken
        // its place is left alone.
        if (armed_ && folder_->find(name_) == entry_) folder_->names.erase(name_);
        entry_->held = false;
    }
    MemoryRunFile(const MemoryRunFile&) = delete;
    MemoryRunFile& operator=(const MemoryRunFile&) = delete;

    void write(std::string_view bytes) override {
        if (entry_->kept) entry_->append(bytes);
        // Counted for dropped bytes too, since the size cannot be had from the blocks.
        entry_->size += bytes.size();
    }
    std::uint64_t size() const override { return entry_->size; }

    const std::string& path() const override { return path_; }
    FileIdentity identity() const override { return {kFolderDevice, entry_->id}; }
    void flush_to_disk() override {}

    void rename_over(const std::string& name) override {
        // Checked before the map is touched, so a refused rename leaves both names as they were.
        // Renaming a file to its own name passes.
        if (const auto there = folder_->find(name); there && there != entry_ && there->held)
            throw CannotCreateFile(folder_->path_of(name));
        if (folder_->find(name_) == entry_) folder_->names.erase(name_);
        folder_->names[name] = entry_;
        name_ = name;
        path_ = folder_->path_of(name_);
        armed_ = false;
    }

  private:
    std::shared_ptr<MemoryFileSystem::Folder> folder_;
    std::string name_;
    std::shared_ptr<MemoryFileSystem::Entry> entry_;
    std::string path_;
    bool armed_ = true;
};

class MemoryRunFolder final : public RunFolder {
  public:
    explicit MemoryRunFolder(std::shared_ptr<MemoryFileSystem::Folder> folder)
        : folder_(std::move(folder)) {}

    std::string path_of(std::string_view name) const override { return folder_->path_of(name); }

    std::unique_ptr<RunFile> create(const std::string& name) override {
        auto entry = folder_->find(name);
        if (entry && entry->held) throw CannotCreateFile(folder_->path_of(name));
        if (!entry) {
            entry = std::make_shared<MemoryFileSystem::Entry>();
            // Identities belong to entries, not names: a file keeps its number when renamed or
            // taken over.
            entry->id = folder_->next_id++;
            entry->kept = name == folder_->kept_name;
            folder_->names[name] = entry;
        }
        // Taken over as a run takes over a file a killed run left: emptied.
        entry->blocks.clear();
        entry->size = 0;
        if (entry->kept && folder_->sink) {
            entry->sink = folder_->sink;
            entry->sink->restart();
        }
        return std::make_unique<MemoryRunFile>(folder_, name, std::move(entry));
    }

    std::optional<FileIdentity> identity_of(const std::string& name) const override {
        if (const auto entry = folder_->find(name)) return FileIdentity{kFolderDevice, entry->id};
        return std::nullopt;
    }

    // Any held entry counts as not replaceable, even the caller's own.
    bool can_replace(const std::string& name) const override {
        const auto entry = folder_->find(name);
        return !entry || !entry->held;
    }

    void flush_to_disk() override {}

  private:
    std::shared_ptr<MemoryFileSystem::Folder> folder_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(std::unique_ptr<InputFile> page_file, std::string kept_name,
                                   BlockSink* sink)
    : page_file_(std::move(page_file)),
      page_file_path_(page_file_ ? page_file_->path() : std::string()),
      folder_(std::make_shared<Folder>()) {
    folder_->kept_name = std::move(kept_name);
    folder_->sink = sink;
}

MemoryFileSystem::~MemoryFileSystem() = default;

std::unique_ptr<InputFile> MemoryFileSystem::open_input(const std::string& path) {
    // The page file is moved out on success, so a second open of the same path fails here as not
    // found; the path is kept apart for this comparison.
    if (!page_file_ || path != page_file_path_)
        throw FileNotFound(path, "No such file or directory");
    return std::move(page_file_);
}

std::unique_ptr<RunFolder> MemoryFileSystem::open_folder(const std::string& path) {
    // While the folder has no names, its path may still change.
    if (!folder_->names.empty() && folder_->path != path) return nullptr;  // one folder only
    folder_->path = path;
    return std::make_unique<MemoryRunFolder>(folder_);
}

std::optional<std::vector<std::string>> MemoryFileSystem::take_blocks(const std::string& name) {
    const auto entry = folder_->find(name);
    if (!entry) return std::nullopt;
    if (entry->sink) {
        // The remaining block may be empty, when the size is an exact multiple of the block size
        // or nothing was written, and is then not sent.
        for (const std::string& block : entry->blocks)
            if (!block.empty()) entry->sink->block(block);
        entry->blocks.clear();
        return std::vector<std::string>();
    }
    // Leaves the entry in the folder with its size, so size_of still answers afterwards while a
    // second take returns no bytes.
    return std::exchange(entry->blocks, {});
}

std::optional<std::string> MemoryFileSystem::take(const std::string& name) {
    auto blocks = take_blocks(name);
    if (!blocks) return std::nullopt;
    std::string bytes;
    for (const auto& block : *blocks) bytes += block;
    return bytes;
}

std::optional<std::uint64_t> MemoryFileSystem::size_of(const std::string& name) const {
    if (const auto entry = folder_->find(name)) return entry->size;
    return std::nullopt;
}

}  // namespace qel::web
