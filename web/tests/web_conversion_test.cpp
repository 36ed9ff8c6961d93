// The page's conversion in memory, natively (and so under the sanitizers):
// the same qel.dat as a run on disk, the window's full stop, and an in-memory
// folder that holds only the result.

#include "web_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "conversion_error.h"
#include "error_texts.h"
#include "memory_file_system.h"
#include "test_support.h"

namespace qel::web {
namespace {

// Every reference page file: what the page makes of it is what a run on disk
// makes of it, qel.dat or message.
TEST(WebConversion, SameAsARunOnDisk) {
    const std::filesystem::path corpus =
        std::filesystem::path(QELCONV_SOURCE_DIR) / "fuzz/corpus/conversion_run";
    int failures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = test::read_bytes(entry.path().string());
        const test::TempFolder folder;
        std::string on_disk_failure;
        try {
            run_conversion(entry.path().string(), folder.str());
        } catch (const ConversionError& e) {
            on_disk_failure = e.what();
        }
        const WebConversion web =
            convert_in_memory(std::make_unique<MemoryInputFile>("pages.qpd", bytes));
        EXPECT_EQ(web.succeeded, on_disk_failure.empty());
        if (web.succeeded) {
            std::string joined;
            for (const auto& block : web.data_file) joined += block;
            EXPECT_EQ(joined, test::read_bytes(folder.file("qel.dat")));
        } else {
            ++failures;
            EXPECT_EQ(web.message, text::errors::with_full_stop(on_disk_failure));
            EXPECT_TRUE(web.data_file.empty());
        }
    }
    EXPECT_GT(failures, 0) << "no page file in the corpus fails: the message path is untried";
}

// The page lists what was left out in the lines written beside the page file
// (the window's lines), names decoded by the project's own table.
TEST(WebConversion, ListsWhatWasLeftOutAsTheWindowDoes) {
    const std::string fixtures = std::string(QELCONV_SOURCE_DIR) + "/web/tests/fixtures/";
    const WebConversion web = convert_in_memory(std::make_unique<MemoryInputFile>(
        "pages.qpd", test::read_bytes(fixtures + "japanese-keys.qpd")));
    ASSERT_TRUE(web.succeeded) << web.message;
    std::string lines;
    for (const auto& line : web.findings) lines += line + "\n";
    EXPECT_EQ(lines, test::read_bytes(fixtures + "japanese-keys.lines"));
}

TEST(MemoryFileSystem, KeepsOnlyTheResultAndLeavesNoWorkingFile) {
    const std::string bytes =
        test::read_bytes(std::string(QELCONV_SOURCE_DIR) + "/fuzz/corpus/conversion_run/full.qpd");
    MemoryFileSystem files(std::make_unique<MemoryInputFile>("p.qpd", bytes), kDataTempFileName);
    const ConversionSummary summary = run_conversion("p.qpd", "", files, MissingPageFile::Fails);
    EXPECT_EQ(summary.data_file_path, "qel.dat");
    EXPECT_EQ(files.size_of(kDataFileName), summary.data_file_bytes);
    for (const char* gone : {kStaticWorkFileName, kPagesWorkFileName, kDataTempFileName})
        EXPECT_FALSE(files.size_of(gone)) << gone;
    EXPECT_EQ(files.take(kDataFileName)->size(), summary.data_file_bytes);
}

TEST(MemoryFileSystem, WorkingFilesCountTheirBytesAndKeepNone) {
    MemoryFileSystem files(nullptr, kDataTempFileName);
    const auto folder = files.open_folder("");
    const auto work = folder->create(kStaticWorkFileName);
    const std::string megabyte(1 << 20, 'x');
    work->write(megabyte);
    work->write("abc");
    EXPECT_EQ(work->size(), megabyte.size() + 3);
    EXPECT_EQ(files.size_of(kStaticWorkFileName), megabyte.size() + 3);
    EXPECT_EQ(files.take(kStaticWorkFileName), std::string());

    const auto kept = folder->create(kDataTempFileName);
    kept->write("01234");
    kept->write("56789");
    kept->rename_over(kDataFileName);
    EXPECT_EQ(kept->path(), "qel.dat");
    EXPECT_FALSE(files.size_of(kDataTempFileName));
    EXPECT_EQ(files.take(kDataFileName), "0123456789");

    // Across the boundary of two blocks.
    const auto big = folder->create(kDataTempFileName);
    const std::size_t block = MemoryFileSystem::kBlockBytes;
    big->write(std::string(block - 2, 'a'));
    big->write("bcde");
    big->write("XY");
    EXPECT_EQ(big->size(), block + 4);
    EXPECT_EQ(files.take(kDataTempFileName), std::string(block - 2, 'a') + "bcdeXY");
}

// With a sink, the kept file leaves block by block as it fills, and its
// last bytes when it is taken: the module then never holds the whole result.
TEST(MemoryFileSystem, ASinkTakesTheKeptFileAsItFills) {
    struct Collected final : BlockSink {
        std::vector<std::string> blocks;
        int restarts = 0;
        void restart() override {
            ++restarts;
            blocks.clear();
        }
        void block(std::string_view bytes) override { blocks.emplace_back(bytes); }
    };
    const std::size_t block = MemoryFileSystem::kBlockBytes;
    Collected sink;
    MemoryFileSystem files(nullptr, kDataTempFileName, &sink);
    const auto folder = files.open_folder("");
    folder->create(kStaticWorkFileName)->write("not kept");
    EXPECT_EQ(sink.restarts, 0);
    const auto kept = folder->create(kDataTempFileName);
    EXPECT_EQ(sink.restarts, 1);
    kept->write(std::string(block - 1, 'a'));
    EXPECT_TRUE(sink.blocks.empty());
    kept->write("bc");
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], std::string(block - 1, 'a') + "b");
    kept->rename_over(kDataFileName);
    EXPECT_EQ(files.take_blocks(kDataFileName), std::vector<std::string>());
    EXPECT_EQ(sink.blocks, (std::vector<std::string>{std::string(block - 1, 'a') + "b", "c"}));
    EXPECT_EQ(files.size_of(kDataFileName), block + 1);

    // A whole run: the blocks joined are the data file kept in memory.
    const std::string bytes =
        test::read_bytes(std::string(QELCONV_SOURCE_DIR) + "/fuzz/corpus/conversion_run/full.qpd");
    const WebConversion kept_here =
        convert_in_memory(std::make_unique<MemoryInputFile>("p.qpd", bytes));
    const WebConversion streamed =
        convert_in_memory(std::make_unique<MemoryInputFile>("p.qpd", bytes), &sink);
    ASSERT_TRUE(kept_here.succeeded && streamed.succeeded);
    EXPECT_TRUE(streamed.data_file.empty());
    EXPECT_EQ(sink.blocks, kept_here.data_file);
}

// A name held by one run is refused to another; let go, a run file takes its
// name with it, unless a rename into place disarmed it.
TEST(MemoryFileSystem, AHeldNameIsRefusedAndGoesWithItsFile) {
    MemoryFileSystem files(nullptr, kDataTempFileName);
    const auto folder = files.open_folder("out");
    auto first = folder->create(kDataTempFileName);
    first->write("old");
    EXPECT_THROW(folder->create(kDataTempFileName), CannotCreateFile);
    EXPECT_FALSE(folder->can_replace(kDataTempFileName));
    EXPECT_EQ(folder->identity_of(kDataTempFileName), first->identity());
    first.reset();
    EXPECT_FALSE(folder->identity_of(kDataTempFileName));
    auto second = folder->create(kDataTempFileName);
    EXPECT_EQ(second->size(), 0u);
    EXPECT_EQ(second->path(), "out/qel.dat.tmp");
    second->write("m");
    second->rename_over(kDataFileName);
    second.reset();
    EXPECT_TRUE(folder->identity_of(kDataFileName));
    EXPECT_FALSE(folder->identity_of(kDataTempFileName));
    EXPECT_EQ(files.take(kDataFileName), "m");
    EXPECT_THROW(files.open_input("elsewhere.qpd"), FileNotFound);
}

}  // namespace
}  // namespace qel::web
