#pragma once
// The files of a run that happens in memory, as in the browser: one page file
// handed in by the caller, one folder that lives as long as the file system.
// Only one file's bytes are kept (the new data file, which is the result),
// in blocks that are never moved or copied as it grows, or handed to a sink
// block by block as they fill; every other file a run creates counts the
// bytes written to it and drops them. So memory stays near the size of the
// result (with a sink, one block) plus the run's own buffers.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace qel::web {

// Where the kept file's bytes go as they come, instead of staying in memory
// here (the page hands them to the browser's own storage at once).
class BlockSink {
  public:
    virtual ~BlockSink() = default;
    // The kept file was created, or taken over and emptied: its bytes start again.
    virtual void restart() = 0;
    // Its next bytes: a full block, or when the file is taken, the last one.
    virtual void block(std::string_view bytes) = 0;
};

class MemoryFileSystem final : public FileSystem {
  public:
    // `page_file` is what open_input(page_file->path()) returns, once.
    // `kept_name` names the one file in the folder whose bytes are kept: here,
    // or in `sink` when there is one (the last file created under that name).
    MemoryFileSystem(std::unique_ptr<InputFile> page_file, std::string kept_name,
                     BlockSink* sink = nullptr);
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    std::unique_ptr<InputFile> open_input(const std::string& path) override;
    std::unique_ptr<RunFolder> open_folder(const std::string& path) override;

    // What the folder holds under `name` once runs are done, handed over in
    // blocks of kBlockBytes (the last one shorter): its bytes when it is the
    // kept file, else none; nullopt when no file has that name. With a sink,
    // the kept file's last bytes go there and none are returned.
    std::optional<std::vector<std::string>> take_blocks(const std::string& name);
    // The same in one piece.
    std::optional<std::string> take(const std::string& name);
    static constexpr std::size_t kBlockBytes = 1 << 20;
    // The size of the file under `name`, kept or counted; nullopt when none.
    std::optional<std::uint64_t> size_of(const std::string& name) const;

    struct Entry;
    struct Folder;

  private:
    std::unique_ptr<InputFile> page_file_;
    std::string page_file_path_;
    std::shared_ptr<Folder> folder_;
};

}  // namespace qel::web
