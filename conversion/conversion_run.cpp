/*
 * Converts a page file into the data file by way of two working files. The checks on the page file
 * and the folder come first, since creating the files could destroy the input. The static page and
 * the numbered pages are then written to a working file each, and the data file is put together
 * under a temporary name from the header and those two. Only commit gives it its final name; when
 * anything throws earlier, RunObjects removes the temporary file and an existing data file stays
 * as it was.
 */
#include "conversion_run.h"

#include <array>
#include <new>

#include "chunk_writer.h"
#include "conversion_error.h"
#include "data_file_format.h"
#include "page_file_reader.h"
#include "platform/platform.h"
#include "stop_request.h"

namespace qel {
namespace {

std::string with_separator(std::string folder) {
    const char sep = platform::path_separator();
    if (!folder.empty() && folder.back() != sep && folder.back() != '/') folder.push_back(sep);
    return folder;
}

// Everything a run holds, released in a fixed order however the run ends.
// Each working file's name is deleted while the file is still held, so that
// no other run can take the name in between; a file another run holds is
// never touched.
class RunObjects {
  public:
    RunObjects() = default;
    RunObjects(const RunObjects&) = delete;
    RunObjects& operator=(const RunObjects&) = delete;

    ~RunObjects() {
        reader.reset();
        page_file.reset();
        // After a commit this file bears the final name, so removing it would delete the result.
        if (data_file && !committed_) data_file->remove();
        data_file.reset();
        if (pages_file) pages_file->remove();
        if (static_file) static_file->remove();
    }

    // The page file must be there to read, and must not be a file the run is
    // about to empty or replace.
    void open_page_file(FileSystem& files, const std::string& source, MissingPageFile missing) {
        try {
            page_file = files.open_input(source);
        } catch (const FileNotFound&) {
            // When a missing page file is allowed, page_file stays null and the later steps test
            // for that. Errors other than a file not found still pass through.
            if (missing == MissingPageFile::Fails) throw;
        }
        if (page_file && page_file->size() > kMaxPageFileBytes)
            throw FileTooLarge(page_file->path(), kMaxPageFileBytes);
    }

    void open_folder(FileSystem& files, const std::string& path) {
        folder = files.open_folder(path);
        if (!folder) throw CannotCreateFile(with_separator(path) + kStaticWorkFileName);
        if (!page_file) return;
        // Must run before create_files. The comparison is by file identity, not by path, and
        // covers the working names, the temporary name and the final name.
        for (const char* name :
             {kStaticWorkFileName, kPagesWorkFileName, kDataTempFileName, kDataFileName}) {
            if (folder->identity_of(name) == page_file->identity())
                throw PageFileIsOutput(page_file->path());
        }
    }

    void create_files() {
        static_file = folder->create(kStaticWorkFileName);
        pages_file = folder->create(kPagesWorkFileName);
        const std::string data_path = folder->path_of(kDataFileName);
        // Asked before any conversion work, so that a data file that cannot be replaced fails the
        // run early and not at the final rename.
        if (!folder->can_replace(kDataFileName)) throw CannotCreateFile(data_path);
        try {
            data_file = folder->create(kDataTempFileName);
        } catch (const CannotCreateFile&) {
            // Reports the data file's own path, as the temporary name would mean little to the
            // user.
            throw CannotCreateFile(data_path);
        }
    }

    void open_reader() {
        // Without a page file the run goes on with a reader over empty text.
        reader.emplace(page_file ? PageFileReader::read(*page_file) : PageFileReader(""));
    }

    void commit() {
        // The contents must be on disk before the rename; in the other order a crash could leave
        // the final name on an incomplete file. committed_ is set last, so if either step throws,
        // the destructor still removes the temporary file.
        data_file->flush_to_disk();
        data_file->rename_over(kDataFileName);
        committed_ = true;
    }

    std::unique_ptr<InputFile> page_file;
    std::unique_ptr<RunFolder> folder;
    std::unique_ptr<RunFile> static_file;
    std::unique_ptr<RunFile> pages_file;
    std::unique_ptr<RunFile> data_file;
    std::optional<PageFileReader> reader;

  private:
    bool committed_ = false;
};

void write_static_page(const PageFileReader& reader, RunFile& out, ConversionSummary& summary) {
    ChunkWriter writer(out);
    writer.begin_page(reader.page_name("Static"));
    for (int n = 0; n < format::kMaxStaticButtons; ++n) {
        throw_if_stop_requested();
        ButtonRecord record;
        // The first button that cannot be read ends the list: with StaticButton0 and StaticButton2
        // but no StaticButton1, only the first is converted.
        if (!reader.read_button("StaticButton" + std::to_string(n), record)) break;
        writer.write_button(record);
        ++summary.buttons;
    }
    // The file holds just this page chunk, from offset 0.
    writer.end_page(static_cast<std::uint32_t>(out.size() - format::kChunkHeadSize));
}

void write_numbered_pages(const PageFileReader& reader, RunFile& out, ConversionSummary& summary) {
    ChunkWriter writer(out);
    for (int p = 0; p < format::kMaxPages; ++p) {
        const std::string section = "Page" + std::to_string(p);
        const std::string name = reader.page_name(section);
        if (name.empty()) break;  // an unnamed page ends the list
        // Starts at the caption's 9 + L bytes and grows by 8 + R per button: a page named "Main"
        // with one button of R = 220 gives 13 + 228 = 241. end_page throws if this sum differs
        // from what was written.
        std::uint32_t page_size = writer.begin_page(name);
        for (int b = 0; b < format::kMaxButtonsPerPage; ++b) {
            throw_if_stop_requested();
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

ConversionSummary run(const std::string& source, const std::string& folder, FileSystem& files,
                      MissingPageFile missing) {
    RunObjects run;
    run.open_page_file(files, source, missing);
    run.open_folder(files, folder);
    run.create_files();
    run.open_reader();

    ConversionSummary summary;
    write_static_page(*run.reader, *run.static_file, summary);
    write_numbered_pages(*run.reader, *run.pages_file, summary);

    ChunkWriter(*run.data_file).write_header();
    // The order fixes the data file's layout: header, static page, then the numbered pages.
    run.data_file->append(*run.static_file);
    run.data_file->append(*run.pages_file);
    summary.data_file_bytes = run.data_file->size();
    // The last check for a stop request, placed before commit so that a stop here still leaves the
    // earlier data file in place.
    throw_if_stop_requested();
    run.commit();
    summary.data_file_path = run.folder->path_of(kDataFileName);
    return summary;
}

}  // namespace

ConversionSummary run_conversion(const std::string& source, const std::string& folder,
                                 FileSystem& files, MissingPageFile missing) {
    try {
        return run(source, folder, files, missing);
    } catch (const std::bad_alloc&) {
        // The run's closing steps have run; what is left is to say why.
        throw OutOfMemory();
    }
}

}  // namespace qel
