#include "conversion_run.h"

#include <cstddef>
#include <new>
#include <string>

#include "background_task.h"
#include "chunk_writer.h"
#include "conversion_error.h"
#include "gathered_bytes.h"
#include "page_file_limits.h"
#include "page_loop.h"
#include "program_paths.h"
#include "stop_request.h"
#include "streamed_page_file.h"

namespace qel {
namespace {

// A page file is refused past the limit before a byte of it is read, and its
// stamp is taken then: a write after that may have been read as a mixture
// of two versions, even where every byte read back matched.
FileStamp stamp_before_reading(const InputFile& page_file) {
    if (page_file.size() > kMaxPageFileBytes)
        throw FileTooLarge(page_file.path(), kMaxPageFileBytes);
    return page_file.stamp();
}

// The page file still holds the version that was read. Where the system
// vouches that nobody has written it, a new time, new permission bits or a
// save by rename over it do not matter: the run converts the version it
// opened. Elsewhere its stamp must be the one it had, and where it is not,
// the message says what changed.
void check_unchanged(const InputFile& page_file, const FileStamp& stamp, StreamedPageFile& reader) {
    if (page_file.vouched_unwritten()) return;
    const FileStamp now = page_file.stamp();
    if (now == stamp) return;
    const text::Sentence* what = &kFileTimesChanged;
    if (now.size != stamp.size || !reader.still_holds_what_was_read())
        what = &kFileChanged;
    else if (now.permissions != stamp.permissions || now.owner != stamp.owner)
        what = &kFilePermissionsChanged;
    throw CannotReadFile(page_file.path(), *what);
}

// Everything a run holds, released in a fixed order however the run ends.
// Each run file deletes its own name while still holding the file; this
// class only fixes the order, which is the protocol between runs sharing a
// folder:
//  - BTN.STATIC.BIN is taken first and let go last. A run that cannot take it
//    is refused, so while one run holds it no other run holds any run file:
//    it gates the runs.
//  - BTN.PAGES.BIN and then qel.dat.tmp are taken under that gate; a run
//    refused one of them (another run still deleting it) lets go of what it
//    took, in reverse order.
//  - qel.dat.tmp is renamed over qel.dat only after it is flushed and only
//    while the run holds the gate; a failed rename leaves it armed, so it is
//    deleted with the other files.
class RunObjects {
  public:
    RunObjects() = default;
    RunObjects(const RunObjects&) = delete;
    RunObjects& operator=(const RunObjects&) = delete;

    ~RunObjects() {
        reader.reset();
        page_file.reset();
        data_file.reset();
        pages_file.reset();
        static_file.reset();
    }

    // The page file must be there to read, and must not be a file the run is
    // about to empty or replace.
    void open_page_file(FileSystem& files, const std::string& source, MissingPageFile missing) {
        try {
            page_file = files.open_input(source);
        } catch (const FileNotFound&) {
            if (missing == MissingPageFile::Fails) throw;
        }
        if (page_file) stamp_ = stamp_before_reading(*page_file);
    }

    void open_folder(FileSystem& files, const std::string& path) {
        folder = files.open_folder(path);
        if (!folder) throw CannotCreateFile(platform::join_path(path, kStaticWorkFileName));
        if (!page_file) return;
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
        if (!folder->can_replace(kDataFileName)) throw CannotCreateFile(data_path);
        try {
            data_file = folder->create(kDataTempFileName);
        } catch (const CannotCreateFile&) {
            throw CannotCreateFile(data_path);
        }
    }

    // The first pass over the page file; a missing one reads as an empty file.
    void open_reader(const std::string& source) {
        if (!page_file) page_file = std::make_unique<MemoryInputFile>(source, std::string());
        reader.emplace(*page_file);
    }

    // A stop request waits until the new file is on disk, and is honoured
    // before the rename: the earlier "qel.dat" then stays. The page file is
    // looked at last, so that a write during the flush is seen too.
    void commit() {
        data_file->flush_to_disk();
        throw_if_stop_requested();
        check_unchanged(*page_file, stamp_, *reader);
        data_file->rename_over(kDataFileName);
        folder->flush_to_disk();
    }

    std::unique_ptr<InputFile> page_file;
    std::unique_ptr<RunFolder> folder;
    std::unique_ptr<RunFile> static_file;
    std::unique_ptr<RunFile> pages_file;
    std::unique_ptr<RunFile> data_file;
    std::optional<StreamedPageFile> reader;

  private:
    FileStamp stamp_;
};

// Each page is laid out once and written twice: to its working file and
// straight into the new data file, which so needs no copy of the working
// files afterwards; header + static working file + pages working file is
// still exactly the data file. Pages are gathered and written together,
// beside the reading of the pages after them.
//
// The data file is flushed as it grows, each batch after its write, for as
// long as that keeps pace with the reading: a disk that caches writes takes
// a flush's time by what it holds unflushed (a megabyte's flush took 2.4 ms,
// one after 256 KiB 0.8 ms), and at the end that time is all waited for.
// Once the reading has had to wait for a batch's write and flush a few
// times, the disk is only asked to start on each batch: flushing a large
// file batch by batch would hold the reading up throughout. Where the
// writes are done by the reading thread itself (no thread could be
// started) it would always wait for them, and no batch is flushed.
class RunPages final : public PageSink {
  public:
    RunPages(RunFile& static_file, RunFile& pages_file, RunFile& data_file)
        : static_file_(static_file), pages_file_(pages_file), data_file_(data_file) {
        flush_as_written_ = writes_.beside();
    }

    void page(bool numbered, std::string_view name,
              std::span<const ButtonRecord> buttons) override {
        if (gathering().bytes.empty() && last_page_bytes_ >= kGatherBytes) {
            // Pages this big go one at a time, each written while the next
            // is read, from one buffer: a second would only hold one more
            // page (megabytes where every value is cut).
            wait_for_writes();
            gathering_ ^= 1;
        }
        Gathered& g = gathering();
        const std::size_t before = g.bytes.size();
        page_.build(name, buttons, [&g](std::size_t n) { return g.bytes.extend(n); });
        last_page_bytes_ = g.bytes.size() - before;
        if (!numbered) g.static_bytes += last_page_bytes_;
        if (g.bytes.size() >= kGatherBytes) hand_over();
    }

    // The last pages are written, and the new file flushed, while the
    // report is made: the flush is mostly waiting for the disk. The run
    // flushes once more before its rename, which then finds nothing to do.
    void pages_done() override {
        wait_for_writes();
        Gathered& g = gathering();
        gathering_ ^= 1;
        writes_.start([this, &g] {
            write(g);
            data_file_.flush_to_disk();
        });
    }

    // Every page written. Throws what a write threw.
    void finish() {
        if (!gathering().bytes.empty()) hand_over();
        writes_.wait();
    }

  private:
    // Each hand-over wakes the other thread: a page file of many small
    // pages is written a few hand-overs in all.
    static constexpr std::size_t kGatherBytes = std::size_t{256} << 10;
    // Waits borne before batches are no longer flushed as written: a
    // batch's write and flush take about as long as the reading of a batch
    // of short values, so that reading waits now and then, briefly (with
    // one wait allowed, a convert of max stopped flushing at its first
    // hand-over and waited 1.1-1.8 ms for its last flush).
    static constexpr int kWaitsFlushed = 3;

    // Room for a batch and the page that ends it: a bigger page grows it.
    static constexpr std::size_t kGatherRoom = 2 * kGatherBytes;
    // Pages laid out one after another; the static page, when among them,
    // comes first.
    struct Gathered {
        GatheredBytes bytes{kGatherRoom};
        std::size_t static_bytes = 0;
    };

    Gathered& gathering() { return gathered_[gathering_]; }

    // The pages handed over before are written: their room is free.
    void wait_for_writes() {
        const bool kept_pace = writes_.done();
        writes_.wait();
        if (!kept_pace && ++waits_ == kWaitsFlushed) flush_as_written_ = false;
    }

    void hand_over() {
        wait_for_writes();
        Gathered& g = gathering();
        gathering_ ^= 1;
        writes_.start([this, &g] {
            write(g);
            if (flush_as_written_)
                data_file_.flush_to_disk();
            else
                data_file_.start_flush();
        });
    }

    void write(Gathered& g) {
        if (g.bytes.empty()) return;
        const std::string_view bytes = g.bytes.view();
        if (g.static_bytes > 0) static_file_.write(bytes.substr(0, g.static_bytes));
        if (g.static_bytes < bytes.size()) pages_file_.write(bytes.substr(g.static_bytes));
        data_file_.write(bytes);
        g.bytes.clear();
        g.static_bytes = 0;
    }

    RunFile& static_file_;
    RunFile& pages_file_;
    RunFile& data_file_;
    PageBytes page_;
    Gathered gathered_[2];
    int gathering_ = 0;  // the one pages are gathered into
    std::size_t last_page_bytes_ = 0;
    // Set by the reading thread only while no write is in hand.
    bool flush_as_written_ = false;
    int waits_ = 0;  // hand-overs that waited for the write before
    // Last: destroyed first, it waits for a write in hand before the rest goes.
    BackgroundTask writes_;
};

ConversionSummary run(const std::string& source, const std::string& folder, FileSystem& files,
                      MissingPageFile missing) {
    RunObjects run;
    run.open_page_file(files, source, missing);
    run.open_folder(files, folder);
    run.create_files();
    run.open_reader(source);

    write_data_file_header(*run.data_file);
    RunPages sink(*run.static_file, *run.pages_file, *run.data_file);
    ConversionReport report = convert_pages(*run.reader, sink);
    sink.finish();

    ConversionSummary summary;
    summary.numbered_pages = report.numbered_pages;
    summary.buttons = report.buttons;
    summary.findings = std::move(report.findings);
    summary.data_file_bytes = run.data_file->size();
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

ConversionReport check_page_file(const std::string& source, FileSystem& files) {
    try {
        const auto page_file = files.open_input(source);
        const FileStamp stamp = stamp_before_reading(*page_file);
        StreamedPageFile reader(*page_file);
        NoPageSink nothing;
        ConversionReport report = convert_pages(reader, nothing);
        check_unchanged(*page_file, stamp, reader);
        return report;
    } catch (const std::bad_alloc&) {
        throw OutOfMemory();
    }
}

}  // namespace qel
