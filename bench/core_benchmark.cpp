// Reader, writer and whole run on the benchmark shapes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "chunk_writer.h"
#include "conversion_report.h"
#include "conversion_run.h"
#include "page_file_reader.h"
#include "page_file_shapes.h"

namespace {

const std::string& shape_text(const std::string& shape) {
    static std::map<std::string, std::string> cache;
    auto& text = cache[shape];
    if (text.empty()) text = qel::bench::make_page_file(shape);
    return text;
}

std::vector<std::string> button_sections() {
    std::vector<std::string> names;
    for (int b = 0; b < 51; ++b) names.push_back("StaticButton" + std::to_string(b));
    for (int p = 0; p < 51; ++p)
        for (int b = 0; b < 51; ++b)
            names.push_back("Page" + std::to_string(p) + "Button" + std::to_string(b));
    return names;
}

void BM_IndexPageFile(benchmark::State& state, const std::string& shape) {
    const std::string& text = shape_text(shape);
    for (auto _ : state) benchmark::DoNotOptimize(qel::PageFileReader(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadAllButtons(benchmark::State& state, const std::string& shape) {
    const qel::PageFileReader reader(shape_text(shape));
    const auto sections = button_sections();
    for (auto _ : state) {
        qel::ButtonRecord record;
        for (const auto& s : sections) benchmark::DoNotOptimize(reader.read_button(s, record));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sections.size()));
}

void BM_WriteAllButtons(benchmark::State& state, const std::string& shape) {
    const qel::PageFileReader reader(shape_text(shape));
    std::vector<qel::ButtonRecord> records;
    for (const auto& s : button_sections()) {
        qel::ButtonRecord r;
        reader.read_button(s, r);
        records.push_back(r);
    }
    for (auto _ : state) {
        qel::MemoryOutputStream out;
        qel::ChunkWriter writer(out);
        std::uint32_t size = writer.begin_page("p");
        for (const auto& r : records) size += 8 + writer.write_button(r);
        writer.end_page(size);
        benchmark::DoNotOptimize(out.bytes().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
}

// A folder holding the shape as pages.qpd, removed with everything in it.
class ShapeFolder {
  public:
    explicit ShapeFolder(const std::string& shape)
        : folder_(std::filesystem::temp_directory_path() / "qelconv-bench") {
        std::filesystem::create_directories(folder_);
        std::ofstream(source(), std::ios::binary) << shape_text(shape);
    }
    ~ShapeFolder() { std::filesystem::remove_all(folder_); }
    ShapeFolder(const ShapeFolder&) = delete;
    ShapeFolder& operator=(const ShapeFolder&) = delete;
    std::string folder() const { return folder_.string(); }
    std::string source() const { return (folder_ / "pages.qpd").string(); }

  private:
    std::filesystem::path folder_;
};

void BM_WholeRun(benchmark::State& state, const std::string& shape) {
    const ShapeFolder files(shape);
    for (auto _ : state) qel::run_conversion(files.source(), files.folder());
}

// What `check` does: read the page file, index it, ask the run's questions
// and look at everything else.
void BM_CheckPageFile(benchmark::State& state, const std::string& shape) {
    const ShapeFolder files(shape);
    for (auto _ : state)
        benchmark::DoNotOptimize(qel::report_conversion(qel::PageFileReader::open(files.source())));
}

// Every question of a run and every chunk it writes, in memory, on a reader
// indexed once and an output whose memory is reused: the time per button must
// not grow with the number of pages (no hidden quadratic work).
void BM_ConvertInMemory(benchmark::State& state, const std::string& shape) {
    const qel::PageFileReader reader(shape_text(shape));
    qel::MemoryOutputStream out;
    std::int64_t buttons = 0;
    for (auto _ : state) {
        out.clear();
        qel::ChunkWriter writer(out);
        buttons = 0;
        for (int p = -1; p < 51; ++p) {
            const std::string section = p < 0 ? "Static" : "Page" + std::to_string(p);
            const std::string name = reader.page_name(section);
            if (p >= 0 && name.empty()) break;
            std::uint32_t size = writer.begin_page(name);
            for (int b = 0; b < 51; ++b) {
                qel::ButtonRecord r;
                const std::string button = p < 0 ? "StaticButton" + std::to_string(b)
                                                 : section + "Button" + std::to_string(b);
                if (!reader.read_button(button, r)) break;
                size += 8 + writer.write_button(r);
                ++buttons;
            }
            writer.end_page(size);
        }
        benchmark::DoNotOptimize(out.bytes().data());
    }
    state.counters["us_per_button"] =
        benchmark::Counter(static_cast<double>(state.iterations() * buttons) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_ConvertInMemory, scaling_5, std::string("scaling-5"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertInMemory, scaling_15, std::string("scaling-15"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertInMemory, scaling_30, std::string("scaling-30"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertInMemory, scaling_51, std::string("scaling-51"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexPageFile, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexPageFile, huge, std::string("huge"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAllButtons, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAllButtons, huge, std::string("huge"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteAllButtons, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteAllButtons, huge, std::string("huge"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckPageFile, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckPageFile, huge, std::string("huge"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeRun, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeRun, huge, std::string("huge"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
