#include "conversion_run.h"

#include <array>
#include <string_view>

#include "chunk_writer.h"
#include "conversion_error.h"
#include "data_file_format.h"
#include "page_file_reader.h"
#include "platform/platform.h"

namespace qel {
namespace {

using platform::WorkFile;

std::string with_separator(std::string folder) {
    const char sep = platform::path_separator();
    if (!folder.empty() && folder.back() != sep && folder.back() != '/') folder.push_back(sep);
    return folder;
}

// Everything a run holds, released in a fixed order however the run ends.
// Only working files this run created are deleted: a file another run holds
// is never touched.
class RunObjects {
  public:
    RunObjects(std::string folder, const std::optional<WriteFault>& fault)
        : folder_(std::move(folder)), fault_(fault) {}
    RunObjects(const RunObjects&) = delete;
    RunObjects& operator=(const RunObjects&) = delete;

    ~RunObjects() {
        reader.reset();
        static_file.reset();
        pages_file.reset();
        if (data_file) {
            data_file.reset();
            if (!committed_) platform::remove_file(path(kDataTempFileName));
        }
        if (created_pages_) platform::remove_file(path(kPagesWorkFileName));
        if (created_static_) platform::remove_file(path(kStaticWorkFileName));
    }

    std::string path(const char* name) const { return folder_ + name; }

    void create_files() {
        static_file = create(kStaticWorkFileName);
        created_static_ = true;
        pages_file = create(kPagesWorkFileName);
        created_pages_ = true;
        const std::string data_path = path(kDataFileName);
        if (!platform::can_replace(data_path)) throw CannotCreateFile(data_path);
        try {
            data_file = create(kDataTempFileName);
        } catch (const CannotCreateFile&) {
            throw CannotCreateFile(data_path);
        }
    }

    void commit() {
        data_file->flush_to_disk();
        data_file->close();
        if (!platform::replace_file(path(kDataTempFileName), path(kDataFileName)))
            throw CannotCreateFile(path(kDataFileName));
        committed_ = true;
    }

    std::optional<WorkFile> static_file;
    std::optional<WorkFile> pages_file;
    std::optional<WorkFile> data_file;
    std::optional<PageFileReader> reader;

  private:
    WorkFile create(const char* name) {
        WorkFile file = WorkFile::create(path(name));
        if (fault_ && fault_->file_name == name) file.fail_writes_after(fault_->after_bytes);
        return file;
    }

    std::string folder_;
    std::optional<WriteFault> fault_;
    bool created_static_ = false;
    bool created_pages_ = false;
    bool committed_ = false;
};

void append_file(WorkFile& from, WorkFile& to) {
    if (to.append_from(from)) return;
    from.seek(0);
    std::array<char, 1 << 16> buffer;
    while (const std::size_t n = from.read(buffer.data(), buffer.size()))
        to.write(std::string_view(buffer.data(), n));
}

void write_static_page(const PageFileReader& reader, WorkFile& out, ConversionSummary& summary) {
    ChunkWriter writer(out);
    writer.begin_page(reader.page_name("Static"));
    for (int n = 0; n < format::kMaxStaticButtons; ++n) {
        ButtonRecord record;
        if (!reader.read_button("StaticButton" + std::to_string(n), record)) break;
        writer.write_button(record);
        ++summary.buttons;
    }
    // The file holds just this page chunk, from offset 0.
    writer.end_page(static_cast<std::uint32_t>(out.size() - format::kChunkHeadSize));
}

void write_numbered_pages(const PageFileReader& reader, WorkFile& out, ConversionSummary& summary) {
    ChunkWriter writer(out);
    for (int p = 0; p < format::kMaxPages; ++p) {
        const std::string section = "Page" + std::to_string(p);
        const std::string name = reader.page_name(section);
        if (name.empty()) break;  // an unnamed page ends the list
        std::uint32_t page_size = writer.begin_page(name);
        for (int b = 0; b < format::kMaxButtonsPerPage; ++b) {
            ButtonRecord record;
            if (!reader.read_button(section + "Button" + std::to_string(b), record)) break;
            page_size +=
                static_cast<std::uint32_t>(format::kChunkHeadSize) + writer.write_button(record);
            ++summary.buttons;
        }
        writer.end_page(page_size);
        ++summary.numbered_pages;
    }
}

}  // namespace

ConversionSummary run_conversion(const std::string& source, const std::string& folder,
                                 const std::optional<WriteFault>& fault) {
    RunObjects run(with_separator(folder), fault);
    run.create_files();
    run.reader.emplace(PageFileReader::open(source));

    ConversionSummary summary;
    write_static_page(*run.reader, *run.static_file, summary);
    write_numbered_pages(*run.reader, *run.pages_file, summary);

    ChunkWriter(*run.data_file).write_header();
    append_file(*run.static_file, *run.data_file);
    append_file(*run.pages_file, *run.data_file);
    summary.data_file_bytes = run.data_file->size();
    run.commit();
    summary.data_file_path = run.path(kDataFileName);
    return summary;
}

}  // namespace qel
